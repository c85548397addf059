#include "runs/commitorundo.h"

#include "common/failure.h"
#include "common/interrupt.h"
#include "database/transaction.h"

CommitOrUndo::~CommitOrUndo() {
    if (committed_ || outcomeUnknown_ || !markerWritten_)
        return;
    try {
        restoreTaxLabels(pending_.labels);
        removePendingLabels(pendingLabelsMarker(toolFolder_, pending_.databaseFile));
    } catch (const Failure& failure) {
        restoreFailure_ = failure.message();
    }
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

void CommitOrUndo::commit() {
    try {
        transaction_.commit();
    } catch (...) {
        outcomeUnknown_ = true;
        throw;
    }
    committed_ = true;
    interrupt::committed();
    if (markerWritten_)
        removePendingLabels(pendingLabelsMarker(toolFolder_, pending_.databaseFile));
}
