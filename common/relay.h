#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// A TCP relay on a loopback port in front of a server on another loopback port: the
// benchmark's network of a given latency, and the tests' network that fails. Every chunk is
// held for a one-way delay before it is passed on, so a round trip costs twice the delay, as
// on a link of that latency. It counts the client's turns: each time the client speaks after
// the server spoke (and its first word) is one round trip, whatever the number of packets
// either side sends. It can cut its connections as a failing link would, and goes on
// relaying the connections made after.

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

    // Ends every connection open now, on both sides, before it returns.
    void cut();
    // Passes the next chunk a client sends on to the server, then ends that connection on
    // both sides: the server has the request, the client never hears its answer.
    void cutAfterNextRequest() { cutAfterRequest_ = true; }

  private:
    void serve();

    std::uint16_t targetPort_;
    std::uint16_t port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<long long> delayUs_;
    std::atomic<long long> roundTrips_{0};
    std::atomic<bool> cutAfterRequest_{false};
    std::mutex cutting_;
    std::condition_variable cutDone_;
    long long cutsAsked_ = 0; // under cutting_
    long long cutsDone_ = 0;  // under cutting_
    std::thread thread_;
};
