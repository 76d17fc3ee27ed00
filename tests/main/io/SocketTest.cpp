/*
 * Runs a client Socket against scripted loopback peers, over TCP and UDP, and judges it by return
 * values, received bytes, log text and open descriptors. A test starts its peer first, because the
 * port is known only then, and gives the socket its port, and type and timeout where needed,
 * before connecting. Data goes out before it is awaited, since the peers that answer do so after
 * reading. Failures are expected as false plus a logged reason, and descriptors must be gone once
 * a socket leaves its scope.
 */
#include "io/Socket.h"
#include "support/LoopbackPeer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

using test::LoopbackPeer;

// Takes the size explicitly because the receive buffers have no terminating NUL.
std::string text(const char* bytes, size_t size) {
    return std::string(bytes, size);
}

TEST(SocketTest, StartsUnconnectedOnTheLoopbackHostPortZeroTcp) {
    Socket socket;
    EXPECT_EQ(socket.getHost(), "127.0.0.1");
    EXPECT_EQ(socket.getPort(), 0);
    EXPECT_EQ(socket.getType(), SocketType::TCP);
    EXPECT_FALSE(socket.isConnected());
    char byte = 0;
    // A real one-byte buffer is passed, so the missing connection is the reason for false and not
    // an empty request. Closing without a connection is false as well.
    EXPECT_FALSE(socket.sendData(&byte, 1, 0));
    EXPECT_FALSE(socket.receiveData(&byte, 1, 0));
    EXPECT_FALSE(socket.closeConnection());
}

// What the client gets back from a TCP peer, for a 16-byte receive after sending "0123456789abcdef".
struct TcpCase {
    // received is the expected return value, while bytes is what must stand at the start of the
    // buffer even when the receive fails. logged has to occur in the output of the receive call.
    const char* name;
    LoopbackPeer::Handler peer;
    bool received;
    std::string bytes;
    const char* logged;
};

TEST(SocketTest, TcpReceivesGatherTheWholeLengthAndAnythingLessIsFalse) {
    const std::string message = "0123456789abcdef";
    const TcpCase cases[] = {
        {"echo", LoopbackPeer::echo, true, message, ""},
        {"two segments",
         [](int fd) {
             // Reads the whole message first, then answers with 10 bytes and, 100 ms later, the
             // other 6. A client that took the first arrival for the full answer would stop at 10.
             std::string got = LoopbackPeer::readBytes(fd, 16);
             LoopbackPeer::sendBytes(fd, got.substr(0, 10));
             std::this_thread::sleep_for(std::chrono::milliseconds(100));
             LoopbackPeer::sendBytes(fd, got.substr(10));
         },
         true, message, ""},
        {"ten bytes then close",
         [](int fd) { LoopbackPeer::sendBytes(fd, LoopbackPeer::readBytes(fd, 16).substr(0, 10)); }, false,
         "0123456789", "closed by the peer after 10 of 16 bytes"},
        {"silent", [](int fd) { LoopbackPeer::readBytes(fd, 1000); }, false, "", "Socket receive timed out after 200 ms"},
    };
    for (const TcpCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer peer(false, c.peer);
        Socket socket;
        socket.setPort(peer.port());
        // 200 ms is long enough for the 100 ms gap between the two segments and still ends the
        // wait on the silent peer, which holds the connection open waiting for 1000 bytes while 16
        // were sent.
        socket.setTimeoutMillis(200);
        ASSERT_TRUE(socket.establishConnection());
        ASSERT_TRUE(socket.sendData(message.data(), message.size(), 0));
        char buffer[16] = {};
        bool received = false;
        // Just the receive is captured, so the log text cannot come from connecting or sending.
        std::string log = test::captureOutput([&]() { received = socket.receiveData(buffer, sizeof(buffer), 0); });
        EXPECT_EQ(received, c.received);
        // Compares as many bytes as the case expects: after the early close, the ten that arrived
        // are in the buffer although the call returned false.
        EXPECT_EQ(text(buffer, c.bytes.size()), c.bytes);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_TRUE(socket.closeConnection());
    }
}

// A datagram arrives whole or cut, so there is no gathering as with TCP: 5 bytes for a buffer of
// 16 is a failure at once, and so is a datagram that does not fit.
TEST(SocketTest, UdpReceiveIsTrueOnlyForADatagramOfExactlyTheBufferSize) {
    const struct {
        const char* reply;
        bool received;
    } cases[] = {{"", true}, {"short", false}, {"a datagram longer than sixteen", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        std::string reply = c.reply;
        // The handler captures its own copy of the reply, so it does not depend on the loop's
        // variables.
        LoopbackPeer peer(true, [reply](int fd) { LoopbackPeer::echoDatagram(fd, reply); });
        Socket socket;
        socket.setType(SocketType::UDP);
        socket.setPort(peer.port());
        socket.setTimeoutMillis(2000);
        ASSERT_TRUE(socket.establishConnection());
        const std::string message = "0123456789abcdef";
        ASSERT_TRUE(socket.sendData(message.data(), message.size(), 0));
        char buffer[16] = {};
        EXPECT_EQ(socket.receiveData(buffer, sizeof(buffer), 0), c.received);
        // An empty reply stands for the sent message coming back. The 30-character one is cut to
        // its first 16, "a datagram longe", which must be in the buffer even though the result is
        // false.
        std::string expected = reply.empty() ? message : reply.substr(0, 16);
        EXPECT_EQ(text(buffer, std::min<size_t>(expected.size(), 16)), expected);
    }
}

TEST(SocketTest, FailedConnectionsSayWhyAndLeaveNoDescriptorOpen) {
    int before = test::openDescriptorCount();
    {
        Socket unknownHost;
        // The .invalid top-level domain is reserved and never resolves, so this fails at the name
        // lookup, before any connect; the second case below fails in connect itself.
        unknownHost.setHost("no-such-host.invalid");
        unknownHost.setPort(80);
        std::string log = test::captureOutput([&]() { EXPECT_FALSE(unknownHost.establishConnection()); });
        EXPECT_NE(log.find("Could not establish socket connection! host:no-such-host.invalid, port:80, type:TCP, error:"),
                  std::string::npos)
            << log;

        // A port nobody listens on: take a free one from a peer that is then gone.
        uint16_t freePort = 0;
        {
            LoopbackPeer gone(false, LoopbackPeer::echo);
            freePort = gone.port();
        }
        Socket refused;
        refused.setPort(freePort);
        log = test::captureOutput([&]() { EXPECT_FALSE(refused.establishConnection()); });
        EXPECT_NE(log.find("Could not establish socket connection! host:127.0.0.1, port:" + std::to_string(freePort) +
                           ", type:TCP, connect:"),
                  std::string::npos)
            << log;
        EXPECT_FALSE(refused.isConnected());
    }
    // Counted after both sockets have left their scope, so neither the failed attempts nor the
    // destructors may leave a descriptor behind.
    EXPECT_EQ(test::openDescriptorCount(), before);
}

TEST(SocketTest, ReconnectingAndDestroyingCloseTheOldDescriptor) {
    LoopbackPeer peer(false, LoopbackPeer::echo);
    int countBefore = Socket::getConstructedSockets();
    {
        Socket socket;
        socket.setPort(peer.port());
        ASSERT_TRUE(socket.establishConnection());
        EXPECT_EQ(test::openClientSockets(peer.port()), 1);
        // Connects again without closing: each new connection has to replace the old one, so the
        // peer's port still has one client socket after three connects.
        ASSERT_TRUE(socket.establishConnection());
        ASSERT_TRUE(socket.establishConnection());
        EXPECT_EQ(test::openClientSockets(peer.port()), 1);
        // The counter follows connected sockets and not objects: three connects on one object add
        // 1, and an object that never connects adds nothing.
        EXPECT_EQ(Socket::getConstructedSockets(), countBefore + 1);
        // Still a working connection after all that.
        char reply[3] = {};
        ASSERT_TRUE(socket.sendData("abc", 3, 0));
        ASSERT_TRUE(socket.receiveData(reply, 3, 0));
        EXPECT_EQ(text(reply, 3), "abc");
    }
    EXPECT_EQ(test::openClientSockets(peer.port()), 0);
    EXPECT_EQ(Socket::getConstructedSockets(), countBefore);

    Socket neverConnected;
    EXPECT_EQ(Socket::getConstructedSockets(), countBefore);
}

TEST(SocketTest, SendingToAPeerThatWentAwayIsFalseNotASignal) {
    Socket socket;
    {
        // The handler returns at once, and the 150 ms wait gives it time to do so before the peer
        // itself is destroyed at the end of the block.
        LoopbackPeer peer(false, [](int) {});
        socket.setPort(peer.port());
        ASSERT_TRUE(socket.establishConnection());
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    // The first send may still be taken by the kernel; the ones after the reset must fail.
    std::string block(64 * 1024, 'x');
    bool anyFailed = false;
    test::captureOutput([&]() {
        // Up to 20 blocks of 64 KiB, 10 ms apart, ending at the first failure. The pauses give the
        // reset time to arrive. An unhandled SIGPIPE would end the whole test program before the
        // check below.
        for (int i = 0; i < 20 && !anyFailed; i++) {
            anyFailed = !socket.sendData(block.data(), block.size(), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    EXPECT_TRUE(anyFailed);
}

}  // namespace
