#pragma once

#include "common/runfailures.h"

#include <QString>

#include <exception>

class Prompts;

// How a command ends, for scripts.
enum ExitStatus {
    kSaved = 0,
    kInputRefused = 1, // an input check failed: nothing was written
    kDeclined = 2,     // refused by a guard, or No at a question or in the review
    kRunFailed = 3,    // the run failed and was rolled back
    kLoginFailed = 4,  // login cancelled or refused: the database could not be opened
    kAlreadyDone = 5,  // nothing to do: the change is already in the database
    kUsage = 64,       // the command line was wrong
};

// How a failure reaches the operator, the same in the window and on the command line.
struct FailureFace {
    enum class Box { None, Info, Error };
    QString text; // as shown, the error box's closing stop included
    Box box = Box::Error;
    ExitStatus exitStatus = kRunFailed;
};

// The face of whatever escaped a handler or a command.
FailureFace failureFace(const std::exception& caught);
// What the operator is told of it, before the error box's closing stop.
QString failureMessage(const std::exception& caught);

// Shows the face in its box (nothing for a declined question).
void tell(Prompts& prompts, const FailureFace& face);
