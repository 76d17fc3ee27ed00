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

void Watchdog::start(double limitSeconds) {
    stop();
    if (!(limitSeconds > 0.0) || !std::isfinite(limitSeconds)) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Capped at a day: beyond that nobody is waiting for the answer.
        limitMillis = static_cast<uint64_t>(std::min(limitSeconds, 86400.0) * 1000.0);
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
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable()) {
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

Watchdog::Scope::Scope(std::string what, bool endsProcess) {
    Watchdog& watchdog = getInstance();
    if (watchdog.watching.load(std::memory_order_relaxed)) {
        watchdog.enter(std::move(what), endsProcess);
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
    stack.push_back({std::move(what), endsProcess, SystemTime::getTimeInMillis(), false, std::this_thread::get_id()});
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
    const auto period = std::chrono::milliseconds(std::max<uint64_t>(10, std::min<uint64_t>(limitMillis / 4, 250)));
    while (!wake.wait_for(lock, period, [this]() { return stopping; })) {
        uint64_t now = SystemTime::getTimeInMillis();
        std::string doing;
        bool overdue = false;
        bool endsProcess = false;
        for (Work& work : stack) {
            doing += (doing.empty() ? "" : " > ") + work.what;
            if (now - work.startedAt >= limitMillis && !work.reported) {
                work.reported = true;
                overdue = true;
                endsProcess = endsProcess || work.endsProcess;
            }
        }
        if (!overdue) {
            continue;
        }
        char limit[32];
        snprintf(limit, sizeof(limit), "%.1f", static_cast<double>(limitMillis) / 1000.0);
        std::string message = std::string("Still running after ") + limit + " s: " + doing;
        if (!endsProcess) {
            LOG_ERROR("%s", message.c_str());
            continue;
        }
        message += ". A script cannot be interrupted: ending the program (the watchdog's limit is gui.watchdogSeconds).";
        EndFunction end = endFunction;
        lock.unlock();
        LOG_ERROR("%s", message.c_str());
        if (end) {
            end(message);
        } else {
            fflush(stdout);
            std::_Exit(1);
        }
        lock.lock();
    }
}
