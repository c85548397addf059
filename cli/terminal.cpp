#include "cli/terminal.h"

#include <cerrno>
#include <csignal>
#include <iterator>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A line longer than this is not an answer or a password anyone typed.
constexpr int kMaxLine = 4096;

// While echo is off: the terminal's settings as they were, to put back on a signal.
int echoOffFd = -1;
termios echoOffSaved{};
volatile sig_atomic_t interrupted = 0;
const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previousActions[std::size(kEndingSignals)];

extern "C" void putEchoBack(int signal) {
    tcsetattr(echoOffFd, TCSANOW, &echoOffSaved);
    interrupted = 1;
    // The handler that was there before gets the signal once this one returns.
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
        sigaction(kEndingSignals[i], &previousActions[i], nullptr);
    raise(signal);
}

// Reads up to a line end. Interrupted by a signal this process handles: nothing.
std::optional<QByteArray> readLineInterruptible(int fd) {
    QByteArray line;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) {
            if (interrupted)
                return std::nullopt;
            continue;
        }
        if (n <= 0) {
            if (line.isEmpty())
                return std::nullopt;
            break;
        }
        if (c == '\n')
            break;
        if (line.size() < kMaxLine)
            line += c;
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

Terminal::Terminal() {
    fd_ = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
}

Terminal::~Terminal() {
    if (fd_ >= 0)
        ::close(fd_);
}

void Terminal::write(const QByteArray& bytes) const {
    if (fd_ >= 0)
        writeAllTo(fd_, bytes);
}

std::optional<QByteArray> Terminal::readLine(bool echo, const QByteArray& prompt) const {
    if (fd_ < 0)
        return std::nullopt;
    interrupted = 0;
    termios saved{};
    const bool canSilence = !echo && tcgetattr(fd_, &saved) == 0;
    if (!canSilence) {
        write(prompt);
        return readLineInterruptible(fd_);
    }

    echoOffFd = fd_;
    echoOffSaved = saved;
    struct sigaction action {};
    action.sa_handler = putEchoBack;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: the read returns and the prompt ends
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
        sigaction(kEndingSignals[i], &action, &previousActions[i]);

    termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    silent.c_lflag |= ECHONL;
    // What was typed before the prompt is dropped: it was typed with echo on.
    tcsetattr(fd_, TCSAFLUSH, &silent);
    write(prompt);
    std::optional<QByteArray> line = readLineInterruptible(fd_);
    tcsetattr(fd_, TCSANOW, &saved);
    if (!interrupted)
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            sigaction(kEndingSignals[i], &previousActions[i], nullptr);
    echoOffFd = -1;
    if (!line)
        write("\n");
    return line;
}

std::optional<QByteArray> readLineFrom(int fd) {
    interrupted = 0;
    return readLineInterruptible(fd);
}

void writeAllTo(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        left -= n;
    }
}
