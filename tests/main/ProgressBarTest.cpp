#include "ProgressBar.h"
#include "Settings.h"
#include "graphics/Graphics.h"
#include "support/ShaderTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Pixel = std::array<int, 4>;

class ProgressBarTest : public test::ShaderTest {
protected:
    // The bar over opaque black, read at a point of the canvas given in 0..1 across and up.
    Pixel drawAndRead(ProgressBar& bar, double percent, double x, double y) {
        Graphics& graphics = Graphics::getInstance();
        graphics.setClearColor(Color(0.0, 0.0, 0.0, 1.0));
        graphics.clear();
        bar.draw(percent);
        return test::readPixel(static_cast<int>(x * SIZE), static_cast<int>(y * SIZE));
    }
};

TEST_F(ProgressBarTest, FrameFillAndFadeFollowThePercentage) {
    ProgressBar bar;
    ASSERT_TRUE(bar.init());
    const Pixel black{0, 0, 0, 255};
    const Pixel frame{51, 51, 51, 255};
    const Pixel fill{102, 102, 102, 255};
    struct Case {
        double percent;
        double x;
        Pixel expected;
    };
    const Case cases[] = {
        {0.0, 0.3, frame}, {0.0, 0.1, black}, {0.5, 0.3, fill}, {0.5, 0.7, frame},
        // Past 95 % the bar fades: at 97.5 % everything is at half strength, at 100 % gone.
        {0.975, 0.3, {51, 51, 51, 255}}, {0.975, 0.79, {25, 25, 25, 255}}, {1.0, 0.3, black}, {1.0, 0.5, black},
    };
    for (const Case& c : cases) {
        Pixel pixel = drawAndRead(bar, c.percent, c.x, 0.5);
        for (size_t channel = 0; channel < 3; channel++) {
            EXPECT_NEAR(pixel[channel], c.expected[channel], 1) << c.percent << " at " << c.x;
        }
    }
    // Above and below the frame nothing is drawn.
    EXPECT_EQ(drawAndRead(bar, 0.5, 0.3, 0.3), black);
    EXPECT_EQ(drawAndRead(bar, 0.5, 0.3, 0.7), black);
    EXPECT_FALSE(Graphics::getInstance().handleErrors());
}

TEST_F(ProgressBarTest, DrawingBeforeInitOnlyWarns) {
    ProgressBar bar;
    testing::internal::CaptureStdout();
    bar.draw(0.5);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("ProgressBar not properly initialized. Cannot draw."), std::string::npos) << log;
}

}  // namespace
