#pragma once
// A peer for socket tests: a TCP or UDP socket on 127.0.0.1 (on a free port) served by its own
// thread until the peer is destroyed. TCP: each accepted connection is handed to the handler,
// then closed. UDP: the handler is called with the bound socket each time a datagram waits.
// Every wait is bounded, so a broken client fails a test instead of hanging it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace test {

class LoopbackPeer {
public:
    using Handler = std::function<void(int fd)>;

    LoopbackPeer(bool udp, Handler handler);
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    uint16_t port() const { return boundPort; }

    // Handlers.
    // TCP: reads `count` bytes (at most a few seconds); what came.
    static std::string readBytes(int fd, size_t count);
    // TCP: sends everything.
    static void sendBytes(int fd, const std::string& bytes);
    // TCP: sends back whatever comes, until the client closes.
    static void echo(int fd);
    // UDP: answers the waiting datagram with `reply` (its own bytes when `reply` is empty).
    static void echoDatagram(int fd, const std::string& reply = "");

private:
    void serve();

    bool udp;
    Handler handler;
    int listening = -1;
    uint16_t boundPort = 0;
    std::atomic<bool> stopping {false};
    std::thread thread;
};

// Open file descriptors of this process (to see that nothing leaks).
int openDescriptorCount();
// Sockets of this process connected to a peer on 127.0.0.1:`peerPort` (the client ends only).
int openClientSockets(uint16_t peerPort);

}  // namespace test
