#pragma once

#include "database/database.h"
#include "firebird/firebird.h"

#include <chrono>
#include <mutex>

// What may be done to an attachment from outside the thread that works on it, or without
// trusting the engine to come back: cancel the operation it runs, and detach it without
// waiting for ever.

// Cancels the operation running on an attachment, from any thread (a signal asking the
// program to end comes on a thread of its own). Armed while a connection is open.
class OperationCanceller {
  public:
    OperationCanceller() = default;
    ~OperationCanceller() { disarm(); }
    OperationCanceller(const OperationCanceller&) = delete;
    OperationCanceller& operator=(const OperationCanceller&) = delete;

    // Holds a reference of its own, so that a cancel racing the detach reaches a closed
    // attachment, not a freed one.
    void arm(Firebird::IAttachment* attachment);
    void disarm();
    // The statement running on the attachment fails with "operation was cancelled"; when
    // none runs, the next one does. False when no connection is open.
    bool cancel();

  private:
    std::mutex mutex_;
    Firebird::IAttachment* attachment_ = nullptr;
};

// How long a detach may take before the program stops waiting for it.
inline constexpr std::chrono::seconds kDetachLimit{5};

// Detaches on a thread of its own and waits at most `limit`. A failure of the detach in
// that time is thrown as it came (DatabaseError). When it does not return in time (the
// engine stuck on a damaged database) it is left to run on and false is returned: the
// attachment is given up and the operator is not kept waiting.
bool detachWithin(fb::Attachment& attachment, std::chrono::milliseconds limit = kDetachLimit);
