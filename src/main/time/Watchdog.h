#pragma once
// Notices work that never ends. The main thread marks what it is doing with scopes (a frame, a
// script call, a shader load); a thread of the watchdog's own looks at them a few times a
// second. Work that has run longer than the limit is logged once with what it was doing, the
// innermost scope last; when that work is a script (the interpreter cannot be interrupted), the
// process ends with that message and exit code 1 instead of hanging silently.
//
// Loading is progress: every file read, validated shader, linked program and imported model
// starts the time of the scopes around it again, so a demo's init that loads for longer than
// the limit is not taken for a hang; a script that loads nothing for the whole limit still is.
//
//     Watchdog::Scope scope("script 'data/Demo.js'", Watchdog::ENDS_PROCESS);
//
// Off (the default) a scope costs one atomic read.
//
// A script that holds the main thread also keeps it from reading the window's events, so
// Escape and the window's close would go unheard. Once a script has run for a second, the
// watchdog asks the quit check its owner installed (which reads the window system's queue)
// and, when the viewer asked to quit, ends the process with what was running.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Watchdog {
public:
    static constexpr bool ENDS_PROCESS = true;
    static constexpr bool REPORTS_ONLY = false;

    // What ends the process, given the message; tests replace it.
    using EndFunction = std::function<void(const std::string& message)>;

    static Watchdog& getInstance();
    ~Watchdog();

    // Whether the viewer asked to quit (Escape, the window's close, SIGTERM); called on the
    // watchdog's thread while a script holds the main thread.
    using QuitCheck = std::function<bool()>;
    // How long a script runs before the quit check is asked.
    static constexpr uint64_t QUIT_CHECK_AFTER_MILLIS = 1000;

    // Starts watching with a limit in seconds (0 or less, or not finite: off); `setting` is
    // the setting that chose it, named in the message.
    void start(double limitSeconds, std::string setting = "gui.watchdogSeconds");
    void stop();
    bool isWatching() const { return watching.load(); }
    void setEndFunction(EndFunction function);
    void setQuitCheck(QuitCheck check);
    // The work of this thread's open scopes made a step (a file read, a shader built): their
    // time starts again. Work of other threads is not this thread's progress.
    void madeProgress();

    class Scope {
    public:
        Scope(std::string what, bool endsProcess);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        bool active = false;
    };

private:
    Watchdog() = default;
    void enter(std::string what, bool endsProcess);
    void leave();
    void watch();

    struct Work {
        std::string what;
        bool endsProcess;
        uint64_t startedAt;  // moved on by progress
        uint64_t enteredAt;  // not: loading holds the main thread as much as a loop does
        bool reported;
        std::thread::id thread;
    };

    std::atomic<bool> watching{false};
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    uint64_t limitMillis = 0;
    std::string limitSetting;
    QuitCheck quitCheck;
    std::vector<Work> stack;
    EndFunction endFunction;
    std::thread thread;
};
