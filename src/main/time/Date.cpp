/*
 * Holds milliseconds, taken from the system clock unless given.
 */
#include "time/Date.h"

#include "time/SystemTime.h"

Date::Date() : time(SystemTime::getTimeInMillis()) {}

Date::Date(uint64_t milliseconds) : time(milliseconds) {}
