/*
 * Takes each log call through a fixed series of steps: level filter, formatting, the script place
 * for warnings and worse, then either the installed sink or the printed entry. The hooks and the
 * memory of the last message are shared between threads and guarded by one mutex, which is not
 * recursive. Installed functions are therefore copied under the lock and called after it is
 * released, except the clock, which runs with the lock held and so must not log. The title and
 * place functions are used only on the thread that installed them.
 */
#include "Logger.h"

#include "base/Date.h"
#include "base/TimeFormatter.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <vector>

LoggerSettings loggerSettings;

namespace {

const char* const LEVEL_NAMES[] = {"TRACE", "DEBUG", "INFO", "WARNING", "ERROR", "FATAL"};

// Built on first use, so the mutex exists whichever code locks it first.
std::mutex& loggerMutex() {
    static std::mutex mutex;
    return mutex;
}

const char* printState = "N/A";
LoggerClock loggerClock;
// The clock belongs to the thread that installed it (the demo timer is the main thread's):
// entries from other threads are stamped with the time it read last.
std::thread::id loggerClockThread;
uint64_t lastClockTime = 0;
const char* const uninitializedTime = "00:00.000";
// Holds the message with its script place appended, so the same text raised from two script lines
// does not count as a repeat.
std::string previousLogOutput;
uint64_t previousLogOutputTime = 0;
LoggerTitleFunction loggerTitle;
std::thread::id loggerTitleThread;
bool loggerTitleTaken = false;

TimeFormatter& demoTimerFormat() {
    static TimeFormatter formatter("mm:ss.SSS");
    return formatter;
}

LoggerPlaceFunction loggerPlace;
std::thread::id loggerPlaceThread;
LoggerSink loggerSink;

LoggerMessageBoxFunction& messageBoxFunction() {
    static LoggerMessageBoxFunction function;
    return function;
}

// A level outside the table is labelled TRACE instead of indexing past the array; the filter and
// the exit check still compare its real number.
const char* levelName(int level) {
    if (level < LOG_LEVEL_TRACE || level > LOG_LEVEL_FATAL) {
        return LEVEL_NAMES[0];
    }
    return LEVEL_NAMES[level];
}

// printf into a growing buffer; false on a formatting error.
bool formatMessage(std::vector<char>& buffer, const char* format, va_list args) {
    buffer.resize(1024);
    for (;;) {
        // vsnprintf uses up the list it is given, so each pass formats from a fresh copy.
        va_list copy;
        va_copy(copy, args);
        int needed = vsnprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (needed < 0) {
            return false;
        }
        // The count leaves out the terminating zero, so equality means the text was cut. A message
        // of 1500 characters fails here at size 1024, the buffer grows to 1501 and the second pass
        // fits.
        if (static_cast<size_t>(needed) < buffer.size()) {
            return true;
        }
        try {
            buffer.resize(static_cast<size_t>(needed) + 1);
        } catch (const std::bad_alloc&) {
            // Written directly, because logging this failure would need the same kind of buffer
            // again.
            fprintf(stderr, "Could not allocate memory for logging...\n");
            std::_Exit(1);
        }
    }
}

// Warnings and worse also go to standard error, so someone who started the engine from a
// terminal sees them there while the log goes to its file. Not when both streams lead to the
// same place (the entry would be there twice).
void copyToStandardError(int level, const std::string& message) {
    struct stat out {};
    struct stat error {};
    // Device and inode together identify a file, so this also catches two descriptors opened or
    // redirected separately to the same one.
    if (fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &error) == 0 && out.st_dev == error.st_dev &&
        out.st_ino == error.st_ino) {
        return;
    }
    // One line each: a long dump (a definition's JSON) stays in the log.
    size_t lineEnd = message.find('\n');
    if (lineEnd == std::string::npos) {
        fprintf(stderr, "%s: %s\n", levelName(level), message.c_str());
        return;
    }
    // Counting starts at the first line break itself: "a\nb\nc" prints "a" and reports 2 more
    // lines.
    size_t moreLines = static_cast<size_t>(std::count(message.begin() + static_cast<std::ptrdiff_t>(lineEnd), message.end(), '\n'));
    fprintf(stderr, "%s: %.*s [%zu more line(s) in the log]\n", levelName(level), static_cast<int>(lineEnd), message.c_str(),
            moreLines);
}

}  // namespace

// The result points into the given path, or to an empty literal for null, so it lives only as long
// as that path. A forward slash wins over a backslash: "x/y\z.cpp" gives "y\z.cpp".
const char* stripFilePath(const char* path) {
    if (path == nullptr) {
        return "";
    }
    const char* slash = strrchr(path, '/');
    if (slash != nullptr) {
        return slash + 1;
    }
    const char* backslash = strrchr(path, '\\');
    if (backslash != nullptr) {
        return backslash + 1;
    }
    return path;
}

void setLoggerClock(LoggerClock clock) {
    std::lock_guard<std::mutex> lock(loggerMutex());
    loggerClock = std::move(clock);
    loggerClockThread = std::this_thread::get_id();
    // Until the installing thread logs, entries from other threads are stamped with zero and not
    // with the previous clock's last time.
    lastClockTime = 0;
}

void clearLoggerTimer() {
    setLoggerClock(nullptr);
}

void setLoggerPrintState(const char* state) {
    std::lock_guard<std::mutex> lock(loggerMutex());
    printState = state ? state : "N/A";
}

const char* getLoggerPrintState() {
    std::lock_guard<std::mutex> lock(loggerMutex());
    return printState;
}

void setLoggerTitleFunction(LoggerTitleFunction function) {
    std::lock_guard<std::mutex> lock(loggerMutex());
    loggerTitle = std::move(function);
    loggerTitleThread = std::this_thread::get_id();
    loggerTitleTaken = false;
}

void releaseLoggerTitle() {
    std::lock_guard<std::mutex> lock(loggerMutex());
    loggerTitleTaken = false;
}

void takeLoggerTitle() {
    std::lock_guard<std::mutex> lock(loggerMutex());
    loggerTitleTaken = true;
}

void setLoggerMessageBoxFunction(LoggerMessageBoxFunction function) {
    std::lock_guard<std::mutex> lock(loggerMutex());
    messageBoxFunction() = std::move(function);
}

void setLoggerPlaceFunction(LoggerPlaceFunction function) {
    std::lock_guard<std::mutex> lock(loggerMutex());
    loggerPlace = std::move(function);
    loggerPlaceThread = std::this_thread::get_id();
}

std::string getLoggerPlace() {
    LoggerPlaceFunction place;
    {
        std::lock_guard<std::mutex> lock(loggerMutex());
        if (loggerPlaceThread == std::this_thread::get_id()) {
            place = loggerPlace;
        }
    }
    return place ? place() : std::string();
}

void setLoggerSink(LoggerSink sink) {
    std::lock_guard<std::mutex> lock(loggerMutex());
    loggerSink = std::move(sink);
}

void resetLoggerDuplicateState() {
    std::lock_guard<std::mutex> lock(loggerMutex());
    previousLogOutput.clear();
    previousLogOutputTime = 0;
}

void __debugPrintf(const char* file, const char* function, int line, int level, const char* format, ...) {
    if (level < loggerSettings.logLevel) {
        return;
    }

    std::vector<char> buffer;
    va_list args;
    va_start(args, format);
    bool formatted = formatMessage(buffer, format, args);
    va_end(args);
    if (!formatted) {
        return;
    }

    std::string message(buffer.data());
    // The printed entry adds its own line break, and one left here would make a one-line message
    // count as having more lines on standard error.
    if (!message.empty() && message.back() == '\n') {
        message.pop_back();
    }
    if (level >= LOG_LEVEL_WARNING) {
        std::string where = getLoggerPlace();
        // A message that names its own place in that file (a definition's line) keeps it alone.
        size_t colon = where.rfind(':');
        // The colon stays in the searched text. With the place "data/Demo.js:12", a message
        // containing "data/Demo.js:40" is left alone, while one that only mentions "data/Demo.js"
        // still gets the place.
        std::string whereFile = colon == std::string::npos ? where : where.substr(0, colon + 1);
        if (!where.empty() && message.find(where) == std::string::npos && message.find(whereFile) == std::string::npos) {
            message += " (" + where + ")";
        }
    }

    LoggerSink sink;
    {
        std::lock_guard<std::mutex> lock(loggerMutex());
        sink = loggerSink;
    }
    if (sink) {
        sink(level, message);
        // With a sink the process ends without a message box, since this path returns before the
        // box is looked up.
        if (level >= loggerSettings.exitLevel) {
            std::_Exit(1);
        }
        return;
    }

    LoggerTitleFunction showTitle;
    LoggerMessageBoxFunction showBox;
    bool exiting = false;
    {
        // Held through the repeat check and the printing, so two threads cannot mix their entries.
        std::lock_guard<std::mutex> lock(loggerMutex());

        std::string timeText = uninitializedTime;
        // Without a clock there is no time to measure a repeat against, so nothing is dropped.
        if (loggerClock) {
            if (loggerClockThread == std::this_thread::get_id()) {
                lastClockTime = loggerClock();
            }
            uint64_t now = lastClockTime;
            timeText = demoTimerFormat().format(Date(now));
            // Unsigned difference: moving the timer backwards lets everything through.
            if (now - previousLogOutputTime < loggerSettings.duplicateLogGracePeriod && message == previousLogOutput) {
                return;
            }
            // A dropped repeat does not get here, so the period runs from the last printed entry.
            // With a period of 1000, a message printed at 5000 is dropped at 5900 and printed
            // again at 6000. Only one message is remembered, so two that alternate are both
            // printed.
            previousLogOutputTime = now;
            previousLogOutput = message;
        }

        uint32_t threadMark = static_cast<uint32_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
        printf("[%s] %s %x %s:%s():%d %s:\n%s\n", timeText.c_str(), printState, threadMark, stripFilePath(file),
               function, line, levelName(level), message.c_str());
        // Flushed per entry, so the log is complete up to here even if the process ends abruptly.
        fflush(stdout);
        if (level >= LOG_LEVEL_WARNING) {
            copyToStandardError(level, message);
        }

        if (level >= loggerSettings.exitLevel) {
            printState = "EXIT_FAILURE";
            exiting = true;
            showBox = messageBoxFunction();
        } else if (level > LOG_LEVEL_INFO && loggerTitle && !loggerTitleTaken && loggerTitleThread == std::this_thread::get_id()) {
            showTitle = loggerTitle;
            // Marked before the title function runs, so a warning logged from inside it cannot
            // call it again.
            loggerTitleTaken = true;
        }
    }

    // Both calls below may log themselves, so they run outside the logger's lock.
    if (exiting) {
        if (showBox) {
            showBox(level, "Failure", message);
        }
        fflush(stdout);
        // Ends the process without running destructors or exit handlers, and is not guaranteed to
        // flush streams, hence the flush before it.
        std::_Exit(1);
    }
    if (showTitle) {
        std::string title = std::string(levelName(level)) + ": " + message;
        // The limit counts bytes and includes the level prefix.
        if (title.size() > 128) {
            title.resize(128);
        }
        showTitle(title);
    }
}
