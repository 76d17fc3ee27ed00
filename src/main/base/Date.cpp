/*
 * Holds the given milliseconds, or the current wall-clock time by default.
 */
#include "base/Date.h"

#include "base/SystemTime.h"

Date::Date() : time(SystemTime::getTimeInMillis()) {}

Date::Date(uint64_t milliseconds) : time(milliseconds) {}
