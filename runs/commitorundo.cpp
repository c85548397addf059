#include "runs/commitorundo.h"

#include "common/failure.h"
#include "common/interrupt.h"
#include "database/transaction.h"

CommitOrUndo::~CommitOrUndo() {
    if (committed_ || outcomeUnknown_ || !markerWritten_)
        return;
    try {
        restoreTaxLabels(pending_.labels);
        removePendingLabels(toolFolder_);
    } catch (const Failure& failure) {
        restoreFailure_ = failure.message();
    }
}

void CommitOrUndo::writeLabels(const PendingLabels& pending,
                               const std::function<void()>& markerWritten) {
    if (pending.labels.updated == pending.labels.original)
        return;
    pending_ = pending;
    // A damaged marker would be written over: it is kept aside instead.
    setAsideDamagedMarker(toolFolder_);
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
        removePendingLabels(toolFolder_);
}
