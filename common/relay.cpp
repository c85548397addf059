/*
 * Relays TCP between loopback clients and one target port, holding each chunk for a set delay, all
 * on one thread. The constructor opens the listener and a wake pipe, then starts serve(), which
 * owns the connections' sockets and loops over ppoll(). What readInto() takes from one end is
 * stamped with a due time and queued on the opposite end, where writeDue() sends it. Other threads
 * reach the loop through atomics and bytes on the pipe: 'c' ends the connections, 's' ends the
 * thread.
 */
#include "common/relay.h"

#include "common/failure.h"

#include <QString>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <limits>
#include <list>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Chunk {
    Clock::time_point due;
    std::vector<char> bytes;
    size_t sent = 0;
};

// One side's socket and what waits to be written to it.
struct End {
    int fd = -1;
    std::deque<Chunk> pending;
    bool ended = false; // reading this end's socket found its end
};

struct Connection {
    End client;
    End server;
    bool serverSpokeLast = true; // the client's first word is a turn of its own
    // One ended side is enough, as there is no half-close. The queues must drain first, so a
    // server that answers and closes at once still has its held answer delivered.
    bool finished() const {
        return (client.ended || server.ended) && client.pending.empty() && server.pending.empty();
    }
};

void nonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int connectTo(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Connects while the socket still blocks, so the outcome is known here; on a non-blocking
    // socket, connect() could return EINPROGRESS and count as a failure.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    nonBlocking(fd);
    return fd;
}

// Reads what is there into the other end's queue: the bytes read, 0 when the socket is
// done, -1 when nothing was there after all.
ssize_t readInto(End& from, End& to, long long delayUs) {
    char buffer[65536];
    const ssize_t got = ::read(from.fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return -1;
    if (got <= 0) {
        from.ended = true;
        return 0;
    }
    // The due time is fixed here, so a later change of delay leaves queued chunks alone. Order
    // holds even when the delay shrinks: a chunk due earlier still waits behind the front one.
    to.pending.push_back(
        {Clock::now() + std::chrono::microseconds(delayUs), {buffer, buffer + got}, 0});
    return got;
}

// Writes the chunks whose time has come; false when the socket failed.
bool writeDue(End& end, Clock::time_point now) {
    while (!end.pending.empty() && end.pending.front().due <= now) {
        Chunk& chunk = end.pending.front();
        const ssize_t put = ::send(end.fd, chunk.bytes.data() + chunk.sent,
                                   chunk.bytes.size() - chunk.sent, MSG_NOSIGNAL);
        if (put < 0)
            return errno == EAGAIN || errno == EINTR;
        // With 65536 bytes queued and 40000 taken, sent becomes 40000 and the next call offers the
        // remaining 25536.
        chunk.sent += static_cast<size_t>(put);
        if (chunk.sent < chunk.bytes.size())
            return true;
        end.pending.pop_front();
    }
    return true;
}

} // namespace

Relay::Relay(std::uint16_t targetPort, std::chrono::microseconds oneWayDelay)
    : targetPort_(targetPort), delayUs_(oneWayDelay.count()) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at zero, so bind() picks a free one and getsockname() reads it back into
    // address.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe(wake_) != 0) {
        // Taken before close(), which may change errno.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        if (listener_ >= 0)
            close(listener_);
        throw Failure(QStringLiteral("The relay could not listen on 127.0.0.1: %1").arg(why));
    }
    port_ = ntohs(address.sin_port);
    nonBlocking(listener_);
    thread_ = std::thread([this] { serve(); });
}

Relay::~Relay() {
    const char stop = 's';
    (void)!write(wake_[1], &stop, 1);
    // The thread polls these descriptors, so it must be gone before they are closed.
    thread_.join();
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
}

// Each call takes a number and sends one byte; the loop adds one to cutsDone_ per byte. Of two
// callers numbered 1 and 2, the first may return once the count is 1, the second at 2. Waiting
// releases the mutex, which the loop needs for counting.
void Relay::cut() {
    std::unique_lock<std::mutex> lock(cutting_);
    const long long asked = ++cutsAsked_;
    const char cut = 'c';
    (void)!write(wake_[1], &cut, 1);
    cutDone_.wait(lock, [&] { return cutsDone_ >= asked; });
}

void Relay::serve() {
    std::list<Connection> connections;
    const auto hangUp = [](Connection& c) {
        close(c.client.fd);
        close(c.server.fd);
    };
    for (;;) {
        std::vector<pollfd> polled{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        Clock::time_point next = Clock::time_point::max();
        const Clock::time_point now = Clock::now();
        for (Connection& c : connections) {
            for (End* end : {&c.client, &c.server}) {
                // An ended socket stays readable, so asking for POLLIN again would wake ppoll() at
                // once. POLLOUT is likewise asked for only when the front chunk is due.
                short events = end->ended ? 0 : POLLIN;
                if (!end->pending.empty()) {
                    if (end->pending.front().due <= now)
                        events |= POLLOUT;
                    else
                        next = std::min(next, end->pending.front().due);
                }
                polled.push_back({end->fd, events, 0});
            }
        }
        // ppoll, not poll: the delays are below a millisecond's resolution.
        timespec wait{};
        timespec* timeout = nullptr;
        // With no chunk waiting for its time, the timeout stays null and ppoll() sleeps until a
        // descriptor stirs. A chunk due in 250 microseconds gives 0 s and 250000 ns.
        if (next != Clock::time_point::max()) {
            const auto left = std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::nanoseconds>(next - now).count());
            wait.tv_sec = static_cast<time_t>(left / 1000000000);
            wait.tv_nsec = static_cast<long>(left % 1000000000);
            timeout = &wait;
        }
        if (ppoll(polled.data(), polled.size(), timeout, nullptr) < 0 && errno != EINTR)
            break;
        if (polled[0].revents) {
            char asked = 's';
            if (::read(wake_[0], &asked, 1) != 1 || asked == 's')
                break;
            for (Connection& c : connections)
                hangUp(c);
            connections.clear();
            const std::lock_guard<std::mutex> lock(cutting_);
            ++cutsDone_;
            cutDone_.notify_all();
            // polled still names the closed descriptors, so the turn starts over.
            continue;
        }
        if (polled[1].revents & POLLIN) {
            const int client = accept(listener_, nullptr, nullptr);
            if (client >= 0) {
                const int server = connectTo(targetPort_);
                if (server < 0) {
                    close(client);
                } else {
                    nonBlocking(client);
                    Connection connection;
                    connection.client.fd = client;
                    connection.server.fd = server;
                    connections.push_back(std::move(connection));
                }
            }
        }
        // Entries 0 and 1 are the pipe and the listener; then come two per connection, client
        // first, in list order. index moves past both before c can be erased, which keeps them in
        // step.
        size_t index = 2;
        const Clock::time_point after = Clock::now();
        for (auto it = connections.begin(); it != connections.end();) {
            Connection& c = *it;
            if (index + 1 >= polled.size() || polled[index].fd != c.client.fd) {
                ++it; // accepted in this turn: polled next time
                continue;
            }
            const short fromClient = polled[index].revents;
            const short fromServer = polled[index + 1].revents;
            index += 2;
            bool cutNow = false;
            if ((fromClient & (POLLIN | POLLHUP | POLLERR)) &&
                readInto(c.client, c.server, delayUs_) > 0) {
                // Counts changes of speaker, not chunks: three client chunks in a row add 1, and
                // the next adds 1 only after the server has been read from.
                if (c.serverSpokeLast)
                    ++roundTrips_;
                c.serverSpokeLast = false;
                cutNow = cutAfterRequest_.exchange(false);
            }
            if (cutNow) {
                // The request goes out whole, at once; the answer finds no one to take it.
                for (Chunk& chunk : c.server.pending)
                    chunk.due = after;
                // writeDue() returns true with bytes left when the socket takes only part, so it
                // is repeated until the queue is empty or the socket fails.
                while (!c.server.pending.empty() && writeDue(c.server, after)) {
                }
                hangUp(c);
                it = connections.erase(it);
                continue;
            }
            if ((fromServer & (POLLIN | POLLHUP | POLLERR)) &&
                readInto(c.server, c.client, delayUs_) > 0)
                c.serverSpokeLast = true;
            const bool ok = writeDue(c.client, after) && writeDue(c.server, after);
            if (!ok || c.finished()) {
                hangUp(c);
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Connection& c : connections)
        hangUp(c);
    // Nothing is relayed any more: a cut asked for now has nothing left to end.
    const std::lock_guard<std::mutex> lock(cutting_);
    // The largest value satisfies each waiting number and those of later calls, so cut() does not
    // wait for a loop that is gone.
    cutsDone_ = std::numeric_limits<long long>::max();
    cutDone_.notify_all();
}
