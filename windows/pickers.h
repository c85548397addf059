#pragma once

class Prompts;
class QLineEdit;

// The "..." buttons: they only fill their field, and only when something was chosen.
void pickFolderInto(QLineEdit* field, Prompts& prompts);
void pickDatabaseFileInto(QLineEdit* field, Prompts& prompts);
