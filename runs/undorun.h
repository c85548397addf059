#pragma once

#include "runs/updaterun.h"

#include <QString>

#include <functional>

// What undoing a run needs: its report, and the database and front POS file the window (or
// the settings file) names now; the undo refuses a report of another database.
struct UndoRequest {
    QString reportPath;
    CheckedInput checked;
    QString iniPath;
    bool review = true;
};

// Undoes a run from its report, in one transaction: every value the run wrote goes back to
// what it was, but only where the row still holds what the run left; rows changed since (a
// price edited by hand, an item deleted) are left alone and listed. The labels go back when
// they still read what the run wrote. The undo shows the same review and writes its own
// report, so an undo can be undone.
class UndoRun {
  public:
    UndoRun(Database& database, Prompts& prompts, RunProgress& progress);
    void execute(const UndoRequest& request);

    std::function<void(const char* stop)> onStop;
    const QString& reportPath() const { return reportPath_; }

  private:
    void steps(const UndoRequest& request);

    Database& database_;
    Prompts& prompts_;
    RunProgress& progress_;
    QString reportPath_;
    QString labelsRestoreFailure_;
};

// The end message of an undo: "Undo Completed", what went back, what was left alone.
QString undoCompletedMessage(const ChangeSet& changes, const QString& reportPath);
