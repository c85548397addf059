#pragma once

#include "frontpos/pendinglabels.h"

#include <QString>

#include <functional>

class Transaction;

// The commit-or-undo of a run (or an undo): unless the commit happened, puts the front POS
// labels back if they were written (the run's transaction rolls itself back). A restore that fails
// is kept for the message the operator sees, and its marker stays for the next start. When the
// commit call itself fails, the database may hold the run all the same (its answer lost on the
// way): nothing is put back, and the labels and their marker stay for the next start to decide.
class CommitOrUndo {
  public:
    CommitOrUndo(Transaction& transaction, const QString& toolFolder, QString& restoreFailure)
        : transaction_(transaction), toolFolder_(toolFolder), restoreFailure_(restoreFailure) {}
    CommitOrUndo(const CommitOrUndo&) = delete;
    CommitOrUndo& operator=(const CommitOrUndo&) = delete;
    ~CommitOrUndo();

    // The marker first, then the file: a death in between leaves a marker of a rewrite that
    // did not happen, which the next start simply drops. markerWritten is called in between.
    // Throws LabelsChangedMeanwhile when the labels no longer read what the run planned from.
    void writeLabels(const PendingLabels& pending, const std::function<void()>& markerWritten = {});
    void commit();
    // The labels were rewritten (and their marker is there).
    bool labelsWritten() const { return markerWritten_; }

  private:
    Transaction& transaction_;
    QString toolFolder_;
    QString& restoreFailure_;
    PendingLabels pending_;
    bool markerWritten_ = false;
    bool committed_ = false;
    bool outcomeUnknown_ = false;
};
