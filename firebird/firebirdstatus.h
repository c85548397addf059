#pragma once

#include <firebird/Interface.h>

// Shared by the sources of the Firebird layer only: the client's master interface and a
// status that turns a failed call into fb::Error.
namespace fb {

Firebird::IMaster* master();

// Throws fb::Error with the status's formatted message and its codes.
[[noreturn]] void throwStatus(Firebird::IStatus* status);

// A status for one call at a time that throws fb::Error when the call failed.
class Status : public Firebird::BaseStatusWrapper<Status> {
  public:
    Status() : BaseStatusWrapper(master()->getStatus()) {}
    ~Status() { dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    static void checkException(Status* wrapper) {
        if (wrapper->dirty && (wrapper->getState() & Firebird::IStatus::STATE_ERRORS))
            throwStatus(wrapper->status);
    }
};

} // namespace fb
