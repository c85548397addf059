/*
 * Lets another thread cancel the running statement, and bounds how long closing a connection may
 * take. The canceller holds a counted reference to the attachment, and its mutex keeps disarm()
 * from releasing that reference while cancel() uses it. detachWithin() hands the attachment to a
 * thread of its own and waits for it up to the limit.
 */
#include "database/internal/attachmentcontrol.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <thread>

namespace {

// Set when a detach overruns its limit and not cleared afterwards, even if that detach finishes
// later.
std::atomic<bool> abandoned{false};

// Shared by the waiting thread and the detaching one, which may outlive the wait.
struct PendingDetach {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::exception_ptr failure;
    fb::Attachment attachment;
};

} // namespace

void OperationCanceller::arm(Firebird::IAttachment* attachment) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (attachment_)
        attachment_->release();
    attachment_ = attachment;
    if (attachment_)
        attachment_->addRef();
}

void OperationCanceller::disarm() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (attachment_)
        attachment_->release();
    attachment_ = nullptr;
}

bool OperationCanceller::cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!attachment_)
        return false;
    Firebird::IStatus* status = Firebird::fb_get_master_interface()->getStatus();
    Firebird::CheckStatusWrapper wrapper(status);
    // Nothing to report: a connection already closing has nothing left to cancel.
    attachment_->cancelOperation(&wrapper, fb_cancel_raise);
    status->dispose();
    return true;
}

bool detachWithin(fb::Attachment& attachment, std::chrono::milliseconds limit) {
    if (!attachment)
        return true;
    auto pending = std::make_shared<PendingDetach>();
    // The caller's attachment is given up here, whatever the outcome; the shared state keeps it
    // alive for a thread that outlasts the wait.
    pending->attachment = std::move(attachment);
    std::thread([pending] {
        std::exception_ptr failure;
        try {
            // Runs without the lock, because the waiting side needs the mutex to return when its
            // time is up. An exception leaving the thread would end the program, so it is kept for
            // the waiting side to rethrow.
            pending->attachment.detach();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(pending->mutex);
        pending->failure = failure;
        pending->finished = true;
        pending->done.notify_all();
    }).detach();

    std::unique_lock<std::mutex> lock(pending->mutex);
    // The condition also covers a detach that finished before the wait began.
    if (!pending->done.wait_for(lock, limit, [&] { return pending->finished; })) {
        abandoned = true;
        return false;
    }
    if (pending->failure)
        std::rethrow_exception(pending->failure);
    return true;
}

bool detachWasAbandoned() {
    return abandoned;
}
