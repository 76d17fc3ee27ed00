// How long connecting to the GNU Rocket editor holds up a frame, in the cases a demo maker
// meets: no editor running (refused), a server that accepts but never greets (the greeting is
// then waited for over later frames), an address nobody answers, and serving an idle open
// connection once a frame. Prints the median and worst of a number of attempts.

#include "sync/SyncRocket.h"
#include "sync/rocket/SyncDevice.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void report(const char* what, std::vector<double> microseconds) {
    std::sort(microseconds.begin(), microseconds.end());
    std::printf("%-44s median %8.1f us   worst %8.1f us   (%zu runs)\n", what, microseconds[microseconds.size() / 2],
                microseconds.back(), microseconds.size());
}

std::vector<double> measure(int runs, const std::function<void()>& action) {
    std::vector<double> times;
    for (int i = 0; i < runs; i++) {
        auto start = Clock::now();
        action();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return times;
}

// A listening socket on 127.0.0.1 that never accepts: the kernel completes connections for it.
int silentListener(uint16_t& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(fd, 128);
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

int main() {
    std::printf("connect bound: %d ms\n", SyncRocket::CONNECT_BOUND_MS);
    SyncDevice device("/tmp/sync_connect_bench");
    std::string error;

    uint16_t closedPort = 0;
    ::close(silentListener(closedPort));
    report("refused (no editor on 127.0.0.1)",
           measure(50, [&] { device.connect("127.0.0.1", closedPort, SyncRocket::CONNECT_BOUND_MS, error); }));
    report("refused (no editor on localhost, resolved)",
           measure(50, [&] { device.connect("localhost", closedPort, SyncRocket::CONNECT_BOUND_MS, error); }));

    uint16_t silentPort = 0;
    int silent = silentListener(silentPort);
    report("accepted, greeting never comes",
           measure(50, [&] { device.connect("127.0.0.1", silentPort, SyncRocket::CONNECT_BOUND_MS, error); }));
    SyncDevice::Callbacks callbacks{nullptr, nullptr, nullptr};
    report("one frame's update while the greeting is due",
           measure(1000, [&] { device.update(0, callbacks, nullptr, error); }));
    ::close(silent);
    device.disconnect();

    report("unanswered address (192.0.2.1, documentation net)",
           measure(10, [&] { device.connect("192.0.2.1", 1338, SyncRocket::CONNECT_BOUND_MS, error); }));
    std::printf("last error: %s\n", error.c_str());
    return 0;
}
