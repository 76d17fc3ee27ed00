/*
 * Runs a thread that regularly walks the stack of open scopes and logs those over the limit, or
 * ends the process. Scopes push and pop entries from the threads doing the work, and file reads
 * move the start times on through madeProgress. The mutex guards the stack, the limit and the
 * callbacks, while the atomic watching lets a scope skip the lock when the watchdog is off.
 */
#include "time/Watchdog.h"

#include "Logger.h"
#include "base/SystemTime.h"
#include "io/File.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

Watchdog& Watchdog::getInstance() {
    static Watchdog instance;
    return instance;
}

Watchdog::~Watchdog() {
    stop();
}

void Watchdog::start(double limitSeconds, std::string setting) {
    // An earlier thread must be joined first: assigning to a joinable std::thread terminates the
    // program.
    stop();
    // The negated comparison also catches not-a-number.
    if (!(limitSeconds > 0.0) || !std::isfinite(limitSeconds)) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Capped at a day: beyond that nobody is waiting for the answer.
        limitMillis = static_cast<uint64_t>(std::min(limitSeconds, 86400.0) * 1000.0);
        limitSetting = std::move(setting);
        stopping = false;
        stack.clear();
    }
    watching.store(true);
    File::setReadObserver([]() { getInstance().madeProgress(); });
    thread = std::thread([this]() { watch(); });
}

void Watchdog::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so watch cannot miss it between testing the condition and going to
        // sleep.
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable()) {
        // Joined without the mutex, which watch needs to wake up and return.
        thread.join();
    }
    watching.store(false);
    std::lock_guard<std::mutex> lock(mutex);
    stack.clear();
}

void Watchdog::setEndFunction(EndFunction function) {
    std::lock_guard<std::mutex> lock(mutex);
    endFunction = std::move(function);
}

void Watchdog::setQuitCheck(QuitCheck check) {
    std::lock_guard<std::mutex> lock(mutex);
    quitCheck = std::move(check);
}

Watchdog::Scope::Scope(std::string what, bool endsProcess) {
    Watchdog& watchdog = getInstance();
    if (watchdog.watching.load(std::memory_order_relaxed)) {
        watchdog.enter(std::move(what), endsProcess);
        // A scope opened while the watchdog was off pushed nothing and must pop nothing, even if
        // watching has begun since.
        active = true;
    }
}

Watchdog::Scope::~Scope() {
    if (active) {
        getInstance().leave();
    }
}

void Watchdog::enter(std::string what, bool endsProcess) {
    std::lock_guard<std::mutex> lock(mutex);
    const uint64_t now = SystemTime::getTimeInMillis();
    stack.push_back({std::move(what), endsProcess, now, now, false, std::this_thread::get_id()});
}

void Watchdog::madeProgress() {
    if (!watching.load(std::memory_order_relaxed)) {
        return;
    }
    const std::thread::id self = std::this_thread::get_id();
    const uint64_t now = SystemTime::getTimeInMillis();
    std::lock_guard<std::mutex> lock(mutex);
    for (Work& work : stack) {
        if (work.thread == self) {
            // enteredAt stays as it is, so loading does not put off the quit check.
            work.startedAt = now;
        }
    }
}

void Watchdog::leave() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!stack.empty()) {
        stack.pop_back();
    }
}

void Watchdog::watch() {
    std::unique_lock<std::mutex> lock(mutex);
    // Often enough that a quit asked for during a script is answered well within a second.
    const auto period = std::chrono::milliseconds(std::max<uint64_t>(10, std::min<uint64_t>(limitMillis / 4, 100)));
    // A timeout returns false and runs one round of checks; stopping ends the loop. The wait
    // expects the mutex held, so each path below takes it again before coming back here.
    while (!wake.wait_for(lock, period, [this]() { return stopping; })) {
        uint64_t now = SystemTime::getTimeInMillis();
        std::string doing;
        bool overdue = false;
        bool endsProcess = false;
        bool scriptHolds = false;
        for (Work& work : stack) {
            doing += (doing.empty() ? "" : " > ") + work.what;
            // reported keeps an overdue entry from being logged again on each round.
            if (now - work.startedAt >= limitMillis && !work.reported) {
                work.reported = true;
                overdue = true;
                endsProcess = endsProcess || work.endsProcess;
            }
            scriptHolds = scriptHolds || (work.endsProcess && now - work.enteredAt >= QUIT_CHECK_AFTER_MILLIS);
        }
        std::string message;
        if (overdue) {
            char limit[32];
            snprintf(limit, sizeof(limit), "%.1f", static_cast<double>(limitMillis) / 1000.0);
            message = std::string("Still running after ") + limit + " s: " + doing;
            if (!endsProcess) {
                LOG_ERROR("%s", message.c_str());
                continue;
            }
            message += ". A script cannot be interrupted: ending the program (the watchdog's limit is " + limitSetting + ").";
        } else if (scriptHolds && quitCheck) {
            // Copied under the lock and called without it, so a slow check does not hold up
            // threads that open or close scopes.
            QuitCheck check = quitCheck;
            lock.unlock();
            bool quit = check();
            lock.lock();
            if (!quit) {
                continue;
            }
            message = "Asked to quit while still running: " + doing + ". A script cannot be interrupted: ending the program.";
        } else {
            continue;
        }
        EndFunction end = endFunction;
        lock.unlock();
        LOG_ERROR("%s", message.c_str());
        if (end) {
            end(message);
        } else {
            // _Exit flushes no streams and runs no destructors or exit handlers, so stdout is
            // flushed by hand.
            fflush(stdout);
            std::_Exit(1);
        }
        lock.lock();
    }
}
