/*
 * Renders dates by translating the pattern into strftime codes once, in the constructor, and
 * filling them in on each format() call. SSS has no such code, so it passes through unchanged and
 * is replaced in the finished text.
 */
#include "base/TimeFormatter.h"

#include <cstdio>
#include <ctime>
#include <iomanip>
#include <sstream>

namespace {

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    size_t position = 0;
    while ((position = text.find(from, position)) != std::string::npos) {
        text.replace(position, from.size(), to);
        // Continuing after the inserted text keeps a replacement from being matched again.
        position += to.size();
    }
}

}  // namespace

TimeFormatter::TimeFormatter(std::string pattern_, Kind kind_) : format_(pattern_), pattern(std::move(pattern_)), kind(kind_) {
    // The longer code must go first: replacing yy before yyyy would turn a four-digit year into
    // "%y%y".
    replaceAll(format_, "yyyy", "%Y");
    replaceAll(format_, "yy", "%y");
    replaceAll(format_, "MM", "%m");
    replaceAll(format_, "dd", "%d");
    replaceAll(format_, "HH", "%H");
    replaceAll(format_, "mm", "%M");
    replaceAll(format_, "ss", "%S");
}

std::string TimeFormatter::format(const Date& date) const {
    uint64_t milliseconds = date.getTime();
    std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
    std::tm calendar{};
    bool converted = kind == Kind::DURATION ? gmtime_r(&seconds, &calendar) != nullptr
                                            : localtime_r(&seconds, &calendar) != nullptr;
    if (!converted) {
        return "";
    }

    std::ostringstream out;
    out << std::put_time(&calendar, format_.c_str());
    std::string result = out.str();

    char millis[8];
    // For 61005 ms, the calendar gets 61 seconds and this gives "005", so a duration in mm:ss.SSS
    // reads 01:01.005.
    snprintf(millis, sizeof(millis), "%03u", static_cast<unsigned>(milliseconds % 1000));
    replaceAll(result, "SSS", millis);
    return result;
}
