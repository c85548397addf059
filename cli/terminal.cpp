#include "cli/terminal.h"

#include "common/interrupt.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A line longer than this is not an answer or a password anyone typed.
constexpr int kMaxLine = 4096;

// While echo is off: the terminal and its settings as they were.
std::atomic<int> silencedFd{-1};
termios silencedSaved{};

// Waits until the descriptor can be read, or until a signal interrupted the run (false): the
// signal's handler restarts the read, so the wait looks for it now and then.
bool readable(int fd) {
    for (;;) {
        if (interrupt::requested())
            return false;
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, 100);
        if (ready < 0 && errno != EINTR)
            return true; // let read() tell what is wrong
        if (ready > 0)
            return true;
    }
}

std::optional<QByteArray> readLineInterruptibly(int fd) {
    QByteArray line;
    for (;;) {
        if (!readable(fd))
            return std::nullopt;
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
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
    termios saved{};
    if (echo || tcgetattr(fd_, &saved) != 0) {
        write(prompt);
        return readLineInterruptibly(fd_);
    }
    silencedSaved = saved;
    silencedFd = fd_;
    termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    silent.c_lflag |= ECHONL;
    // What was typed before the prompt is dropped: it was typed with echo on.
    tcsetattr(fd_, TCSAFLUSH, &silent);
    write(prompt);
    std::optional<QByteArray> line = readLineInterruptibly(fd_);
    restoreTerminal();
    if (!line)
        write("\n");
    return line;
}

void restoreTerminal() {
    const int fd = silencedFd.exchange(-1);
    if (fd >= 0)
        tcsetattr(fd, TCSANOW, &silencedSaved);
}

std::optional<QByteArray> readLineFrom(int fd) {
    return readLineInterruptibly(fd);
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
