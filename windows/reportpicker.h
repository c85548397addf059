#pragma once

#include "runs/prompts.h"

#include <QDialog>

class QTreeWidget;

// The undo's picker: the reports of the window's generation, newest first, in three groups
// (saved runs, undos, dry runs); a dry run is shown but cannot be picked. "Other report..."
// hands over to the file dialog.
class ReportPicker : public QDialog {
    Q_OBJECT
  public:
    ReportPicker(QWidget* parent, const QList<Prompts::ReportChoice>& reports);

    QString picked() const;
    bool otherAsked() const { return other_; }
    QTreeWidget* list() const { return list_; }

  private:
    QTreeWidget* list_;
    bool other_ = false;
};
