#pragma once

#include "frontpos/pendinglabels.h"

#include <QString>

class Database;

// The commit-or-undo of a run (or an undo): unless the commit happened, rolls the transaction
// back and puts the front POS labels back if they were written. A restore that fails is kept
// for the message the operator sees, and its marker stays for the next start.
class CommitOrUndo {
  public:
    CommitOrUndo(Database& database, const QString& toolFolder, QString& restoreFailure)
        : database_(database), toolFolder_(toolFolder), restoreFailure_(restoreFailure) {}
    CommitOrUndo(const CommitOrUndo&) = delete;
    CommitOrUndo& operator=(const CommitOrUndo&) = delete;
    ~CommitOrUndo();

    // The marker first, then the file: a death in between leaves a marker of a rewrite that
    // did not happen, which the next start simply drops.
    void writeLabels(const PendingLabels& pending);
    void commit();

  private:
    Database& database_;
    QString toolFolder_;
    QString& restoreFailure_;
    PendingLabels pending_;
    bool markerWritten_ = false;
    bool committed_ = false;
};
