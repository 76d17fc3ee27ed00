/*
 * Plays the editor's side of the sync protocol over one listening socket and at most one client
 * socket. A test lets the player connect, calls accept and then greet, or greetWhile for both, and
 * after that reads the client's commands and sends its own. Commands are one byte for the kind
 * followed by fixed big-endian fields, except that a track name carries its length. A descriptor
 * of -1 means closed; the reading and sending methods check for it, so they fail or do nothing
 * without a client.
 */
#include "support/FakeRocketEditor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace test {

namespace {

// poll also reports a closed or broken connection, so true means that the next call will not
// block, not that data is there; read finds out through recv.
bool waitReadable(int fd, int timeoutMs) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, timeoutMs) > 0;
}

}  // namespace

FakeRocketEditor::FakeRocketEditor() {
    // SOCK_CLOEXEC keeps the sockets out of programs the test starts; a child holding a copy would
    // keep the connection open after closeClient.
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int reuse = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back below.
    address.sin_port = 0;
    ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(listenFd, 4);
    socklen_t length = sizeof(address);
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    listenPort = ntohs(address.sin_port);
}

FakeRocketEditor::~FakeRocketEditor() {
    closeClient();
    stopListening();
}

bool FakeRocketEditor::accept(int timeoutMs) {
    // The old client is dropped even if no new one comes, so later reads cannot reach a stale
    // connection.
    closeClient();
    if (listenFd < 0 || !waitReadable(listenFd, timeoutMs)) {
        return false;
    }
    clientFd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    return clientFd >= 0;
}

bool FakeRocketEditor::greetWhile(const std::function<void()>& meanwhile) {
    bool greeted = false;
    // `meanwhile` stays on the calling thread. `greeted` needs no lock because it is read only
    // after the join.
    std::thread greeter([this, &greeted] { greeted = accept() && greet(); });
    meanwhile();
    greeter.join();
    return greeted;
}

bool FakeRocketEditor::greet(const std::string& answer) {
    std::string greeting;
    // 19 is the length of "hello, synctracker!"; the greeting has no terminator to look for.
    if (!read(19, greeting) || greeting != "hello, synctracker!") {
        return false;
    }
    send(answer);
    return true;
}

bool FakeRocketEditor::read(size_t count, std::string& bytes, int timeoutMs) {
    bytes.clear();
    // TCP may deliver a command in pieces, so this collects until `count` is reached. The timeout
    // starts anew for each piece, and recv never asks for more than is still wanted, which leaves
    // the next command in the socket.
    while (bytes.size() < count) {
        if (clientFd < 0 || !waitReadable(clientFd, timeoutMs)) {
            return false;
        }
        char buffer[4096];
        ssize_t got = ::recv(clientFd, buffer, std::min(sizeof(buffer), count - bytes.size()), 0);
        if (got <= 0) {
            return false;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

std::string FakeRocketEditor::readTrackRequest() {
    std::string header;
    if (!read(5, header) || header[0] != 2) {
        return "<bad>" + header;
    }
    // The bytes 0, 0, 1, 2 give 258. Going through unsigned char matters where char is signed: a
    // byte of 0x80 or more would otherwise fill the upper bits with ones.
    uint32_t length = (static_cast<uint32_t>(static_cast<unsigned char>(header[1])) << 24) |
                      (static_cast<uint32_t>(static_cast<unsigned char>(header[2])) << 16) |
                      (static_cast<uint32_t>(static_cast<unsigned char>(header[3])) << 8) |
                      static_cast<uint32_t>(static_cast<unsigned char>(header[4]));
    std::string name;
    // The limit rejects a garbage length at once instead of waiting for bytes that will not come.
    if (length > 4096 || !read(length, name)) {
        return "<bad>" + header;
    }
    return name;
}

// The result is 64 bits wide so that -1 stays apart from every 32-bit row.
int64_t FakeRocketEditor::readRow() {
    std::string bytes;
    if (!read(5, bytes) || bytes[0] != 3) {
        return -1;
    }
    uint32_t row = (static_cast<uint32_t>(static_cast<unsigned char>(bytes[1])) << 24) |
                   (static_cast<uint32_t>(static_cast<unsigned char>(bytes[2])) << 16) |
                   (static_cast<uint32_t>(static_cast<unsigned char>(bytes[3])) << 8) |
                   static_cast<uint32_t>(static_cast<unsigned char>(bytes[4]));
    return row;
}

bool FakeRocketEditor::hasInput(int timeoutMs) {
    return clientFd >= 0 && waitReadable(clientFd, timeoutMs);
}

void FakeRocketEditor::send(const std::string& bytes) {
    size_t total = 0;
    while (clientFd >= 0 && total < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; the default
        // SIGPIPE would end the whole test program.
        ssize_t sent = ::send(clientFd, bytes.data() + total, bytes.size() - total, MSG_NOSIGNAL);
        if (sent <= 0) {
            return;
        }
        total += static_cast<size_t>(sent);
    }
}

std::string FakeRocketEditor::u32(uint32_t value) {
    std::string bytes;
    bytes.push_back(static_cast<char>(value >> 24));
    bytes.push_back(static_cast<char>((value >> 16) & 0xff));
    bytes.push_back(static_cast<char>((value >> 8) & 0xff));
    bytes.push_back(static_cast<char>(value & 0xff));
    return bytes;
}

void FakeRocketEditor::sendSetKey(uint32_t track, uint32_t row, float value, uint8_t interpolation) {
    uint32_t bits = 0;
    // Sends the float's bit pattern, not its rounded value: 1.0f is 0x3f800000 and goes out as 3f
    // 80 00 00. The whole command is 1 + 4 + 4 + 4 + 1 = 14 bytes.
    std::memcpy(&bits, &value, sizeof(bits));
    send(std::string(1, '\0') + u32(track) + u32(row) + u32(bits) + std::string(1, static_cast<char>(interpolation)));
}

void FakeRocketEditor::sendDeleteKey(uint32_t track, uint32_t row) {
    send(std::string(1, '\1') + u32(track) + u32(row));
}

void FakeRocketEditor::sendSetRow(uint32_t row) {
    send(std::string(1, '\3') + u32(row));
}

void FakeRocketEditor::sendPause(bool pause) {
    send(std::string(1, '\4') + std::string(1, pause ? '\1' : '\0'));
}

void FakeRocketEditor::sendSave() {
    send(std::string(1, '\5'));
}

void FakeRocketEditor::closeClient() {
    if (clientFd >= 0) {
        ::close(clientFd);
        // Makes a second call harmless: the kernel may have given the old number to another file
        // by then.
        clientFd = -1;
    }
}

void FakeRocketEditor::stopListening() {
    if (listenFd >= 0) {
        ::close(listenFd);
        listenFd = -1;
    }
}

}  // namespace test
