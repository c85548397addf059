#pragma once

#include "common/failure.h"

#include <QString>

#include <functional>

// SIGINT, SIGTERM and SIGHUP, handled by the program itself whatever a library it loads does with
// them (the Firebird client puts in handlers of its own when it first attaches, which keep
// the process alive).
//
// Outside a run the program ends at once, with status 0 (or the status of a run that was
// interrupted earlier). During a run the request is noted, the database operation in progress
// is cancelled, the run fails as interrupted (rolled back, labels put back, the message shown)
// and the program then ends with exitStatus(). During the run's commit nothing is cancelled:
// see CommitInDoubt.
namespace interrupt {

// What the run fails with when a signal stopped it; shown in the information box.
class Interrupted : public Failure {
  public:
    Interrupted();
    FailureKind failureKind() const override { return FailureKind::RunFailed; }
};

// How the program ends when a signal comes outside a run.
enum class IdleExit {
    // The main event loop (and every nested one: message boxes) is left, so the program
    // unwinds as when its window is closed; it is ended outright if that takes more than a
    // few seconds. Without an application object, as AtOnce.
    ThroughEventLoop,
    // _exit at once, after the cleanup given to install() (a terminal put back to echo).
    AtOnce,
    // As AtOnce, with the status a shell gives a program ended by the signal (128 + its
    // number): the command line, where status 0 says the changes were saved.
    AtOnceAsSignalled,
};

// Takes SIGINT, SIGTERM and SIGHUP over. Call once, first thing in main, before any thread
// starts. Standard input, output and error that are closed are first opened on /dev/null.
void install(IdleExit idle = IdleExit::ThroughEventLoop, std::function<void()> beforeExit = {});

// Puts this module's handlers back where something replaced them since. The database
// connection calls it after every attach; nothing happens unless install() was called.
void reclaimSignals();

// A signal came while a run was in progress.
bool requested();

// Throws Interrupted when requested(). The run calls it between its steps and rows, and
// where a database operation failed (a cancelled operation is an interruption).
void throwIfRequested();

// 128 + the signal's number once a run was interrupted (as a shell reports a process ended
// by that signal), else 0; 0 as well once the run had committed (see committed()).
int exitStatus();

// The run in progress has committed: its changes are saved, so a signal from now on ends
// the program with status 0. Cleared when the next run starts.
void committed();

// After a run has ended and its message was shown: when the run was interrupted, leaves
// every event loop with exitStatus() so that the program ends. True when it did.
bool exitIfRequested();

// Called on the main thread when a signal arrives during a run: the window closes the
// dialogs the run has open (a question, the review), which answer as on Escape.
void setRunInterruptedHandler(std::function<void()> handler);

// A run in progress, from before it connects until its commit: while it lives, a signal
// cancels the database operation through cancelOperation (called from another thread; it
// must be safe to call at any time) instead of ending the program.
class RunScope {
  public:
    explicit RunScope(std::function<void()> cancelOperation);
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
};

// The run's commit is on its way, from the call until it returns: whether the database holds
// the run is not known meanwhile. A signal then cancels nothing (the engine, or a server, may
// finish the commit whatever this program does): `told` is written to standard error and the
// program ends at once with `status`, leaving the report, the labels and their marker for the
// next start to settle from what the database holds, as after a lost answer.
class CommitInDoubt {
  public:
    CommitInDoubt(int status, const QString& told);
    ~CommitInDoubt();
    CommitInDoubt(const CommitInDoubt&) = delete;
    CommitInDoubt& operator=(const CommitInDoubt&) = delete;
};

} // namespace interrupt
