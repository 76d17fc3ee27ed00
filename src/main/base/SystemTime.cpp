/*
 * Reads the system clock, which can jump when it is adjusted, and blocks the calling thread for a
 * given time.
 */
#include "base/SystemTime.h"

#include <chrono>
#include <thread>

uint64_t SystemTime::getTimeInMillis() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

void SystemTime::sleepInMillis(uint64_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
