/*
 * Turns SIGINT, SIGTERM and SIGHUP into a flag the work checks at points of its own choosing. A
 * detached thread collects the signals, keeps the first and writes a byte to a pipe; a second one
 * ends the process. start() has to run before other threads are created, because they inherit the
 * signal mask it sets.
 */
#include "cli/interruption.h"

#include "cli/terminal.h"

#include <atomic>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

std::atomic<int> arrivedSignal{0};
std::atomic<bool> shielded{false};
int wakePipe[2] = {-1, -1};

sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// Dies by the signal's default action, so the parent sees a death by signal; the signal is blocked
// here, so it must be unblocked first. The exit code is a fallback, 130 for SIGINT (2).
[[noreturn]] void dieBy(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
}

void watch() {
    const sigset_t set = endingSignals();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0)
            continue;
        int none = 0;
        // Succeeds only while the flag is 0: after SIGINT, a SIGTERM leaves 2 stored and ends the
        // process by 15.
        if (!arrivedSignal.compare_exchange_strong(none, signal)) {
            // Asked twice: the operator will not wait for the current step to end.
            restoreTerminal();
            writeAllTo(STDERR_FILENO, "\nInterrupted again: ending at once. The database "
                                      "drops the unsaved changes; the next start checks the "
                                      "front POS labels.\n");
            dieBy(signal);
        }
        const char byte = 1;
        (void)::write(wakePipe[1], &byte, 1);
    }
}

} // namespace

Interrupted::Interrupted()
    : Failure(QStringLiteral("Interrupted: nothing was saved; the database and the front POS "
                             "labels are as they were."),
              Box::Info) {}

namespace interruption {

void start() {
    if (::pipe2(wakePipe, O_CLOEXEC) != 0)
        return; // the signals keep their usual effect
    const sigset_t set = endingSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(watch).detach();
}

bool requested() {
    return arrivedSignal.load() != 0 && !shielded.load();
}

void check() {
    if (requested())
        throw Interrupted();
}

int wakeFd() {
    // poll() skips a negative descriptor, so a shielded wait is not woken.
    return shielded.load() ? -1 : wakePipe[0];
}

void shield() {
    shielded = true;
}

bool arrived() {
    return arrivedSignal.load() != 0;
}

void endBySignal() {
    // Ignores the shield, unlike requested(); returns if no signal came.
    if (const int signal = arrivedSignal.load())
        dieBy(signal);
}

} // namespace interruption
