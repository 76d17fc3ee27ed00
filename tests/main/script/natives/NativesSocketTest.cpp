// The socket bindings driven from script against peers on 127.0.0.1.

#include "Settings.h"
#include "support/LoopbackPeer.h"
#include "support/ScriptTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::LoopbackPeer;

// Script code opens sockets by handle and exchanges bytes through buffers, while the C++ side
// judges it by joined return values, the captured log and the number of open client sockets. Each
// test starts its own loopback peer first, because the peer's port is pasted into the script text.
// Within the script a handle is created, given a port and, where needed, a type, then connected,
// used and deleted.
class NativesSocketTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the settings guard already exists when the log
    // level changes.
    NativesSocketTest() { Settings::logger.logLevel = 0; }
    test::SettingsGuard settings;
    test::ScriptRunner script;
};

TEST_F(NativesSocketTest, BuffersMakeTheRoundTripInPlaceOverTcpAndUdp) {
    LoopbackPeer tcp(false, LoopbackPeer::echo);
    LoopbackPeer udp(true, [](int fd) { LoopbackPeer::echoDatagram(fd); });
    // Type 2 is TCP, 1 is UDP; the port is taken modulo 65536.
    const struct {
        // With port 40000 the script passes 105536, which must wrap back to 40000 for the
        // connection to succeed.
        uint16_t port;
        int type;
        // One case passes typed arrays and the other bare ArrayBuffers, so both accepted forms are
        // covered.
        const char* buffers;
    } cases[] = {
        {tcp.port(), 2, "var out = new Uint8Array([1, 2, 3]); var back = new Uint8Array(3);"},
        {udp.port(), 1, "var out = new Uint8Array([1, 2, 3]).buffer; var back = new ArrayBuffer(3);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The function wrapper keeps each case's variables out of the global scope and makes the
        // return legal.
        std::string code = std::string("(function () {") + c.buffers +
                           "var s = socketNew();"
                           "socketSetPort(s, 65536 + " + std::to_string(c.port) + ");"
                           "socketSetType(s, " + std::to_string(c.type) + ");"
                           "var result = [socketEstablishConnection(s), socketSendData(s, out),"
                           "              socketReceiveData(s, back)];"
                           "var bytes = new Uint8Array(back);"
                           "result.push(bytes[0], bytes[1], bytes[2], socketCloseConnection(s));"
                           "socketDelete(s);"
                           "return result.join();"
                           "})()";
        // The receive buffer starts as zeros, so 1,2,3 shows that the echo was written into the
        // script's own buffer.
        EXPECT_EQ(script.value(code), "true,true,true,1,2,3,true");
    }
}

TEST_F(NativesSocketTest, APlainArrayIsRefusedNotSentAsNothing) {
    LoopbackPeer tcp(false, LoopbackPeer::echo);
    std::string result;
    std::string log = script.log("var s = socketNew(); socketSetPort(s, " + std::to_string(tcp.port()) +
                                     "); socketEstablishConnection(s);"
                                     "var r = [socketSendData(s, [1, 2, 3]), socketReceiveData(s, {length: 3}),"
                                     "         socketSendData(s, new Uint8Array(0))];"
                                     "socketDelete(s); r.join()",
                                 &result);
    // An empty typed array is still a buffer: sending its zero bytes succeeds, while the plain
    // array and the object with only a length are refused.
    EXPECT_EQ(result, "false,false,true");
    EXPECT_NE(log.find("socketSendData(): the data must be a buffer (an ArrayBuffer or a typed array such as "
                       "Uint8Array), not a plain array"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("socketReceiveData(): the data must be a buffer"), std::string::npos) << log;
}

TEST_F(NativesSocketTest, DeletingASocketClosesItsConnectionAndNullHandlesDoNothing) {
    LoopbackPeer tcp(false, LoopbackPeer::echo);
    EXPECT_EQ(script.value("var kept = socketNew(); socketSetPort(kept, " + std::to_string(tcp.port()) +
                           "); socketEstablishConnection(kept)"),
              "true");
    // Counting one socket first proves that the zero after the delete comes from closing a real
    // connection.
    EXPECT_EQ(test::openClientSockets(tcp.port()), 1);
    script.value("socketDelete(kept)");
    EXPECT_EQ(test::openClientSockets(tcp.port()), 0);

    std::string result;
    std::string log = script.log("[socketEstablishConnection(null), socketSendData(null, new Uint8Array(1)),"
                                 " socketCloseConnection(undefined)].join()",
                                 &result);
    EXPECT_EQ(result, "false,false,false");
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

}  // namespace
