#include "support/TestSupport.h"
#include "time/Fps.h"

#include <gtest/gtest.h>

namespace {

TEST(FpsFrameTimeTest, CurrentRenderTimeIsTheTimeBetweenTheLastTwoFrames) {
    uint64_t now = 10000;
    Fps fps([&now]() { return now; });
    fps.setTargetFps(500.0);
    // Before two frames: the target rate's frame time.
    EXPECT_DOUBLE_EQ(fps.getCurrentRenderTime(), 0.002);
    fps.update();
    EXPECT_DOUBLE_EQ(fps.getCurrentRenderTime(), 0.002);
    now += 16;
    fps.update();
    EXPECT_DOUBLE_EQ(fps.getCurrentRenderTime(), 0.016);
    now += 40;
    fps.update();
    EXPECT_DOUBLE_EQ(fps.getCurrentRenderTime(), 0.040);
    // Not the frame rate, which only changes once a second has passed.
    EXPECT_DOUBLE_EQ(fps.getFps(), 500.0);
    now += 1000;
    fps.update();
    EXPECT_DOUBLE_EQ(fps.getCurrentRenderTime(), 1.0);
    EXPECT_DOUBLE_EQ(fps.getFps(), 4.0 / 1.056);

    Fps unpaced([&now]() { return now; });
    unpaced.setTargetFps(0.0);
    EXPECT_DOUBLE_EQ(unpaced.getCurrentRenderTime(), 0.0);
}

TEST(FpsFrameTimeTest, APauseKeepsTheRateMeasuredWhileRunning) {
    test::SettingsGuard settings;
    uint64_t now = 10000;
    Fps fps([&now]() { return now; });
    // A second at 50 frames per second.
    for (int frame = 0; frame < 50; frame++) {
        now += 20;
        fps.update();
    }
    EXPECT_DOUBLE_EQ(fps.getFps(), 50.0);
    // Half a minute paused, with a forced redraw now and then (the frame loop restarts the
    // measure on every paused pass).
    for (int pass = 0; pass < 300; pass++) {
        now += 100;
        fps.restartMeasure();
        if (pass % 100 == 0) {
            fps.update();
        }
    }
    EXPECT_DOUBLE_EQ(fps.getFps(), 50.0);
    // Running again at 25 frames per second: measured from the end of the pause.
    fps.restartMeasure();
    for (int frame = 0; frame < 25; frame++) {
        now += 40;
        fps.update();
    }
    EXPECT_DOUBLE_EQ(fps.getFps(), 25.0);
}

}  // namespace
