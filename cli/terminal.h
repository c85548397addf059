#pragma once

#include <QByteArray>

#include <optional>

// The operator's terminal (/dev/tty), whatever standard input and standard error are
// redirected to; absent when the process has none (a cron job, a service, a child process
// started without one).
class Terminal {
  public:
    Terminal();
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool present() const { return fd_ >= 0; }
    void write(const QByteArray& bytes) const;
    // Shows the prompt and reads one line typed, without its line end; nothing at the end of
    // input or when a signal interrupted the run. Without echo when asked (echo is off before
    // the prompt shows, and on again afterwards).
    std::optional<QByteArray> readLine(bool echo, const QByteArray& prompt = {}) const;

  private:
    int fd_ = -1;
};

// One line from a file descriptor, without its line end ("\n" or "\r\n"), read a byte at a
// time so that nothing after it is consumed; nothing at the end of input or when a signal
// interrupted the run.
std::optional<QByteArray> readLineFrom(int fd);

// Writes everything to a file descriptor, going on after interruptions.
void writeAllTo(int fd, const QByteArray& bytes);

// Echo back on, if a password prompt turned it off: for a program ending in the middle.
void restoreTerminal();
