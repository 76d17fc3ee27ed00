#pragma once
// A client socket for scripts: TCP or UDP, one peer per socket, sends and receives of whole
// buffers on the main thread.
//
// A socket never outlives its descriptor: reconnecting, a failed connect and destruction all
// close what was open. Every wait on the peer is bounded (connect, send and receive give up
// after getTimeoutMillis() with a message), because a silent peer must not freeze the player.

#include <cstddef>
#include <cstdint>
#include <string>

enum class SocketType { TCP = 0, UDP = 1 };

class Socket {
public:
    static constexpr int DEFAULT_TIMEOUT_MILLIS = 3000;

    Socket();
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    void setHost(std::string host_) { host = std::move(host_); }
    std::string getHost() const { return host; }
    void setPort(unsigned short port_) { port = port_; }
    unsigned short getPort() const { return port; }
    void setType(SocketType type_) { type = type_; }
    SocketType getType() const { return type; }
    void setTimeoutMillis(int millis) { timeoutMillis = millis > 0 ? millis : 1; }
    int getTimeoutMillis() const { return timeoutMillis; }
    bool isConnected() const { return socket >= 0; }

    // Counts one use of the platform's socket library (which needs no start-up here); a
    // socket holds at most one use, released when it is destroyed.
    bool init();
    bool deinit();
    static int getConstructedSockets() { return constructedSockets; }

    // Resolves the host and connects to the first address that answers. A connected socket
    // drops its old connection first.
    bool establishConnection();
    // Shuts the connection down and closes it; false when there was none.
    bool closeConnection();

    // True when all `length` bytes went out. TCP sends until done; UDP sends one datagram.
    bool sendData(const void* data, size_t length, int flags);
    // True when exactly `length` bytes arrived. TCP gathers them across segments; UDP takes one
    // datagram, which must be exactly `length` bytes long (a longer one is cut and refused).
    // What arrived is in the buffer either way.
    bool receiveData(void* buffer, size_t length, int flags);

private:
    const char* typeName() const;
    // Waits until the descriptor is ready for `events` or the time left runs out.
    bool waitFor(short events, int64_t deadlineMillis, const char* what);
    // After a send or receive call failed: true when it should be made again (interrupted, or
    // the peer became ready in time); false once the reason is logged.
    bool retryAfterFailure(short events, int64_t deadlineMillis, const char* what);

    std::string host;
    unsigned short port = 0;
    SocketType type = SocketType::TCP;
    int socket = -1;
    int timeoutMillis = DEFAULT_TIMEOUT_MILLIS;
    bool holdsLibrary = false;

    static int constructedSockets;
};
