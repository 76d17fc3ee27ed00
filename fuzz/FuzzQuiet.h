#pragma once
// Fuzz targets run millions of inputs: the log would cost more than the code under test, and a
// FATAL entry would end the process as if it had crashed. Above FATAL nothing is logged.

#include "Logger.h"
#include "Settings.h"

inline void silenceLogger() {
    Settings::logger.logLevel = LOG_LEVEL_FATAL + 1;
}
