/*
 * Checks when a loading bar may be drawn again after an earlier frame. The tests report a frame's
 * begin and end through frameDrawn, then ask frameDue about a chosen later moment. Those moments
 * are computed from a fixed start and not read from a clock, so the machine's speed has no
 * influence.
 */
#include "time/LoadingBarPacer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using std::chrono::milliseconds;
using Clock = LoadingBarPacer::Clock;

struct PacingCase {
    const char* what;
    milliseconds lastFrameCost;
    milliseconds loadingSinceThatFrame;
    bool due;
};

TEST(LoadingBarPacerTest, ExpensiveFramesWaitForFourTimesTheirCostOfLoading) {
    const PacingCase cases[] = {
        {"a frame a graphics card draws", milliseconds(1), milliseconds(0), true},
        {"just under the cheap bound", milliseconds(19), milliseconds(0), true},
        {"a software renderer's full-size frame, right after it", milliseconds(100), milliseconds(0), false},
        {"three times its cost later", milliseconds(100), milliseconds(300), false},
        {"four times its cost later", milliseconds(100), milliseconds(400), true},
        {"at the cheap bound", milliseconds(20), milliseconds(79), false},
    };
    for (const PacingCase& row : cases) {
        LoadingBarPacer pacer;
        const Clock::time_point start = Clock::time_point() + std::chrono::hours(1);
        EXPECT_TRUE(pacer.frameDue(start)) << row.what << ": the first report of a round draws";
        pacer.frameDrawn(start, start + row.lastFrameCost);
        // A frame of 100 ms is due again 400 ms after its end, but not after 300 ms. One of 20 ms
        // needs 80 ms, so 79 ms are too few.
        EXPECT_EQ(pacer.frameDue(start + row.lastFrameCost + row.loadingSinceThatFrame), row.due) << row.what;
    }
}

TEST(LoadingBarPacerTest, ANewRoundDrawsAtOnceAndTheCheapBoundCanBeRaised) {
    LoadingBarPacer pacer;
    const Clock::time_point start = Clock::time_point() + std::chrono::hours(1);
    pacer.frameDrawn(start, start + milliseconds(300));
    // Just 100 ms after the end of a 300 ms frame, far short of the 1200 ms it asks for.
    EXPECT_FALSE(pacer.frameDue(start + milliseconds(400)));
    pacer.restart();
    EXPECT_TRUE(pacer.frameDue(start + milliseconds(400)));

    pacer.frameDrawn(start, start + milliseconds(300));
    // With the bound above the frame's 300 ms cost, no loading time is needed in between.
    pacer.setCheapFrame(std::chrono::seconds(1));
    EXPECT_TRUE(pacer.frameDue(start + milliseconds(300)));
}

}  // namespace
