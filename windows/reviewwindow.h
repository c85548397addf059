#pragma once

#include <QDialog>

class ChangeSet;

// "Review the update": what the run changed inside its still open transaction, before it
// is saved. "Apply" accepts, "Discard" (and Escape, and the close box) rejects.
class ReviewWindow : public QDialog {
    Q_OBJECT
  public:
    explicit ReviewWindow(const ChangeSet& changes, QWidget* parent = nullptr);
};
