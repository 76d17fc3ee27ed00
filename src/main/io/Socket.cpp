/*
 * Opens a non-blocking socket to one host and port and moves whole buffers over it, with poll()
 * doing the waiting. establishConnection() has to succeed before sendData() or receiveData(),
 * which otherwise return false at once. Connect, send and receive each set one deadline and pass
 * it to their waits, so retries share the time instead of renewing it. The descriptor is the
 * shared state: -1 means no connection, and a failed transfer leaves it open for the caller to
 * close or replace.
 */
#include "io/Socket.h"

#include "Logger.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

// Counts the sockets that hold a use at the moment, so one that was constructed but never
// initialised is not included.
int Socket::constructedSockets = 0;

namespace {

// The steady clock keeps deadlines right when the system's wall clock is set forward or back.
int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Sends never raise SIGPIPE: a peer that went away is a false return, not the end of the player.
constexpr int SEND_FLAGS = MSG_NOSIGNAL;

}  // namespace

Socket::Socket() : host("127.0.0.1") {}

Socket::~Socket() {
    if (socket >= 0) {
        ::close(socket);
        socket = -1;
    }
    deinit();
}

bool Socket::init() {
    if (!holdsLibrary) {
        holdsLibrary = true;
        constructedSockets++;
    }
    return true;
}

// holdsLibrary lets the count drop once per init(), so the destructor can call this after an
// explicit deinit() without counting twice.
bool Socket::deinit() {
    if (!holdsLibrary) {
        return true;
    }
    holdsLibrary = false;
    if (constructedSockets > 0) {
        constructedSockets--;
    }
    return true;
}

const char* Socket::typeName() const {
    return type == SocketType::UDP ? "UDP" : "TCP";
}

// A poll() that returns 0 or is interrupted goes round again with the time left worked out afresh:
// of 3000 ms, an interruption after 1000 ms leaves 2000 ms to wait.
bool Socket::waitFor(short events, int64_t deadlineMillis, const char* what) {
    for (;;) {
        int64_t left = deadlineMillis - nowMillis();
        if (left <= 0) {
            LOG_WARNING("Socket %s timed out after %d ms. host:%s, port:%u, type:%s", what, timeoutMillis, host.c_str(),
                        static_cast<unsigned>(port), typeName());
            return false;
        }
        pollfd ready {socket, events, 0};
        int result = ::poll(&ready, 1, static_cast<int>(left));
        // Errors and hang-ups also count as ready; the caller's next call on the socket then
        // learns what happened.
        if (result > 0) {
            return true;
        }
        if (result < 0 && errno != EINTR) {
            LOG_WARNING("Socket %s failed: %s. host:%s, port:%u, type:%s", what, std::strerror(errno), host.c_str(),
                        static_cast<unsigned>(port), typeName());
            return false;
        }
    }
}

// Must directly follow the failed call, because it reads errno, which another call in between
// could overwrite.
bool Socket::retryAfterFailure(short events, int64_t deadlineMillis, const char* what) {
    if (errno == EINTR) {
        return true;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return waitFor(events, deadlineMillis, what);
    }
    LOG_WARNING("Socket %s failed: %s. host:%s, port:%u, type:%s", what, std::strerror(errno), host.c_str(),
                static_cast<unsigned>(port), typeName());
    return false;
}

// The old connection is closed before the type and host are checked, so a failure at any later
// step leaves the socket unconnected.
bool Socket::establishConnection() {
    if (!init()) {
        return false;
    }
    if (socket >= 0) {
        // A new connection replaces the old one, which is closed rather than abandoned.
        closeConnection();
    }
    std::string portText = std::to_string(port);
    int kind = 0;
    switch (type) {
    case SocketType::TCP:
        kind = SOCK_STREAM;
        break;
    case SocketType::UDP:
        kind = SOCK_DGRAM;
        break;
    default:
        LOG_ERROR("Socket type not recognized! host:%s, port:%s", host.c_str(), portText.c_str());
        return false;
    }
    // The family stays zero (unspecified), which admits both IPv4 and IPv6 addresses.
    addrinfo hints {};
    hints.ai_socktype = kind;
    addrinfo* addresses = nullptr;
    int resolved = ::getaddrinfo(host.c_str(), portText.c_str(), &hints, &addresses);
    if (resolved != 0) {
        LOG_WARNING("Could not establish socket connection! host:%s, port:%s, type:%s, error:%d", host.c_str(),
                    portText.c_str(), typeName(), resolved);
        return false;
    }

    // One deadline covers all the addresses: a later one gets only the time that earlier ones
    // left.
    int64_t deadline = nowMillis() + timeoutMillis;
    int connectResult = -1;
    for (addrinfo* address = addresses; address != nullptr && socket < 0; address = address->ai_next) {
        socket = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
        if (socket < 0) {
            continue;
        }
        connectResult = ::connect(socket, address->ai_addr, address->ai_addrlen);
        // EINPROGRESS means the connection is still being made. Becoming writable only says that
        // the attempt ended; SO_ERROR says how, with 0 for success. For UDP, connect() merely
        // fixes the peer's address, so success does not show that anyone listens there.
        if (connectResult != 0 && errno == EINPROGRESS && waitFor(POLLOUT, deadline, "connect")) {
            int error = 0;
            socklen_t size = sizeof(error);
            if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
                connectResult = 0;
            }
        }
        // Going back to -1 is also what lets the loop try the next address, since it stops at the
        // first open socket.
        if (connectResult != 0) {
            ::close(socket);
            socket = -1;
        }
    }
    ::freeaddrinfo(addresses);

    if (socket >= 0) {
        LOG_INFO("Established socket connection. host:%s, port:%s, type:%s, socket:%d, connect:%d", host.c_str(),
                 portText.c_str(), typeName(), socket, connectResult);
        return true;
    }
    LOG_WARNING("Could not establish socket connection! host:%s, port:%s, type:%s, connect:%d", host.c_str(),
                portText.c_str(), typeName(), connectResult);
    return false;
}

bool Socket::closeConnection() {
    if (socket < 0) {
        return false;
    }
    ::shutdown(socket, SHUT_RDWR);
    bool closed = ::close(socket) == 0;
    // Forgotten even when close() reports an error: Linux has released the number by then, and
    // closing it again could hit a descriptor opened since.
    socket = -1;
    return closed;
}

bool Socket::sendData(const void* data, size_t length, int flags) {
    if (socket < 0) {
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    size_t sent = 0;
    int64_t deadline = nowMillis() + timeoutMillis;
    // The body runs at least once, so a UDP datagram of zero bytes is still sent. TCP may accept
    // only part of the buffer: if 600 of 1000 bytes go out, the next round offers the remaining
    // 400 from offset 600.
    do {
        ssize_t result = ::send(socket, bytes + sent, length - sent, flags | SEND_FLAGS);
        if (result < 0) {
            if (retryAfterFailure(POLLOUT, deadline, "send")) {
                continue;
            }
            return false;
        }
        sent += static_cast<size_t>(result);
        // A datagram goes out whole or not at all.
    } while (sent < length && type == SocketType::TCP);
    return sent == length;
}

bool Socket::receiveData(void* buffer, size_t length, int flags) {
    if (socket < 0) {
        return false;
    }
    char* bytes = static_cast<char*>(buffer);
    int64_t deadline = nowMillis() + timeoutMillis;
    if (type == SocketType::UDP) {
        for (;;) {
            // MSG_TRUNC makes the call return the datagram's real length, so a longer one is seen.
            ssize_t result = ::recv(socket, bytes, length, flags | MSG_TRUNC);
            // With a length of 8, a datagram of 12 bytes returns 12 and one of 5 returns 5; both
            // are refused.
            if (result >= 0) {
                return static_cast<size_t>(result) == length;
            }
            if (retryAfterFailure(POLLIN, deadline, "receive")) {
                continue;
            }
            return false;
        }
    }
    size_t received = 0;
    while (received < length) {
        ssize_t result = ::recv(socket, bytes + received, length - received, flags);
        if (result > 0) {
            received += static_cast<size_t>(result);
            continue;
        }
        // At least one byte was asked for here, so zero can only mean that the peer ended its side
        // of the stream.
        if (result == 0) {
            LOG_WARNING("Socket connection closed by the peer after %zu of %zu bytes. host:%s, port:%u, type:%s",
                        received, length, host.c_str(), static_cast<unsigned>(port), typeName());
            return false;
        }
        if (retryAfterFailure(POLLIN, deadline, "receive")) {
            continue;
        }
        return false;
    }
    return true;
}
