#pragma once
// A point in time in milliseconds since the Unix epoch, or a duration counted from 0.

#include <cstdint>

class Date {
public:
    // Now, from the wall clock.
    Date();
    explicit Date(uint64_t milliseconds);

    void setTime(uint64_t milliseconds) { time = milliseconds; }
    uint64_t getTime() const { return time; }

private:
    uint64_t time;
};
