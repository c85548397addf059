#include "runs/failureface.h"

#include "backup/backup.h"
#include "common/interrupt.h"
#include "common/text.h"
#include "runs/prompts.h"

namespace {

using Box = FailureFace::Box;

// The message before the error box's closing stop, its box and its status.
struct Told {
    QString message;
    Box box = Box::Error;
    ExitStatus status = kRunFailed;
};

template <typename Type> bool is(const std::exception& caught) {
    return dynamic_cast<const Type*>(&caught) != nullptr;
}

Told told(const std::exception& caught) {
    if (const auto* labels = dynamic_cast<const LabelsNotPutBack*>(&caught)) {
        Told cause;
        try {
            std::rethrow_if_nested(*labels);
        } catch (const std::exception& inner) {
            cause = told(inner);
        }
        cause.message = labels->message();
        return cause;
    }
    if (!dynamic_cast<const Failure*>(&caught))
        return {failureMessage(caught), Box::Error, kRunFailed};
    const QString message = failureMessage(caught);
    if (is<RunDeclined>(caught))
        return {message, Box::Info, kDeclined};
    if (is<Declined>(caught))
        return {message, Box::None, kDeclined};
    if (is<AlreadyInDatabase>(caught))
        return {message, Box::Info, kAlreadyDone};
    if (is<RunRefused>(caught))
        return {message, Box::Info, kDeclined};
    if (is<ConnectionFailed>(caught))
        return {message, Box::Info, kLoginFailed};
    if (is<BackupNotAllowed>(caught))
        return {message, Box::Info, kInputRefused};
    if (is<DatabaseNotFound>(caught))
        return {message, Box::Info, kInputRefused};
    // What the run's own steps report goes in the information box; anything else that
    // escapes is an error.
    if (is<StepFailed>(caught) || is<OutcomeUnknown>(caught) || is<BackupFailed>(caught) ||
        is<ChangedDuringRun>(caught) || is<interrupt::Interrupted>(caught))
        return {message, Box::Info, kRunFailed};
    return {message, Box::Error, kRunFailed};
}

} // namespace

QString failureMessage(const std::exception& caught) {
    const auto* failure = dynamic_cast<const Failure*>(&caught);
    return failure ? failure->message() : QString::fromLocal8Bit(caught.what());
}

FailureFace failureFace(const std::exception& caught) {
    const Told t = told(caught);
    return {t.box == Box::Error ? errorBoxText(t.message) : t.message, t.box, t.status};
}

void tell(Prompts& prompts, const FailureFace& face) {
    switch (face.box) {
    case Box::None:
        return;
    case Box::Info:
        prompts.info(face.text);
        return;
    case Box::Error:
        prompts.error(face.text);
        return;
    }
}
