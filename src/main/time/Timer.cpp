/*
 * Works out the demo time in update, from the music's position or as wall clock plus offset minus
 * startTime. Pauses and jumps act on the wall clock through offset. The result stands until the
 * next update, which start and setTimeInSeconds call themselves and pause leaves to the caller.
 */
#include "time/Timer.h"

#include "Logger.h"
#include "Settings.h"
#include "time/MusicClock.h"
#include "base/SaturatingCast.h"
#include "base/SystemTime.h"

#include <algorithm>

Timer::Timer() : Timer(SystemTime::getTimeInMillis) {}

Timer::Timer(Clock clock_) : time(0), pauseStart(0), startTime(0), clock(std::move(clock_)) {}

void Timer::update() {
    uint64_t now = paused ? pauseStart.getTime() : clock();
    // Without an attached audio object there is no audio position: fall back to the wall clock.
    if (Settings::audio.timeSource && audio != nullptr) {
        double seconds = audio->getTimeInSeconds();
        time.setTime(seconds > 0.0 ? saturatingCast<uint64_t>(1000.0 * seconds) : 0);
        return;
    }
    // Started at 5000 and paused for 2000, the clock at 10000 gives 10000 - 2000 - 5000 = 3000.
    int64_t value = static_cast<int64_t>(now) + offset - static_cast<int64_t>(startTime.getTime());
    time.setTime(value > 0 ? static_cast<uint64_t>(value) : 0);
}

void Timer::start() {
    startTime.setTime(clock());
    offset = 0;
    // A restart while paused moves the pause along, or resuming would subtract time from before
    // the new start.
    if (paused) {
        pauseStart = startTime;
    }
    if (audio != nullptr) {
        audio->setPosition(0.0);
    }
    update();
}

void Timer::pause(bool pause) {
    paused = pause;
    if (audio != nullptr) {
        audio->pause(pause);
    }

    if (pause) {
        // A pauseStart of 0 stands for running, so a repeated pause keeps the first moment.
        if (pauseStart.getTime() != 0) {
            return;
        }
        pauseStart.setTime(clock());
    } else {
        if (pauseStart.getTime() == 0) {
            return;
        }
        offset -= static_cast<int64_t>(clock() - pauseStart.getTime());
        pauseStart.setTime(0);
    }
    LOG_DEBUG("Timer pause: %s", pause ? "true" : "false");
}

void Timer::setTimeInSeconds(double seconds) {
    if (!(seconds >= 0.0)) {
        start();
        return;
    }
    seconds = std::min(seconds, MAX_SECONDS);
    if (audio != nullptr) {
        audio->setPosition(seconds);
    }
    // The offset is relative to the current time, which may be stale since the last frame.
    update();
    if (!Settings::audio.timeSource || audio == nullptr) {
        // At 3000 ms, a jump to 10 s adds 7000.
        offset += static_cast<int64_t>(seconds * 1000.0) - static_cast<int64_t>(time.getTime());
    }
    update();
}

void Timer::synchronizeToAudio(MusicClock* audio_) {
    audio = audio_;
    if (Settings::audio.timeSource) {
        LOG_TRACE(audio ? "Timer synchronized to audio" : "Timer synchronization to audio removed");
    }
}

void Timer::setBeatsPerMinute(double beatsPerMinute_) {
    beatsPerMinute = beatsPerMinute_;
}

void Timer::setTimeInBeats(double beats) {
    setTimeInSeconds(getSecondsPerBeat() * beats);
}

void setLoggerTimer(Timer& timer) {
    // Captured by reference: the timer must outlive its use as the logger's clock.
    setLoggerClock([&timer]() { return timer.getTimeInMilliseconds(); });
}
