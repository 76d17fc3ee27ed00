#pragma once
// The TCP connection to the GNU Rocket editor, never blocking a frame: the socket is
// non-blocking, connecting and the greeting wait at most a short bound, and afterwards bytes
// are only taken when already waiting and sent as far as the socket accepts them (the rest is
// kept for the next frame). The greeting exchange ("hello, synctracker!" out, "hello, demo!"
// back) finishes here; a greeting still missing after the bound is waited for across later
// polls. Commands are SyncDevice's business: this class moves bytes. Main thread only.

#include <chrono>
#include <cstdint>
#include <string>

class SyncEditorConnection {
public:
    enum class State { CLOSED, GREETING, OPEN };

    static constexpr const char* CLIENT_GREETING = "hello, synctracker!";
    static constexpr const char* SERVER_GREETING = "hello, demo!";
    // How long an editor that accepted the connection may take to greet before it is given up.
    static constexpr int GREETING_TIMEOUT_MS = 2000;
    // Bounds on what one poll takes in, and on what may wait unsent for an editor not reading.
    static constexpr size_t MAX_RECEIVE_PER_POLL = 1 << 20;
    static constexpr size_t MAX_PENDING_OUTPUT = 1 << 20;

    SyncEditorConnection() = default;
    ~SyncEditorConnection();
    SyncEditorConnection(const SyncEditorConnection&) = delete;
    SyncEditorConnection& operator=(const SyncEditorConnection&) = delete;

    // Connects and sends the greeting, waiting at most `boundMilliseconds` in all. True when the
    // connection is OPEN, or GREETING when the editor's answer is still on its way; false with
    // `error` set (and CLOSED) when nobody accepted or the editor answered wrongly.
    bool open(const std::string& host, uint16_t port, int boundMilliseconds, std::string& error);
    void close();
    State getState() const { return state; }
    // The editor's greeting came on the last connection (which may have closed since).
    bool isGreeted() const { return greeted; }

    // Sends what is queued and takes in what is waiting (at most MAX_RECEIVE_PER_POLL bytes).
    // False with `error` set when the connection broke; the connection is then closed, but the
    // bytes received before the break stay in the inbox. `peerClosed` tells an orderly end.
    bool poll(std::string& error, bool& peerClosed);
    // Bytes received after the greeting, not yet consumed.
    std::string& inbox() { return received; }
    // Sends as much as the socket takes now and keeps the rest for the next poll.
    void send(const std::string& bytes);

private:
    bool flush(std::string& error);
    bool receive(std::string& error, bool& peerClosed);
    // In GREETING: moves to OPEN when the editor's greeting is complete and right.
    bool checkGreeting(std::string& error);

    int socketFd = -1;
    State state = State::CLOSED;
    bool greeted = false;
    std::string received;
    std::string pending;
    std::chrono::steady_clock::time_point greetingDeadline;
};
