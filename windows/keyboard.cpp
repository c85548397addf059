/*
 * Turns Enter into a click through an event filter that the button itself owns.
 */
#include "windows/keyboard.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {

class EnterPresses : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Enter carries KeypadModifier, which is therefore ignored; Ctrl+Enter passes
        // through.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto* button = static_cast<QPushButton*>(watched);
        // A key held down clicks only once; its repeats are swallowed.
        if (button->isEnabled() && !key->isAutoRepeat())
            button->click();
        return true;
    }
};

} // namespace

void pressOnEnter(QPushButton* button) {
    button->installEventFilter(new EnterPresses(button));
}
