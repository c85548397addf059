#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

// A TCP relay on a loopback port in front of a server on another loopback port, for the
// benchmark's network phases. Every chunk is held for a one-way delay before it is passed
// on, so a round trip costs twice the delay, as on a link of that latency. It counts the
// client's turns: each time the client speaks after the server spoke (and its first word)
// is one round trip, whatever the number of packets either side sends.
namespace bench {

class Relay {
  public:
    // Listens on 127.0.0.1 at a port the system chooses. Throws Failure when it cannot.
    Relay(std::uint16_t targetPort, std::chrono::microseconds oneWayDelay);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    std::uint16_t port() const { return port_; }
    // Takes effect for the chunks read from then on.
    void setOneWayDelay(std::chrono::microseconds delay) { delayUs_ = delay.count(); }
    long long roundTrips() const { return roundTrips_; }
    void resetRoundTrips() { roundTrips_ = 0; }

  private:
    void serve();

    std::uint16_t targetPort_;
    std::uint16_t port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<long long> delayUs_;
    std::atomic<long long> roundTrips_{0};
    std::thread thread_;
};

} // namespace bench
