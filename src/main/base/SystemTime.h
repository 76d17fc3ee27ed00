#pragma once
// The wall clock and sleeping.

#include <cstdint>

class SystemTime {
public:
    // Milliseconds since the Unix epoch.
    static uint64_t getTimeInMillis();
    static void sleepInMillis(uint64_t milliseconds);
};
