#pragma once

class QPushButton;

// Enter and Return press the push button that has the focus, as Space does; the button
// does not become the window's default, so Enter in an edit still presses nothing.
void pressOnEnter(QPushButton* button);
