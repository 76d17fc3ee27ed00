/*
 * Moves bytes between a non-blocking socket and two buffers: `pending` holds what the socket has
 * not accepted yet, `received` what the owner has not consumed. open() connects, queues the client
 * greeting and polls until the answer is in or the bound has passed. From then on each poll()
 * flushes, receives and, while in GREETING, checks the answer. A failed poll closes the socket but
 * leaves `received` and `greeted` as they are, so the owner can still run the last commands.
 */
#include "sync/rocket/SyncEditorConnection.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll() takes a negative timeout as waiting forever.
int millisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on the socket until the deadline; false when the time ran out.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // The time left is computed again on each pass, so a signal interrupting the wait does not
        // extend it.
        pollfd entry{fd, events, 0};
        int ready = ::poll(&entry, 1, millisecondsLeft(deadline));
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

// A non-blocking connect that gives up at the deadline; the socket on success, else -1.
int connectBefore(const addrinfo* address, Clock::time_point deadline, std::string& error) {
    int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    if (::connect(fd, address->ai_addr, address->ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            error = std::strerror(errno);
            ::close(fd);
            return -1;
        }
        if (!waitFor(fd, POLLOUT, deadline)) {
            error = "no answer in time";
            ::close(fd);
            return -1;
        }
        // A socket also becomes ready when connecting failed, so readiness alone proves nothing;
        // SO_ERROR holds the actual outcome.
        int socketError = 0;
        socklen_t length = sizeof(socketError);
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &socketError, &length) != 0 || socketError != 0) {
            error = std::strerror(socketError != 0 ? socketError : errno);
            ::close(fd);
            return -1;
        }
    }
    // Commands are a few bytes each and the editor should see row changes at once.
    int noDelay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
    return fd;
}

}  // namespace

SyncEditorConnection::~SyncEditorConnection() {
    close();
}

bool SyncEditorConnection::open(const std::string& host, uint16_t port, int boundMilliseconds, std::string& error) {
    close();
    // Cleared here and not in close(), which has to keep the last bytes readable after a break.
    received.clear();
    greeted = false;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(boundMilliseconds);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    int resolved = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses);
    if (resolved != 0) {
        error = std::string("cannot resolve host: ") + ::gai_strerror(resolved);
        return false;
    }
    error = "no address";
    // All addresses share one deadline: if the first uses up a bound of 5 ms, the next gets a wait
    // of 0. When none connects, `error` describes the last attempt.
    for (const addrinfo* address = addresses; address != nullptr && socketFd < 0; address = address->ai_next) {
        socketFd = connectBefore(address, deadline, error);
    }
    ::freeaddrinfo(addresses);
    if (socketFd < 0) {
        return false;
    }

    state = State::GREETING;
    greetingDeadline = Clock::now() + std::chrono::milliseconds(GREETING_TIMEOUT_MS);
    send(CLIENT_GREETING);
    bool peerClosed = false;
    // Polls at least once, even with no time left. Running out of time here is no failure: the
    // state stays GREETING and later polls go on until greetingDeadline.
    do {
        if (!poll(error, peerClosed)) {
            return false;
        }
    } while (state == State::GREETING && waitFor(socketFd, POLLIN, deadline));
    return true;
}

void SyncEditorConnection::close() {
    if (socketFd >= 0) {
        ::close(socketFd);
        socketFd = -1;
    }
    state = State::CLOSED;
    // Unsent bytes are dropped, so they cannot reach the next editor ahead of the greeting.
    pending.clear();
}

void SyncEditorConnection::send(const std::string& bytes) {
    pending += bytes;
    // A failure here shows again, and is reported, at the next poll.
    if (state != State::CLOSED) {
        std::string ignored;
        flush(ignored);
    }
}

bool SyncEditorConnection::poll(std::string& error, bool& peerClosed) {
    peerClosed = false;
    if (state == State::CLOSED) {
        error = "not connected";
        return false;
    }
    bool ok = flush(error) && receive(error, peerClosed);
    // An editor may greet and send commands and hang up before the next poll: the greeting in
    // the received bytes still counts, so those commands can be run.
    if (state == State::GREETING) {
        std::string greetingError;
        // When the connection itself broke, its error is kept over the greeting's. A complete
        // greeting sets `greeted` even then, though the state ends as CLOSED below.
        if (!checkGreeting(greetingError) && ok) {
            error = greetingError;
            ok = false;
        }
    }
    if (!ok) {
        close();
    }
    return ok;
}

bool SyncEditorConnection::flush(std::string& error) {
    while (!pending.empty()) {
        // The socket may take only part of the bytes; the loop offers the rest again. MSG_NOSIGNAL
        // turns a vanished peer into an error return instead of a SIGPIPE that could end the
        // process.
        ssize_t sent = ::send(socketFd, pending.data(), pending.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                break;
            }
            error = std::string("send failed: ") + std::strerror(errno);
            return false;
        }
        pending.erase(0, static_cast<size_t>(sent));
    }
    // Reached with bytes left only when the socket is full. A backlog of exactly the limit is
    // still accepted.
    if (pending.size() > MAX_PENDING_OUTPUT) {
        error = "the editor does not read what is sent";
        return false;
    }
    return true;
}

bool SyncEditorConnection::receive(std::string& error, bool& peerClosed) {
    char buffer[65536];
    size_t total = 0;
    // The limit keeps an editor that sends without pause from holding up the frame; what is left
    // stays in the socket for the next poll.
    while (total < MAX_RECEIVE_PER_POLL) {
        ssize_t got = ::recv(socketFd, buffer, sizeof(buffer), 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return true;
            }
            error = std::string("receive failed: ") + std::strerror(errno);
            return false;
        }
        // Zero bytes mean the peer has finished sending. Data taken in by earlier passes of this
        // loop is already in `received`.
        if (got == 0) {
            peerClosed = true;
            error = "connection closed by the editor";
            return false;
        }
        received.append(buffer, static_cast<size_t>(got));
        total += static_cast<size_t>(got);
    }
    return true;
}

bool SyncEditorConnection::checkGreeting(std::string& error) {
    const size_t length = std::strlen(SERVER_GREETING);
    // Compares only as much as has arrived: "hello, de" matches 9 of 12 bytes and keeps waiting,
    // while a wrong byte fails at once without waiting for the timeout.
    size_t compared = std::min(length, received.size());
    if (received.compare(0, compared, SERVER_GREETING, compared) != 0) {
        error = "the server did not answer with the GNU Rocket greeting";
        return false;
    }
    if (compared == length) {
        // Only the greeting is removed; commands that came in the same read stay for the inbox.
        received.erase(0, length);
        state = State::OPEN;
        greeted = true;
        return true;
    }
    if (Clock::now() >= greetingDeadline) {
        error = "the server did not send the GNU Rocket greeting in time";
        return false;
    }
    // True here means nothing is wrong yet; the state is still GREETING.
    return true;
}
