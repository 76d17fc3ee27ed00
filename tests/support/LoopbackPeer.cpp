/*
 * Runs a small server socket on loopback, with helpers for its handlers and counters for
 * descriptors left open. The constructor binds, learns the port and then starts the thread;
 * serve() waits in short polls and calls the handler on that thread, one connection or datagram at
 * a time. The destructor sets the stop flag, joins and then closes the listening socket, so a
 * handler still at work delays it.
 */
#include "support/LoopbackPeer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace test {

namespace {

constexpr int WAIT_MS = 50;
constexpr int READ_LIMIT_MS = 5000;

// poll() also reports a hang-up or an error as ready, so the caller's next recv() finds it. A
// time-out and a failed poll both give false.
bool readable(int fd, int timeoutMs) {
    pollfd ready {fd, POLLIN, 0};
    return ::poll(&ready, 1, timeoutMs) > 0;
}

}  // namespace

LoopbackPeer::LoopbackPeer(bool udp_, Handler handler_) : udp(udp_), handler(std::move(handler_)) {
    listening = ::socket(AF_INET, udp ? SOCK_DGRAM : SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    if (!udp) {
        ::listen(listening, 4);
    }
    socklen_t size = sizeof(address);
    ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size);
    boundPort = ntohs(address.sin_port);
    // Started last, because serve() uses the members set above. A client may already connect
    // before the thread runs: the listening socket queues it.
    thread = std::thread([this]() { serve(); });
}

LoopbackPeer::~LoopbackPeer() {
    stopping = true;
    thread.join();
    ::close(listening);
}

void LoopbackPeer::serve() {
    while (!stopping) {
        if (!readable(listening, WAIT_MS)) {
            continue;
        }
        if (udp) {
            // The handler has to receive the datagram, or the socket stays readable and the
            // handler is called again at once.
            handler(listening);
            continue;
        }
        int connection = ::accept(listening, nullptr, nullptr);
        if (connection >= 0) {
            handler(connection);
            ::close(connection);
        }
    }
}

std::string LoopbackPeer::readBytes(int fd, size_t count) {
    std::string bytes;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(READ_LIMIT_MS);
    while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
        if (!readable(fd, WAIT_MS)) {
            continue;
        }
        char chunk[256];
        // Asks for no more than is still missing, so bytes after `count` stay in the socket for
        // the next read.
        ssize_t got = ::recv(fd, chunk, std::min(sizeof(chunk), count - bytes.size()), 0);
        if (got <= 0) {
            break;
        }
        bytes.append(chunk, static_cast<size_t>(got));
    }
    return bytes;
}

void LoopbackPeer::sendBytes(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising
        // SIGPIPE, which would end the test process.
        ssize_t result = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (result <= 0) {
            return;
        }
        sent += static_cast<size_t>(result);
    }
}

// The limit covers the whole exchange, not each chunk, and the stop flag is not read here: a
// client left open holds up the peer's destructor until the limit passes.
void LoopbackPeer::echo(int fd) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(READ_LIMIT_MS);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!readable(fd, WAIT_MS)) {
            continue;
        }
        char chunk[256];
        ssize_t got = ::recv(fd, chunk, sizeof(chunk), 0);
        if (got <= 0) {
            return;
        }
        sendBytes(fd, std::string(chunk, static_cast<size_t>(got)));
    }
}

void LoopbackPeer::echoDatagram(int fd, const std::string& reply) {
    char datagram[2048];
    sockaddr_storage from {};
    socklen_t fromSize = sizeof(from);
    ssize_t got = ::recvfrom(fd, datagram, sizeof(datagram), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (got < 0) {
        return;
    }
    std::string answer = reply.empty() ? std::string(datagram, static_cast<size_t>(got)) : reply;
    ::sendto(fd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), fromSize);
}

namespace {

// Calls `visit` with each open descriptor of this process.
template <class Visit>
void forEachDescriptor(Visit visit) {
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        while (dirent* entry = ::readdir(folder)) {
            int fd = std::atoi(entry->d_name);
            // Leaves out "." and "..", and the descriptor that opendir() itself opened, which
            // would add one to the count.
            if (entry->d_name[0] != '.' && fd != ::dirfd(folder)) {
                visit(fd);
            }
        }
        ::closedir(folder);
    }
}

}  // namespace

int openDescriptorCount() {
    int count = 0;
    forEachDescriptor([&count](int) { count++; });
    return count;
}

int openClientSockets(uint16_t peerPort) {
    int count = 0;
    forEachDescriptor([&count, peerPort](int fd) {
        sockaddr_in remote {};
        socklen_t size = sizeof(remote);
        // Plain files and unconnected sockets fail getpeername(). The peer's accepted sockets have
        // the client's port as their remote one, so they do not match.
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &size) == 0 && remote.sin_family == AF_INET &&
            ntohs(remote.sin_port) == peerPort) {
            count++;
        }
    });
    return count;
}

}  // namespace test
