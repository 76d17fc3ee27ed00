/*
 * Tests the timer, the frame rate counter, the saturating number cast and the time formatter. The
 * timer and the counter take their clock as a function, so a test moves time by changing a number
 * instead of sleeping. The usual path for the timer is to start it, advance the clock, call update
 * and then read the time; a seek shows its result without an update. The formatter tests change
 * the process's TZ variable and need tzset after each change.
 */
#include "Settings.h"
#include "support/TestSupport.h"
#include "time/Fps.h"
#include "base/SaturatingCast.h"
#include "base/TimeFormatter.h"
#include "time/Timer.h"

#include <gtest/gtest.h>

#include <limits>

#include <cstdlib>
#include <ctime>

namespace {

// A wall clock the test moves by hand.
struct FakeClock {
    // Starts far from zero, so a timer that showed the raw clock instead of the time since its
    // start would be noticed.
    uint64_t now = 1'000'000;
    Timer::Clock function() {
        // The function holds a pointer to this object, so the FakeClock must stay in place for as
        // long as the timer uses it.
        return [this]() { return now; };
    }
};

class TimerTest : public ::testing::Test {
protected:
    test::SettingsGuard settings;
    FakeClock clock;
    // Declared after the clock because members are built in order of declaration and this one
    // takes its function from the clock.
    Timer timer{clock.function()};
};

TEST_F(TimerTest, RunsOnTheWallClockFromStart) {
    timer.start();
    EXPECT_EQ(timer.getTimeInMilliseconds(), 0u);
    clock.now += 1500;
    timer.update();
    EXPECT_EQ(timer.getTimeInMilliseconds(), 1500u);
    EXPECT_DOUBLE_EQ(timer.getTimeInSeconds(), 1.5);
}

TEST_F(TimerTest, PauseFreezesTimeAndResumeContinuesWhereItStopped) {
    timer.start();
    clock.now += 10'000;
    timer.pause(true);
    clock.now += 5'000;
    timer.update();
    EXPECT_EQ(timer.getTimeInMilliseconds(), 10'000u);
    timer.pause(false);
    timer.update();
    // The 5 s spent paused are not made up on resuming: only the 250 ms that follow count, which
    // gives 10,250.
    EXPECT_EQ(timer.getTimeInMilliseconds(), 10'000u);
    clock.now += 250;
    timer.update();
    EXPECT_EQ(timer.getTimeInMilliseconds(), 10'250u);
}

TEST_F(TimerTest, PauseLogsOnlyRealStateChanges) {
    Settings::logger.logLevel = 0;
    timer.start();
    testing::internal::CaptureStdout();
    timer.pause(true);
    timer.pause(true);
    timer.pause(false);
    timer.pause(false);
    std::string output = testing::internal::GetCapturedStdout();
    // Four calls but two changes of state, so two log entries.
    EXPECT_EQ(test::logHeaders(output).size(), 2u) << output;
    EXPECT_NE(output.find("Timer pause: true"), std::string::npos);
    EXPECT_NE(output.find("Timer pause: false"), std::string::npos);
}

TEST_F(TimerTest, SeekingWhilePausedShowsTheNewTimeAtOnceAndHoldsIt) {
    timer.start();
    clock.now += 3'000;
    timer.pause(true);
    timer.setTimeInSeconds(42.5);
    // Read without an update, as a paused program still has to show where the seek went. The 2 s
    // that pass while paused are then ignored, and the 100 ms after resuming give 42,600.
    EXPECT_EQ(timer.getTimeInMilliseconds(), 42'500u);
    clock.now += 2'000;
    timer.update();
    EXPECT_EQ(timer.getTimeInMilliseconds(), 42'500u);
    timer.pause(false);
    clock.now += 100;
    timer.update();
    EXPECT_EQ(timer.getTimeInMilliseconds(), 42'600u);
}

TEST_F(TimerTest, NegativeSeekRestartsAtZero) {
    timer.start();
    clock.now += 7'000;
    timer.update();
    timer.setTimeInSeconds(-1.0);
    EXPECT_EQ(timer.getTimeInMilliseconds(), 0u);
    clock.now += 10;
    timer.update();
    EXPECT_EQ(timer.getTimeInMilliseconds(), 10u);
}

TEST_F(TimerTest, SeekingBackwardsBeforeTheStartClampsAtZero) {
    timer.start();
    clock.now += 500;
    timer.setTimeInSeconds(0.0);
    EXPECT_EQ(timer.getTimeInMilliseconds(), 0u);
}

TEST_F(TimerTest, BeatsConvertWithTheTempo) {
    // At 100 beats a minute a beat lasts 600 ms: 3000 ms are 5 beats, and beat 8 lies at 4800 ms.
    timer.setBeatsPerMinute(100.0);
    timer.start();
    clock.now += 3'000;
    timer.update();
    EXPECT_DOUBLE_EQ(timer.getTimeInBeats(), 5.0);
    timer.setTimeInBeats(8.0);
    EXPECT_EQ(timer.getTimeInMilliseconds(), 4'800u);
}

TEST_F(TimerTest, AudioTimeSourceWithoutAudioFallsBackToTheWallClock) {
    Settings::audio.timeSource = true;
    timer.start();
    clock.now += 1'234;
    timer.update();
    EXPECT_EQ(timer.getTimeInMilliseconds(), 1'234u);
}

TEST(FpsTest, ReportsTheTargetUntilASecondHasPassedThenTheMeasuredRate) {
    test::SettingsGuard settings;
    uint64_t now = 5'000;
    Fps fps([&now]() { return now; });
    fps.setTargetFps(60.0);
    EXPECT_DOUBLE_EQ(fps.getFps(), 60.0);
    for (int i = 0; i < 25; i++) {
        now += 40;
        fps.update();
    }
    // 25 frames of 40 ms make exactly 1000 ms, so the last update completes the second and the
    // rate changes from the target's 60 to 25.
    EXPECT_DOUBLE_EQ(fps.getFps(), 25.0);
    EXPECT_EQ(fps.getTotalFrameCount(), 25u);
}

TEST_F(TimerTest, PositionsPastTheClocksRangeAreHeldAtItsEnd) {
    timer.start();
    const struct {
        double seconds;
        uint64_t milliseconds;
    } cases[] = {
        {12.5, 12'500},
        {1e20, static_cast<uint64_t>(Timer::MAX_SECONDS * 1000.0)},
        {std::numeric_limits<double>::infinity(), static_cast<uint64_t>(Timer::MAX_SECONDS * 1000.0)},
        {3.4e38, static_cast<uint64_t>(Timer::MAX_SECONDS * 1000.0)},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {-1e20, 0},
    };
    for (const auto& c : cases) {
        // One timer goes through all rows with the clock standing still, so each result comes from
        // the seek alone and not from the position before it.
        timer.setTimeInSeconds(c.seconds);
        EXPECT_EQ(timer.getTimeInMilliseconds(), c.milliseconds) << c.seconds;
    }
}

TEST(SaturatingCastTest, ValuesPastTheRangeGiveItsEnds) {
    // This double is 2^64, one more than the largest uint64_t. A plain static_cast of a value out
    // of range is undefined behaviour, so the bound has to be checked before converting.
    EXPECT_EQ(saturatingCast<uint64_t>(18446744073709551616.0), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(saturatingCast<uint64_t>(1e308), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(saturatingCast<uint64_t>(-1.0), 0u);
    EXPECT_EQ(saturatingCast<int32_t>(2147483648.0), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(saturatingCast<int32_t>(-1e10), std::numeric_limits<int32_t>::lowest());
    EXPECT_EQ(saturatingCast<int32_t>(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(saturatingCast<int32_t>(-7.9), -7);
    // 2^53 is well within range and must come through unchanged.
    EXPECT_EQ(saturatingCast<uint64_t>(9007199254740992.0), uint64_t{9007199254740992});
}

TEST(FpsTest, SleepFollowsTheTargetAndNeverBecomesEndless) {
    test::SettingsGuard settings;
    Fps fps([]() { return uint64_t{0}; });
    struct Case {
        double target;
        double sleep;
    };
    // Below 4 frames a second the sleep stays at a quarter second, so input is still handled.
    for (Case c : {Case{500.0, 2.0}, Case{60.0, 1000.0 / 60.0}, Case{0.0, 0.0}, Case{-5.0, 0.0}, Case{4.0, 250.0},
                   Case{0.05, 250.0}, Case{1e-9, 250.0}, Case{4.9e-324, 250.0}}) {
        // The sleep is 1000 / target, held at 250 ms: a target of 0.05 would ask for 20,000 ms.
        // For 4.9e-324, the smallest positive double, the division overflows to infinity, which
        // the same bound has to catch. Zero and negative targets mean no sleep.
        fps.setTargetFps(c.target);
        EXPECT_DOUBLE_EQ(fps.getTargetFpsSleepInMillis(), c.sleep) << "target " << c.target;
    }
}

// Durations must not move with the local time zone, half-hour zones included.
class DurationFormatTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DurationFormatTest, FormatsMinutesSecondsAndMillisecondsInAnyTimeZone) {
    const char* previous = getenv("TZ");
    // Copied because the setenv below may invalidate the text getenv points to.
    std::string saved = previous ? previous : "";
    setenv("TZ", GetParam(), 1);
    tzset();

    TimeFormatter withMillis("mm:ss.SSS", TimeFormatter::Kind::DURATION);
    TimeFormatter minutes("mm:ss", TimeFormatter::Kind::DURATION);
    EXPECT_EQ(withMillis.format(Date(65'007)), "01:05.007");
    // 3,725,000 ms are 1 h 2 min 5 s. The pattern has no hours, so they are dropped and the
    // minutes show 02, not 62.
    EXPECT_EQ(minutes.format(Date(3'725'000)), "02:05");
    EXPECT_EQ(withMillis.format(Date(0)), "00:00.000");

    // A variable that was not set is removed again, as an empty TZ is not the same as none.
    if (previous) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

INSTANTIATE_TEST_SUITE_P(TimeZones, DurationFormatTest, ::testing::Values("UTC", "Asia/Kolkata", "America/St_Johns", "Australia/Eucla"));

TEST(TimeFormatterTest, WallClockDateRendersLocalCalendarFields) {
    setenv("TZ", "UTC", 1);
    tzset();
    TimeFormatter formatter("yyyy-MM-dd HH:mm:ss.SSS");
    // 2021-03-04 05:06:07.089 UTC
    EXPECT_EQ(formatter.format(Date(1614834367089ull)), "2021-03-04 05:06:07.089");
    unsetenv("TZ");
    tzset();
}

}  // namespace
