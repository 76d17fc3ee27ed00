#include "time/LoopRange.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(LoopRangeTest, EndsKeepTheirOrderAndOnlyASectionLoops) {
    LoopRange loop;
    loop.set(20.0, 10.0);
    EXPECT_DOUBLE_EQ(loop.getIn(), 10.0);
    EXPECT_DOUBLE_EQ(loop.getOut(), 20.0);
    EXPECT_LT(loop.wrap(25.0), 0.0) << "looping is off";

    loop.setEnabled(true);
    // Past the out point by 0.3 s: as far past the in point, so no time is lost.
    EXPECT_DOUBLE_EQ(loop.wrap(20.3), 10.3);
    EXPECT_DOUBLE_EQ(loop.wrap(20.0), 10.0);
    EXPECT_LT(loop.wrap(19.99), 0.0);
    EXPECT_LT(loop.wrap(5.0), 0.0) << "before the range the demo plays on into it";

    // An in point after the out point takes the out point along, and the other way round.
    loop.setIn(30.0);
    EXPECT_DOUBLE_EQ(loop.getOut(), 30.0);
    EXPECT_FALSE(loop.isActive()) << "an empty range does not loop";
    EXPECT_LT(loop.wrap(31.0), 0.0);
    loop.setOut(4.0);
    EXPECT_DOUBLE_EQ(loop.getIn(), 4.0);

    loop.set(-5.0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(loop.getIn(), 0.0);
    EXPECT_DOUBLE_EQ(loop.getOut(), 0.0);
}

}  // namespace
