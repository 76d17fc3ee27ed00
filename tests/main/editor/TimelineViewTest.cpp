// The timeline's arithmetic: pixels to time and back, zooming around the cursor, panning within
// the demo, following the play marker, the ruler's labels at each zoom, snapping to beats.

#include "editor/TimelineView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> labels(const std::vector<TimelineTick>& ticks) {
    std::vector<std::string> result;
    for (const TimelineTick& tick : ticks) {
        if (tick.major) {
            result.push_back(tick.label);
        }
    }
    return result;
}

TEST(TimelineViewTest, ShowsTheWholeDemoFirstAndZoomsAroundTheCursor) {
    TimelineView view;
    view.setLength(120.0);
    EXPECT_DOUBLE_EQ(view.getStart(), 0.0);
    EXPECT_DOUBLE_EQ(view.getEnd(), 120.0);
    EXPECT_DOUBLE_EQ(view.timeAt(500.0f, 1000.0f), 60.0);
    EXPECT_FLOAT_EQ(view.xOf(30.0, 1000.0f), 250.0f);

    // The time under the cursor stays under it.
    view.zoomAround(30.0, 0.5);
    EXPECT_DOUBLE_EQ(view.getSpan(), 60.0);
    EXPECT_NEAR(view.xOf(30.0, 1000.0f), 250.0f, 1e-3);
    // Out past the whole demo: the whole demo, not more.
    view.zoomAround(30.0, 100.0);
    EXPECT_DOUBLE_EQ(view.getStart(), 0.0);
    EXPECT_DOUBLE_EQ(view.getEnd(), 120.0);
    // In past the smallest span: that span.
    view.zoomAround(60.0, 1e-9);
    EXPECT_NEAR(view.getSpan(), TimelineView::MIN_SPAN, 1e-9);
    // Nonsense factors change nothing.
    double before = view.getStart();
    view.zoomAround(60.0, -1.0);
    view.zoomAround(60.0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(view.getStart(), before);
}

TEST(TimelineViewTest, PanningStaysWithinTheDemoAndStopsFollowingUntilAsked) {
    TimelineView view;
    view.setLength(100.0);
    view.zoomAround(0.0, 0.1);  // 0...10 s
    view.pan(-50.0);
    EXPECT_DOUBLE_EQ(view.getStart(), 0.0);
    view.pan(500.0);
    EXPECT_DOUBLE_EQ(view.getEnd(), 100.0);
    EXPECT_FALSE(view.isFollowing());
    // The user scrolled away: the marker may leave the view.
    view.follow(5.0);
    EXPECT_DOUBLE_EQ(view.getStart(), 90.0);
    // Following again: the page turns to the marker and keeps most of the view ahead of it.
    view.setFollowing(true);
    view.follow(5.0);
    EXPECT_LE(view.getStart(), 5.0);
    EXPECT_GE(view.getEnd(), 5.0);
    view.follow(42.0);
    EXPECT_NEAR(view.getStart(), 41.0, 1e-9);
    EXPECT_NEAR(view.getSpan(), 10.0, 1e-9);
}

TEST(TimelineViewTest, RulerLabelsFollowTheZoomInSecondsAndInBars) {
    TimelineView view;
    view.setLength(120.0);
    // 120 s over 1200 px, labels 90 px apart: every 10 s.
    std::vector<std::string> seconds = labels(view.secondTicks(1200.0f, 90.0f));
    ASSERT_FALSE(seconds.empty());
    EXPECT_EQ(seconds.front(), "00:00.00");
    EXPECT_EQ(seconds[1], "00:10.00");
    EXPECT_EQ(seconds.back(), "02:00.00");
    // Zoomed in to 2 s: labels every quarter second, with hundredths.
    view.zoomAround(61.0, 2.0 / 120.0);
    seconds = labels(view.secondTicks(1200.0f, 90.0f));
    ASSERT_GE(seconds.size(), 2u);
    EXPECT_EQ(seconds[0], "01:00.00");
    EXPECT_EQ(seconds[1], "01:00.25");

    // 120 bpm over 8 s: a beat is 0.5 s, 75 px at 1200 px: labels on every bar at 90 px apart.
    TimelineView bars;
    bars.setLength(8.0);
    std::vector<TimelineTick> ticks = bars.beatTicks(1200.0f, 90.0f, 120.0);
    EXPECT_EQ(labels(ticks), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    // Every beat has its tick; bars are labelled by number, beats by bar.beat when there is room.
    EXPECT_EQ(ticks.size(), 17u);
    EXPECT_EQ(labels(bars.beatTicks(1200.0f, 40.0f, 120.0))[1], "1.2");
    EXPECT_TRUE(bars.beatTicks(1200.0f, 90.0f, 0.0).empty()) << "no tempo, no bars";
}

TEST(TimelineViewTest, SnapsToBeatsAndFormatsTimes) {
    EXPECT_DOUBLE_EQ(TimelineView::snapToBeat(1.26, 120.0), 1.5);
    EXPECT_DOUBLE_EQ(TimelineView::snapToBeat(1.24, 120.0), 1.0);
    EXPECT_DOUBLE_EQ(TimelineView::snapToBeat(1.24, 0.0), 1.24);
    EXPECT_EQ(TimelineView::formatTime(65.5), "01:05.50");
    EXPECT_EQ(TimelineView::formatTime(-3.0), "00:00.00");
    EXPECT_EQ(TimelineView::formatBeat(0.0, 120.0), "1.1");
    EXPECT_EQ(TimelineView::formatBeat(9.0, 120.0), "5.3");
}

}  // namespace
