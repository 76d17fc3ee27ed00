#pragma once
// Process-wide logger: two-line entries on standard output (which the entry point redirects
// to the log file), stamped with the demo time, the phase word, the calling thread and the
// source location; warnings and worse are also copied to standard error, as one line, when it
// leads elsewhere. Filters by level, drops repeats within a grace period, puts warnings and
// errors into the window title and ends the process on a fatal entry. Safe from any thread.

#include <cstdint>
#include <functional>
#include <string>

enum LogLevel { LOG_LEVEL_TRACE = 0, LOG_LEVEL_DEBUG = 1, LOG_LEVEL_INFO = 2, LOG_LEVEL_WARNING = 3, LOG_LEVEL_ERROR = 4, LOG_LEVEL_FATAL = 5 };

// What the logger filters by; the settings file's "logger" section (Settings::logger names it).
struct LoggerSettings {
    int logLevel = LOG_LEVEL_WARNING;
    int exitLevel = LOG_LEVEL_FATAL;
    uint64_t duplicateLogGracePeriod = 1000;
};
extern LoggerSettings loggerSettings;

void __debugPrintf(const char* file, const char* function, int line, int level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 5, 6)))
#endif
    ;

#define LOG_TRACE(...) __debugPrintf(__FILE__, __func__, __LINE__, LOG_LEVEL_TRACE, __VA_ARGS__)
#define LOG_DEBUG(...) __debugPrintf(__FILE__, __func__, __LINE__, LOG_LEVEL_DEBUG, __VA_ARGS__)
#define LOG_INFO(...) __debugPrintf(__FILE__, __func__, __LINE__, LOG_LEVEL_INFO, __VA_ARGS__)
#define LOG_WARNING(...) __debugPrintf(__FILE__, __func__, __LINE__, LOG_LEVEL_WARNING, __VA_ARGS__)
#define LOG_ERROR(...) __debugPrintf(__FILE__, __func__, __LINE__, LOG_LEVEL_ERROR, __VA_ARGS__)
#define LOG_FATAL(...) __debugPrintf(__FILE__, __func__, __LINE__, LOG_LEVEL_FATAL, __VA_ARGS__)

// The logger sits below every service, so what it shows from above (the demo time, the window
// title) is handed to it as functions by the one who owns that thing: the timer and the window
// install themselves (setLoggerTimer in time/Timer.h, setLoggerWindow in ui/Window.h).

// Demo time in milliseconds. While one is attached, entries are stamped with it and repeats
// within the grace period are dropped. It is only called on the thread that installed it;
// entries from other threads carry the time it gave last.
using LoggerClock = std::function<uint64_t()>;
void setLoggerClock(LoggerClock clock);
// Detaches the demo clock (entries show "00:00.000" again). Used when the timer goes away.
void clearLoggerTimer();
// Sets the phase word. Only the pointer is kept: pass text that outlives its use.
void setLoggerPrintState(const char* state);
const char* getLoggerPrintState();
// The last path component of a path with "/" or "\\" separators.
const char* stripFilePath(const char* path);

// Shows warnings and errors in the window title. It is only called from the thread that
// installed it, because the window belongs to that thread; an empty function removes it.
// The title keeps the first warning or error: what follows it is usually caused by it (a
// shader that did not compile, then the programs that could not attach it), so only the cause
// is shown, until the owner puts its own title back and releases it (releaseLoggerTitle). One
// who puts a better description of the cause there takes it (takeLoggerTitle), so nothing the
// logger sees replaces it either.
using LoggerTitleFunction = std::function<void(const std::string& title)>;
void setLoggerTitleFunction(LoggerTitleFunction function);
void releaseLoggerTitle();
void takeLoggerTitle();

// How a fatal entry is shown to the user before the process ends. The entry point installs
// the window's message box; tests replace it so nothing ever waits for a person. With none
// installed the entry is only printed.
using LoggerMessageBoxFunction = std::function<void(int level, const std::string& title, const std::string& message)>;
void setLoggerMessageBoxFunction(LoggerMessageBoxFunction function);

// Where in the demo's own scripts the current work was asked for ("data/Demo.js:12"), empty when
// nowhere. Warnings and errors logged on the installing thread end with it, so a native call
// that fails names the line of the script that made it. The function must not log.
using LoggerPlaceFunction = std::function<std::string()>;
void setLoggerPlaceFunction(LoggerPlaceFunction function);
// What the installed place function says now ("data/Demo.js:12"), on the thread that installed
// it; empty elsewhere or without one.
std::string getLoggerPlace();

// Where entries go instead of standard output, as level and message (the place appended, no
// repeats dropped, no title shown): the model import helper's importing child hands its
// entries to the engine this way, which logs them as its own. An empty function puts standard
// output back. A fatal entry still ends the process, after the sink has it.
using LoggerSink = std::function<void(int level, const std::string& message)>;
void setLoggerSink(LoggerSink sink);

// Forgets the previous message, so the next one is never taken for a repeat (tests, reloads).
void resetLoggerDuplicateState();
