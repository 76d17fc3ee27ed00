#pragma once
// Renders a Date with a small pattern language: yyyy, yy, MM, dd, HH, mm, ss and SSS
// (milliseconds, three digits). Other characters are kept.

#include "base/Date.h"

#include <string>

class TimeFormatter {
public:
    // A wall-clock Date renders in local time; a duration (the demo time, counted from 0)
    // must not be shifted by the local time zone, so duration formatters render in UTC.
    enum class Kind { WALL_CLOCK, DURATION };

    explicit TimeFormatter(std::string pattern, Kind kind = Kind::WALL_CLOCK);

    std::string format(const Date& date) const;
    const std::string& getPattern() const { return pattern; }

private:
    std::string format_;
    std::string pattern;
    Kind kind;
};
