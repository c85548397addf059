#pragma once

#include "frontpos/pendinglabels.h"

#include <QString>

#include <functional>

class Transaction;

// What the commit call came back with.
struct CommitOutcome {
    bool committed = false;
    // Why the answer did not come: the database may hold the run all the same (its answer lost
    // on the way), so nothing is put back and the labels and their marker stay for the next
    // start to decide.
    QString failure;
};

// The commit-or-undo of a run's front POS labels: written (their marker first) just before the
// commit, and put back unless the commit happened or its outcome is unknown. It lives as long as
// the run; the run's transaction rolls itself back.
class CommitOrUndo {
  public:
    explicit CommitOrUndo(const QString& toolFolder) : toolFolder_(toolFolder) {}
    CommitOrUndo(const CommitOrUndo&) = delete;
    CommitOrUndo& operator=(const CommitOrUndo&) = delete;
    // A run that ended without putBack() (it should not) still leaves the labels as it found
    // them.
    ~CommitOrUndo();

    // The marker first, then the file: a death in between leaves a marker of a rewrite that
    // did not happen, which the next start simply drops. markerWritten is called in between.
    // Throws LabelsChangedMeanwhile when the labels no longer read what the run planned from.
    void writeLabels(const PendingLabels& pending, const std::function<void()>& markerWritten = {});
    // Commits the transaction; once it did, the marker goes.
    [[nodiscard]] CommitOutcome commit(Transaction& transaction);
    // The run did not save: puts the labels back if they were written (not after a commit, nor
    // when its outcome is unknown). What went wrong doing so, empty when nothing did; the marker
    // then stays for the next start.
    [[nodiscard]] QString putBack();
    // The labels were rewritten (and their marker is there).
    bool labelsWritten() const { return markerWritten_; }

  private:
    QString toolFolder_;
    PendingLabels pending_;
    bool markerWritten_ = false;
    bool settled_ = false; // committed, its outcome unknown, or put back
};
