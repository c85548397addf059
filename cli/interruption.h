#pragma once

#include "common/failure.h"

// Ctrl-C, SIGTERM and SIGHUP while the command line works. The Firebird engine installs
// handlers of its own that swallow them once it is loaded, so the command line blocks them in
// every thread before any other thread exists and takes them in one thread of its own. That
// thread marks the command interrupted and wakes a prompt waiting for input. The command
// notices at its next stop (a prompt, a row of the run) and unwinds: the run rolls back and
// puts the labels back, the message says so, and the program ends by the same signal, so that
// a shell loop over several shops stops too. Once the review was answered (or skipped) the run
// saves first. A second signal ends the program at once.
namespace interruption {

// In main, before any other thread exists.
void start();
// A signal arrived (and the command has not been shielded from it).
bool requested();
// Throws Interrupted when a signal arrived and the run is not saving.
void check();
// Readable once a signal arrived: prompts wait on it beside their input (-1 once shielded).
int wakeFd();
// From here on the run saves before it stops.
void shield();
// A signal arrived, shielded or not.
bool arrived();
// Ends the program by the signal that arrived, as if it had not been caught. Returns when
// none did.
void endBySignal();

} // namespace interruption

class Interrupted : public Failure {
  public:
    Interrupted();
};
