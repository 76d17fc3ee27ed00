#pragma once
// The demo clock: starts at 0, can be paused and moved, and follows the music's playback
// position when AudioSettings.timeSource is set. Converts between seconds and beats.
// The wall clock is injectable so tests need not sleep.

#include "base/Date.h"

#include <cstdint>
#include <functional>

class MusicClock;

class Timer {
public:
    using Clock = std::function<uint64_t()>;
    // The latest demo time a timer can be moved to (about 31 years): later positions are taken
    // as this one, so no setting or script can push the clock past what its integers hold.
    static constexpr double MAX_SECONDS = 1e9;

    Timer();
    explicit Timer(Clock clock);

    void start();
    void pause(bool pause);
    bool isPause() const { return paused; }
    void update();
    // A negative (or not-a-number) time starts the clock from 0.
    void setTimeInSeconds(double seconds);
    void synchronizeToAudio(MusicClock* audio);
    MusicClock* getAudio() const { return audio; }

    uint64_t getTimeInMilliseconds() const { return time.getTime(); }
    double getTimeInSeconds() const { return static_cast<double>(time.getTime()) / 1000.0; }
    Date getElapsedTime() const { return time; }

    void setBeatsPerMinute(double beatsPerMinute);
    double getBeatsPerMinute() const { return beatsPerMinute; }
    double getBeatsPerSecond() const { return beatsPerMinute / 60.0; }
    double getSecondsPerBeat() const { return 60.0 / beatsPerMinute; }
    void setTimeInBeats(double beats);
    double getTimeInBeats() const { return getBeatsPerSecond() * getTimeInSeconds(); }

private:
    Date time;
    Date pauseStart;
    Date startTime;
    MusicClock* audio = nullptr;
    double beatsPerMinute = 128.0;
    bool paused = false;
    int64_t offset = 0;
    Clock clock;
};

// Stamps log entries with this timer's time until clearLoggerTimer() (see Logger.h).
void setLoggerTimer(Timer& timer);
