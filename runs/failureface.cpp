/*
 * Turns a caught exception into what the operator sees and the status a script gets. failureFace()
 * has told() pick message, box and status from the failure's kind, then puts the text for an error
 * box through errorBoxText(); tell() shows the result through Prompts. Nothing is kept between
 * calls.
 */
#include "runs/failureface.h"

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

Told told(const std::exception& caught) {
    if (const auto* labels = dynamic_cast<const LabelsNotPutBack*>(&caught)) {
        // Told as the failure it follows, with the labels' message.
        Told cause;
        // Rethrowing is how the nested exception gets its type back, so that told() can sort it in
        // turn. With nothing nested, `cause` keeps its defaults: the error box and kRunFailed.
        try {
            std::rethrow_if_nested(*labels);
        } catch (const std::exception& inner) {
            cause = told(inner);
        }
        cause.message = labels->message();
        return cause;
    }
    const auto* failure = dynamic_cast<const Failure*>(&caught);
    const QString message = failureMessage(caught);
    // An exception that is no Failure counts as Unexpected and ends in the error box below.
    switch (failure ? failure->failureKind() : FailureKind::Unexpected) {
    case FailureKind::Unexpected:
        break;
    case FailureKind::RunFailed:
        return {message, Box::Info, kRunFailed};
    case FailureKind::Refused:
    case FailureKind::Discarded:
        return {message, Box::Info, kDeclined};
    case FailureKind::AlreadyDone:
        return {message, Box::Info, kAlreadyDone};
    case FailureKind::Declined:
        // Same status as a refusal, but no box: tell() returns without showing anything.
        return {message, Box::None, kDeclined};
    case FailureKind::LoginFailed:
        return {message, Box::Info, kLoginFailed};
    case FailureKind::InputRefused:
        return {message, Box::Info, kInputRefused};
    }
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
