// Videos in a running demo: the framework's image definitions with a `video` entry and the
// video natives, drawn by the player and read back from the canvas.

#include "main/graphics/video/VideoClips.h"
#include "support/PlayerRun.h"
#include "support/PngFiles.h"
#include "support/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class VideoDemoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        clips = new test::TempDir();
        videotest::makeClip(clips->file("clip.ogv"), {});
    }
    static void TearDownTestSuite() {
        delete clips;
        clips = nullptr;
    }

    // A demo drawing the clip 40 times enlarged in the middle of the canvas, with `video` as
    // the definition's video entry.
    void play(const std::string& video) {
        run.write("script.json", R"({"length": 0, "graphics": {"clearColor": {"r": 0, "g": 0, "b": 0, "a": 1}}})");
        run.write("clip.ogv", test::readFile(clips->file("clip.ogv")));
        run.write("red.png", test::makeSolidPng(4, 4, 255, 0, 0));
        run.write("Demo.js", "Demo.prototype.init = function() { this.loader.addAnimation([{start: 0, duration: 1000, layer: 1,"
                             "image: {name: 'clip.ogv', video: " + video + "}, scale: [{uniform2d: 40}]}]); };");
        std::string log = test::captureOutput([this]() { started = run.start(192, 108); });
        ASSERT_TRUE(started) << log;
    }
    // The picture number the canvas shows at `seconds`; also checks it is upright.
    int shownAt(double seconds) {
        run.renderAt(seconds);
        test::RgbaImage canvas = run.canvas();
        // 1600 x 960 canvas units in the middle of 1920 x 1080: rows 6 to 102 of 108.
        auto top = canvas.at(96, 30);
        auto bottom = canvas.at(96, 78);
        EXPECT_NEAR(top[1], videotest::TOP_GREEN, 8) << seconds;
        EXPECT_NEAR(bottom[1], videotest::BOTTOM_GREEN, 8) << seconds;
        return videotest::frameNumber(top[0], top[2]);
    }

    static test::TempDir* clips;
    test::PlayerRun run;
    bool started = false;
};

test::TempDir* VideoDemoTest::clips = nullptr;

TEST_F(VideoDemoTest, ADemoShowsThePictureOfItsTimeAtItsSpeed) {
    play("{speed: 2}");
    struct Case {
        double seconds;
        int number;
    } cases[] = {{0.0, 0}, {0.5, 25}, {1.0, 50}, {1.98, 99}, {3.0, 99}, {0.2, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(shownAt(c.seconds), c.number) << c.seconds;
    }
}

TEST_F(VideoDemoTest, LoopOneLoopsOverTheStreamsLength) {
    play("{loop: 1}");
    struct Case {
        double seconds;
        int number;
    } cases[] = {{3.96, 99}, {4.2, 5}, {9.0, 25}};
    for (const Case& c : cases) {
        EXPECT_EQ(shownAt(c.seconds), c.number) << c.seconds;
    }
}

TEST_F(VideoDemoTest, VideoNativesReachTheVideoOfAQuadAndIgnoreOtherQuads) {
    play("{}");
    test::ScriptRunner script;
    ASSERT_EQ(script.value("var v = videoLoad('clip.ogv'); var p = imageLoadImage('red.png'); typeof v.ptr + typeof p.ptr"),
              "pointerpointer");
    std::string log = script.log("videoSetSpeed(v.ptr, -1); videoSetFps(v.ptr, -1); videoSetStartTime(v.ptr, -1)");
    EXPECT_NE(log.find("data/clip.ogv', invalidSpeedValue:-1.000000"), std::string::npos) << log;
    EXPECT_NE(log.find("invalidFpsValue:-1.000000"), std::string::npos) << log;
    EXPECT_NE(log.find("invalidStartTimeValue:-1.000000"), std::string::npos) << log;
    log = script.log("videoSetSpeed(p.ptr, -1); videoSetLoop(p.ptr, 1); videoPlay(p.ptr); videoDraw(p.ptr); videoDraw()");
    EXPECT_EQ(log.find("Invalid value"), std::string::npos) << log;
}

}  // namespace
