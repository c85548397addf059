#include "runs/commitorundo.h"

#include "common/failure.h"
#include "common/interrupt.h"
#include "database/transaction.h"
#include "runs/failureface.h"

CommitOrUndo::~CommitOrUndo() {
    (void)putBack();
}

QString CommitOrUndo::putBack() {
    if (settled_ || !markerWritten_)
        return {};
    settled_ = true;
    try {
        restoreTaxLabels(pending_.labels);
        removePendingLabels(pendingLabelsMarker(toolFolder_, pending_.databaseFile));
    } catch (const Failure& failure) {
        return failure.message();
    }
    return {};
}

void CommitOrUndo::writeLabels(const PendingLabels& pending,
                               const std::function<void()>& markerWritten) {
    if (pending.labels.updated == pending.labels.original)
        return;
    pending_ = pending;
    // The file as it is now, with only the labels changed: whatever else was edited while
    // the run waited stays, and the marker holds the rewrite as it is made.
    pending_.labels = replanOnFile(pending.labels);
    if (pending_.labels.updated == pending_.labels.original)
        return;
    // A damaged marker would be written over: it is kept aside instead.
    setAsideDamagedMarker(pendingLabelsMarker(toolFolder_, pending_.databaseFile));
    writePendingLabels(toolFolder_, pending_);
    markerWritten_ = true;
    if (markerWritten)
        markerWritten();
    writeTaxLabels(pending_.labels);
}

CommitOutcome CommitOrUndo::commit(Transaction& transaction) {
    settled_ = true; // from here on nothing is put back: the database may hold the run
    try {
        transaction.commit();
    } catch (const std::exception& failure) {
        return {false, failureMessage(failure)};
    }
    interrupt::committed();
    if (markerWritten_)
        removePendingLabels(pendingLabelsMarker(toolFolder_, pending_.databaseFile));
    return {true, {}};
}
