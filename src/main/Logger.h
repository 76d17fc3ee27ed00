#pragma once
// Process-wide logger: two-line entries on standard output (which the entry point redirects
// to the log file), stamped with the demo time, the phase word, the calling thread and the
// source location. Filters by level, drops repeats within a grace period, puts warnings and
// errors into the window title and ends the process on a fatal entry. Safe from any thread.

#include <cstdint>
#include <functional>
#include <string>

class Timer;
class Window;

enum LogLevel { LOG_LEVEL_TRACE = 0, LOG_LEVEL_DEBUG = 1, LOG_LEVEL_INFO = 2, LOG_LEVEL_WARNING = 3, LOG_LEVEL_ERROR = 4, LOG_LEVEL_FATAL = 5 };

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

// Attaches the demo timer: entries are then stamped with demo time and repeats are dropped.
void setLoggerTimer(Timer& timer);
// Detaches the timer (entries show "00:00.000" again). Used when the timer goes away.
void clearLoggerTimer();
// Sets the phase word. Only the pointer is kept: pass text that outlives its use.
void setLoggerPrintState(const char* state);
const char* getLoggerPrintState();
// The last path component of a path with "/" or "\\" separators.
const char* stripFilePath(const char* path);

// The window whose title shows warnings and errors. The title is only changed from the thread
// that registered the window, because the window belongs to that thread.
void setLoggerWindow(Window* window);

// How a fatal entry is shown to the user before the process ends. The default uses
// Window::showMessageBox; tests replace it so nothing ever waits for a person.
using LoggerMessageBoxFunction = std::function<void(int level, const std::string& title, const std::string& message)>;
void setLoggerMessageBoxFunction(LoggerMessageBoxFunction function);

// Forgets the previous message, so the next one is never taken for a repeat (tests, reloads).
void resetLoggerDuplicateState();
