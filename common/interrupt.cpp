#include "common/interrupt.h"

#include "common/files.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace interrupt {
namespace {

// How long the program may take to unwind after a signal outside a run before it is ended
// outright (a connection that does not close, a library that does not let go).
constexpr int kGraceMilliseconds = 3000;
// How long a run may take to end after a signal (its rollback, the labels put back) before
// the program is ended outright: an engine stuck on a damaged database answers no cancel.
constexpr int kRunGraceMilliseconds = 30000;

// A dropped terminal session (SIGHUP) ends the program as a request to end it does.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Written by the signal handler, read by the watcher thread: the handler itself only
// passes the signal's number on, which is all a handler may safely do.
int signalPipe[2] = {-1, -1};

std::atomic<bool> installed{false};
std::atomic<int> runSignal{0};  // the first signal that came during a run
std::atomic<bool> saved{false}; // the run in progress, or the last one, committed

// What the watcher needs; allocated once and never freed, so that it outlives the static
// objects destroyed while the program unwinds.
struct State {
    std::mutex mutex;
    IdleExit idle = IdleExit::ThroughEventLoop;
    std::function<void()> beforeExit;
    std::function<void()> runInterrupted;
    std::function<void()> cancelOperation; // set while a run is in progress
    bool running = false;
    // While the run's commit is on its way: what a signal ends the program with.
    bool inDoubt = false;
    int inDoubtStatus = 0;
    QByteArray inDoubtTold;
};

State& state() {
    static State* const instance = new State;
    return *instance;
}

extern "C" void onSignal(int number) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void setHandlers() {
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        sigaction(number, &action, nullptr);
}

// Waits for another signal at most this long; true when one came.
bool anotherSignalWithin(int milliseconds) {
    pollfd watched = {signalPipe[0], POLLIN, 0};
    for (;;) {
        const int ready = poll(&watched, 1, milliseconds);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

void writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = write(fd, bytes.constData() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += written;
    }
}

[[noreturn]] void endNow(int status, const std::function<void()>& beforeExit) {
    if (beforeExit)
        beforeExit();
    _exit(status);
}

// During the run's commit, with the state's mutex held: no cancel (a commit broken off half
// way is as unknown as one left to finish), the program ends as the commit left it.
void endIfInDoubt(const State& s) {
    if (!s.inDoubt)
        return;
    writeAll(STDERR_FILENO, s.inDoubtTold);
    _exit(s.inDoubtStatus);
}

void handleIdle(State& s, std::unique_lock<std::mutex>& lock, int number) {
    // A run that committed saved its changes, whatever signal comes after.
    const int status =
        s.idle == IdleExit::AtOnceAsSignalled && !saved ? 128 + number : exitStatus();
    const std::function<void()> beforeExit = s.beforeExit;
    QCoreApplication* application = QCoreApplication::instance();
    if (s.idle != IdleExit::ThroughEventLoop || !application)
        endNow(status, beforeExit);
    lock.unlock();
    // Queued: the event loops are left from the main thread, between two events.
    QMetaObject::invokeMethod(
        application, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
    anotherSignalWithin(kGraceMilliseconds);
    endNow(status, beforeExit);
}

void handleDuringRun(State& s, int number) {
    int none = 0;
    runSignal.compare_exchange_strong(none, number);
    if (s.cancelOperation)
        s.cancelOperation();
    if (QCoreApplication* application = QCoreApplication::instance()) {
        if (const std::function<void()> handler = s.runInterrupted)
            QMetaObject::invokeMethod(application, handler, Qt::QueuedConnection);
    }
}

// Watches the run end after a signal. Another signal meanwhile, or a run that does not end
// in time, ends the program outright: the operator asked twice, or nothing answers.
void superviseRun(State& s) {
    constexpr int kStepMilliseconds = 100;
    for (int waited = 0; waited < kRunGraceMilliseconds; waited += kStepMilliseconds) {
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (!s.running)
                return;
        }
        if (anotherSignalWithin(kStepMilliseconds))
            break;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    endIfInDoubt(s);
    endNow(exitStatus(), s.beforeExit);
}

void watch() {
    for (;;) {
        unsigned char number = 0;
        const ssize_t got = read(signalPipe[0], &number, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        State& s = state();
        std::unique_lock<std::mutex> lock(s.mutex);
        if (s.running) {
            endIfInDoubt(s);
            handleDuringRun(s, number);
            lock.unlock();
            superviseRun(s);
        } else {
            handleIdle(s, lock, number);
        }
    }
}

} // namespace

Interrupted::Interrupted()
    : Failure(QStringLiteral("The update was interrupted by a request to end the program; "
                             "nothing was changed")) {}

void install(IdleExit idle, std::function<void()> beforeExit) {
    if (installed.exchange(true))
        return;
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.idle = idle;
        s.beforeExit = std::move(beforeExit);
    }
    openClosedStandardDescriptors();
    if (pipe2(signalPipe, O_CLOEXEC) != 0)
        return;
    // A burst of signals must never block the handler.
    fcntl(signalPipe[1], F_SETFL, fcntl(signalPipe[1], F_GETFL) | O_NONBLOCK);
    std::thread(watch).detach();
    setHandlers();
}

void reclaimSignals() {
    if (!installed)
        return;
    for (const int number : kSignals) {
        struct sigaction current = {};
        sigaction(number, nullptr, &current);
        if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != onSignal) {
            setHandlers();
            return;
        }
    }
}

bool requested() {
    return runSignal.load() != 0;
}

void throwIfRequested() {
    if (requested())
        throw Interrupted();
}

int exitStatus() {
    const int number = runSignal.load();
    return number && !saved ? 128 + number : 0;
}

void committed() {
    saved = true;
}

bool exitIfRequested() {
    if (!requested() || !QCoreApplication::instance())
        return false;
    QCoreApplication::exit(exitStatus());
    return true;
}

void setRunInterruptedHandler(std::function<void()> handler) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.runInterrupted = std::move(handler);
}

RunScope::RunScope(std::function<void()> cancelOperation) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.cancelOperation = std::move(cancelOperation);
    s.running = true;
    saved = false;
}

RunScope::~RunScope() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.cancelOperation = nullptr;
    s.running = false;
}

CommitInDoubt::CommitInDoubt(int status, const QString& told) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.inDoubtStatus = status;
    s.inDoubtTold = told.toUtf8() + '\n';
    s.inDoubt = true;
}

CommitInDoubt::~CommitInDoubt() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.inDoubt = false;
}

} // namespace interrupt
