// Videos as textures: the picture of the demo time read back from the texture, speed, seeking
// back, the end, the start time, looping, the controls, a slow decode, reloads and files that
// are no video. The demo clock is a timer on a clock the test moves.

#include "graphics/TextureOpenGl.h"
#include "graphics/model/TexturedQuad.h"
#include "graphics/video/VideoFileTheora.h"
#include "main/audio/AudioFixtures.h"
#include "main/graphics/video/VideoClips.h"
#include "support/GlTestSupport.h"
#include "support/ProjectFolder.h"
#include "support/TestSupport.h"
#include "time/Timer.h"
#include "Logger.h"
#include "Settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace {

// What a video's texture shows.
struct Shown {
    int width = 0;
    int height = 0;
    int number = -1;  // from the colour of the upper half's middle
    int topGreen = 0;
    int bottomGreen = 0;
};

// Reads the whole texture back from the GPU and samples one pixel in each half. Without an OpenGL
// texture the result keeps its defaults: size 0 x 0 and number -1, which no picture of a clip has.
Shown shown(const VideoFile& video) {
    Shown result;
    auto* texture = dynamic_cast<TextureOpenGl*>(video.getTexture());
    if (texture == nullptr) {
        return result;
    }
    result.width = texture->getWidth();
    result.height = texture->getHeight();
    // Four bytes per pixel keep each row a multiple of four bytes, so OpenGL's default pack
    // alignment adds no padding, whatever the width.
    std::vector<unsigned char> bytes(static_cast<size_t>(result.width * result.height * 4));
    glBindTexture(GL_TEXTURE_2D, texture->getId());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // Texture row 0 is the bottom of the picture.
    auto at = [&](int x, int yFromTop) {
        // In a 40 x 24 picture the upper sample, 6 rows from the top, is texture row 17, and the
        // lower one, 18 from the top, is row 5.
        return bytes.data() + (static_cast<size_t>(result.height - 1 - yFromTop) * static_cast<size_t>(result.width) + x) * 4;
    };
    const unsigned char* top = at(result.width / 2, result.height / 4);
    const unsigned char* bottom = at(result.width / 2, result.height * 3 / 4);
    // Red and blue are the same in both halves, so one sample gives the number; only green tells
    // top from bottom.
    result.number = videotest::frameNumber(top[0], top[2]);
    result.topGreen = top[1];
    result.bottomGreen = bottom[1];
    return result;
}

class VideoFileTheoraTest : public ::testing::Test {
protected:
    // Encoding is slow, so the clips are made once for the suite; tests copy them into their own
    // project and never change the originals.
    static void SetUpTestSuite() {
        clips = new test::TempDir();
        videotest::makeClip(clips->file("clip.ogv"), {});
        videotest::Clip small;
        small.width = 24;
        small.height = 16;
        // 30 pictures at 25 per second last 1.2 s, the loop length the reload test expects.
        small.frames = 30;
        videotest::makeClip(clips->file("small.ogv"), small);
        audiotest::makeSine(clips->file("song.ogg"), 1.0);
    }
    static void TearDownTestSuite() {
        delete clips;
        clips = nullptr;
    }

    void SetUp() override {
        // The window comes first because textures and the read back in shown() need a current
        // OpenGL context.
        glWindow = std::make_unique<test::GlWindow>(32, 32);
        ASSERT_TRUE(glWindow->isOpen());
        // The timer asks this function for the clock, so demo time passes only when a test changes
        // `now`.
        timer = std::make_unique<Timer>([this]() { return now; });
        timer->start();
        VideoFile::setTimer(timer.get());
        Settings::logger.logLevel = LOG_LEVEL_DEBUG;
    }
    void TearDown() override {
        // The timer is destroyed with the fixture's members after this, so the pointer set in
        // SetUp is cleared first. A test's videos are locals and are gone by now, while the window
        // was still open.
        VideoFile::setTimer(nullptr);
        glWindow.reset();
    }

    // The clip copied into the project's data folder as `name`.
    void put(const std::string& clip, const std::string& name) { project.write("data/" + name, test::readFile(clips->file(clip))); }

    // Creates the video through the factory and loads it, with the load's output in `log`. The
    // caller owns the video even when loading failed, so a test can look at what a refused file
    // leaves behind; `loaded` tells the two apart.
    std::unique_ptr<VideoFileTheora> load(const std::string& name, bool& loaded, std::string& log) {
        auto* video = dynamic_cast<VideoFileTheora*>(VideoFile::newInstance(name));
        EXPECT_NE(video, nullptr) << name;
        loaded = false;
        if (video != nullptr) {
            log = test::captureOutput([&]() { loaded = video->load(); });
        }
        return std::unique_ptr<VideoFileTheora>(video);
    }
    // A failed load is only noted here and the video is still returned, so the tests' null check
    // catches a missing instance, not a failed load.
    std::unique_ptr<VideoFileTheora> loadClip() {
        put("clip.ogv", "clip.ogv");
        bool loaded = false;
        std::string log;
        auto video = load("clip.ogv", loaded, log);
        EXPECT_TRUE(loaded) << log;
        return video;
    }

    // Moves the demo clock to `seconds` (the timer running) and draws the video there.
    std::string drawAt(VideoFile& video, double seconds) {
        // Half a millisecond is added so that the cast rounds to the nearest one instead of
        // cutting: 0.078 s becomes START + 78 even if the product falls just short of 78.
        now = START + static_cast<uint64_t>(seconds * 1000.0 + 0.5);
        // The timer has to take in the new clock value before the draw, or the video would be
        // drawn at the previous time.
        timer->update();
        return test::captureOutput([&]() { video.draw(); });
    }

    static test::TempDir* clips;
    // Far from 0: the timer reads a clock time of 0 as "not paused".
    static constexpr uint64_t START = 1000000;
    // Declared before the timer, whose clock function reads it, so it is destroyed after it.
    uint64_t now = START;
    test::SettingsGuard settings;
    std::unique_ptr<test::GlWindow> glWindow;
    test::ProjectFolder project;
    std::unique_ptr<Timer> timer;
};

test::TempDir* VideoFileTheoraTest::clips = nullptr;

TEST_F(VideoFileTheoraTest, LoadShowsTheFirstPictureUprightAndLogsTheStream) {
    put("clip.ogv", "clip.ogv");
    bool loaded = false;
    std::string log;
    auto video = load("clip.ogv", loaded, log);
    ASSERT_TRUE(loaded) << log;
    EXPECT_NE(log.find("Loaded video 'data/clip.ogv'! dimensions:40x24, fps:25.00, audio:false, video:true"), std::string::npos)
        << log;
    EXPECT_EQ(video->getWidth(), 40);
    EXPECT_EQ(video->getHeight(), 24);
    EXPECT_EQ(video->getCodecType(), VideoFileTheora::THEORA);
    EXPECT_EQ(video->getState(), VideoFile::STOPPED);
    EXPECT_DOUBLE_EQ(video->getFps(), 25.0);
    // Taken from the stream, so that looping works.
    EXPECT_FLOAT_EQ(video->getLoopLength(), 4.0f);
    EXPECT_EQ(video->getModifyGracePeriod(), 1000);
    EXPECT_EQ(video->getTexture()->getFormat(), TextureFormat::RGB);
    Shown first = shown(*video);
    EXPECT_EQ(first.number, 0);
    EXPECT_NEAR(first.topGreen, videotest::TOP_GREEN, 6);
    EXPECT_NEAR(first.bottomGreen, videotest::BOTTOM_GREEN, 6);
}

TEST_F(VideoFileTheoraTest, PictureNShowsFromTimeNOverFps) {
    auto video = loadClip();
    ASSERT_NE(video, nullptr);
    video->play();
    struct Case {
        double seconds;
        // The number is the time times 25, rounded down: 0.078 s gives 1.95, so picture 1 still
        // shows, and 0.5 s gives 12.5, so picture 12. 1.16 s is exactly where picture 29 begins; a
        // product cut off just below 29 would show 28.
        int number;
    } cases[] = {{0.0, 0}, {0.04, 1}, {0.078, 1}, {0.08, 2}, {0.5, 12}, {1.0, 25}, {1.16, 29}, {2.0, 50}, {3.96, 99}};
    for (const Case& c : cases) {
        drawAt(*video, c.seconds);
        EXPECT_EQ(video->getLastFrame(), static_cast<uint32_t>(c.number)) << c.seconds;
        EXPECT_EQ(shown(*video).number, c.number) << c.seconds;
    }
    // After the last picture the texture keeps it.
    for (double seconds : {4.5, 60.0}) {
        // Both times lie past the clip's 4 seconds, and looping is off.
        drawAt(*video, seconds);
        EXPECT_EQ(shown(*video).number, 99) << seconds;
    }
}

TEST_F(VideoFileTheoraTest, SpeedTwoShowsPictureFiftyAtOneSecond) {
    auto video = loadClip();
    ASSERT_NE(video, nullptr);
    video->setSpeed(2.0);
    video->play();
    // One second at double speed is 2 s into the clip, and 2 x 25 is 50.
    drawAt(*video, 1.0);
    EXPECT_EQ(video->getLastFrame(), 50u);
    EXPECT_EQ(shown(*video).number, 50);
}

TEST_F(VideoFileTheoraTest, SeekingBackMoreThanHalfASecondRestartsDecoding) {
    auto video = loadClip();
    ASSERT_NE(video, nullptr);
    video->play();
    // Going forward from 0 to 3 s skips many pictures at once, which must not count as a reason to
    // restart.
    EXPECT_EQ(drawAt(*video, 3.0).find("Start decode again"), std::string::npos);
    EXPECT_EQ(shown(*video).number, 75);
    // A small step back keeps the picture until the time catches up.
    EXPECT_EQ(drawAt(*video, 2.6).find("Start decode again"), std::string::npos);
    EXPECT_EQ(shown(*video).number, 75);
    // From picture 75, at 3.0 s, this is 2 s back, beyond the half second that the step to 2.6 s
    // stayed within.
    std::string log = drawAt(*video, 1.0);
    EXPECT_NE(log.find("Start decode again 'data/clip.ogv'"), std::string::npos) << log;
    EXPECT_EQ(shown(*video).number, 25);
    // After the restart decoding simply runs on: 1.2 x 25 is 30.
    drawAt(*video, 1.2);
    EXPECT_EQ(shown(*video).number, 30);
}

TEST_F(VideoFileTheoraTest, BeforeItsStartTimeAVideoChangesNothingAndDecodesNothing) {
    auto video = loadClip();
    ASSERT_NE(video, nullptr);
    video->play();
    drawAt(*video, 1.0);
    ASSERT_EQ(shown(*video).number, 25);
    video->setStartTime(10.0f);
    // The video's own time is now 9 - 10 = -1 s.
    drawAt(*video, 9.0);
    // The decoder object itself is gone, not just idle, while the texture keeps the last picture
    // drawn.
    EXPECT_EQ(video->getCodec()->decoder, nullptr);
    EXPECT_EQ(shown(*video).number, 25);
    // From its start time on it plays from its beginning.
    drawAt(*video, 10.4);
    EXPECT_EQ(shown(*video).number, 10);
}

TEST_F(VideoFileTheoraTest, LoopingWrapsAtTheStreamsLength) {
    auto video = loadClip();
    ASSERT_NE(video, nullptr);
    video->setLoop(true);
    video->play();
    struct Case {
        double seconds;
        int number;
    } cases[] = {{3.96, 99}, {4.2, 5}, {5.0, 25}, {8.04, 1}, {11.96, 99}, {12.0, 0}};
    for (const Case& c : cases) {
        drawAt(*video, c.seconds);
        EXPECT_EQ(shown(*video).number, c.number) << c.seconds;
    }
}

TEST_F(VideoFileTheoraTest, ControlsRefuseInvalidValuesAndPauseTogglesAroundTheDemoTime) {
    auto video = loadClip();
    ASSERT_NE(video, nullptr);
    std::string log = test::captureOutput([&]() {
        video->setSpeed(-1.0);
        video->setFps(-2.0);
        video->setStartTime(-3.0f);
        // The value itself is valid; it is refused because the video is still stopped.
        video->setTime(3.0f);
    });
    EXPECT_NE(log.find("Invalid value given! video:'data/clip.ogv', invalidSpeedValue:-1.000000"), std::string::npos) << log;
    EXPECT_NE(log.find("Invalid value given! video:'data/clip.ogv', invalidFpsValue:-2.000000"), std::string::npos) << log;
    EXPECT_NE(log.find("Invalid value given! video:'data/clip.ogv', invalidStartTimeValue:-3.000000"), std::string::npos) << log;
    EXPECT_NE(log.find("You can't rewind video 'data/clip.ogv' when it's not playing!"), std::string::npos) << log;
    // Not numbers (what a script's missing argument becomes) are as invalid.
    log = test::captureOutput([&]() {
        // Comparisons with NaN are false and infinity is not negative, so a plain test for values
        // below zero would let these three through.
        video->setSpeed(std::nan(""));
        video->setFps(HUGE_VAL);
        video->setStartTime(std::nanf(""));
    });
    EXPECT_NE(log.find("invalidSpeedValue:nan"), std::string::npos) << log;
    EXPECT_NE(log.find("invalidFpsValue:inf"), std::string::npos) << log;
    EXPECT_NE(log.find("invalidStartTimeValue:nan"), std::string::npos) << log;
    // A refused call must leave the old value in place, not only log.
    EXPECT_DOUBLE_EQ(video->getSpeed(), 1.0);
    EXPECT_DOUBLE_EQ(video->getFps(), 25.0);
    EXPECT_FLOAT_EQ(video->getStartTime(), 0.0f);
    EXPECT_EQ(video->getState(), VideoFile::STOPPED);

    video->play();
    drawAt(*video, 2.0);
    video->pause();
    EXPECT_EQ(video->getState(), VideoFile::PAUSED);
    EXPECT_FLOAT_EQ(video->getPauseTime(), 2.0f);
    EXPECT_TRUE(video->getCodec()->decoder->isPaused());
    // The video is paused but the demo clock runs on, so the pause lasts 3 s of demo time while
    // picture 50 stays.
    drawAt(*video, 5.0);
    EXPECT_EQ(shown(*video).number, 50);
    video->pause();
    EXPECT_EQ(video->getState(), VideoFile::PLAYING);
    // The 3 s spent paused are added to the start time, so playback goes on from where it stopped:
    // 5.4 - 3.0 is 2.4 s, picture 60.
    EXPECT_FLOAT_EQ(video->getStartTime(), 3.0f);
    EXPECT_FALSE(video->getCodec()->decoder->isPaused());
    drawAt(*video, 5.4);
    EXPECT_EQ(shown(*video).number, 60);

    log = test::captureOutput([&]() { video->setTime(std::nanf("")); });
    EXPECT_NE(log.find("Invalid value given! video:'data/clip.ogv', invalidTimeValue:nan"), std::string::npos) << log;
    EXPECT_FLOAT_EQ(video->getStartTime(), 3.0f);
    // setTime(t) makes the video show time t now.
    video->setTime(1.0f);
    // The demo time is the same as in the last draw, so the change from picture 60 to 25 comes
    // from setTime alone.
    drawAt(*video, 5.4);
    EXPECT_EQ(shown(*video).number, 25);
    video->stop();
    EXPECT_EQ(video->getState(), VideoFile::STOPPED);
    EXPECT_FLOAT_EQ(video->getStartTime(), 0.0f);
    // The start time is 0 again, yet a stopped video draws nothing new, so the texture keeps
    // picture 25.
    drawAt(*video, 6.0);
    EXPECT_EQ(shown(*video).number, 25);
}

TEST_F(VideoFileTheoraTest, ASlowDecodeHoldsTheDemoBackInsteadOfJumpingAhead) {
    auto video = loadClip();
    ASSERT_NE(video, nullptr);
    video->play();
    drawAt(*video, 0.0);
    // A decoder that makes no progress for 1.3 s.
    TheoraDecoder* decoder = video->getCodec()->decoder.get();
    // Paused on the decoder and not through the video, whose state stays PLAYING, so draw() waits
    // for a picture that does not come.
    decoder->setPaused(true);
    // draw() blocks this thread, so another one has to let the decoder go. It uses a plain pointer
    // into the video and must be joined before the video is destroyed.
    std::thread release([decoder]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        decoder->setPaused(false);
    });
    std::string log = drawAt(*video, 2.0);
    release.join();
    EXPECT_NE(log.find("ms. Slowness... video:data/clip.ogv"), std::string::npos) << log;
    // Once, however long the wait.
    EXPECT_EQ(test::logHeaders(log, " INFO:").size(), 1u) << log;
    // The draw still ends with the picture of the time it was asked for, 2.0 s.
    EXPECT_EQ(shown(*video).number, 50);
    // Set back by the second it waited before pausing, and running again.
    EXPECT_FALSE(timer->isPause());
    // The test's clock has stood at 2.0 s throughout, so one second less leaves about 1.0. The
    // tolerance is there because the wait itself runs in real time.
    timer->update();
    EXPECT_NEAR(timer->getTimeInSeconds(), 1.0, 0.1);
}

TEST_F(VideoFileTheoraTest, AReloadShowsTheNewVideoInTheSameTexture) {
    auto video = loadClip();
    ASSERT_NE(video, nullptr);
    // Declared after the video it is made from, so it is destroyed first.
    std::unique_ptr<TexturedQuad> quad(TexturedQuad::newInstance(video.get()));
    ASSERT_NE(quad, nullptr);
    Texture* texture = video->getTexture();
    video->setSpeed(3.0);
    video->setLoop(true);
    video->play();
    drawAt(*video, 1.0);
    ASSERT_EQ(shown(*video).number, 75);

    // Another clip under the same name: a reload has to pick up the new content, size and length.
    put("small.ogv", "clip.ogv");
    std::string log = test::captureOutput([&]() { EXPECT_TRUE(video->load()); });
    EXPECT_NE(log.find("dimensions:24x16"), std::string::npos) << log;
    EXPECT_EQ(video->getTexture(), texture);
    // The quad was made before the reload, so the texture object has to stay the same for it to
    // show the new video.
    EXPECT_EQ(quad->getTexture(0), texture);
    // The underscore keeps this from hiding the fixture's clock `now`.
    Shown now_ = shown(*video);
    EXPECT_EQ(now_.width, 24);
    EXPECT_EQ(now_.height, 16);
    EXPECT_EQ(now_.number, 0);
    // Stopped, with the settings of a new video and the new stream's length.
    EXPECT_EQ(video->getState(), VideoFile::STOPPED);
    EXPECT_DOUBLE_EQ(video->getSpeed(), 1.0);
    EXPECT_FALSE(video->getLoop());
    EXPECT_FLOAT_EQ(video->getLoopLength(), 1.2f);
}

TEST_F(VideoFileTheoraTest, FilesThatAreNoVideoAreRefusedByName) {
    audiotest::makeSine(project.root() + "/data/song.ogg", 1.0);
    project.write("data/text.ogv", "not a video\n");
    std::string clip = test::readFile(clips->file("clip.ogv"));
    // Searching from offset 4 skips the first page's own marker. The cut falls 100 bytes into the
    // second page, so the identification header is whole but the headers after it are not.
    project.write("data/cut.ogv", clip.substr(0, clip.find("OggS", 4) + 100));
    struct Case {
        const char* name;
        const char* reason;
    } cases[] = {
        {"song.ogg", "no video stream (only sound)"},
        {"text.ogv", "no Ogg Theora video stream"},
        {"cut.ogv", "the file ends inside the video headers"},
    };
    for (const Case& c : cases) {
        // Starts as true so that only a load that really reports failure passes the check.
        bool loaded = true;
        std::string log;
        auto video = load(c.name, loaded, log);
        ASSERT_NE(video, nullptr);
        EXPECT_FALSE(loaded) << c.name;
        std::string path = std::string("data/") + c.name;
        EXPECT_NE(log.find("Could not initialize video! '" + path + "'"), std::string::npos) << log;
        EXPECT_NE(log.find("Could not read video. file:'" + path + "', reason:'" + c.reason + "'"), std::string::npos) << log;
        EXPECT_NE(log.find("Could not load video '" + path + "'!"), std::string::npos) << log;
        EXPECT_EQ(video->getTexture(), nullptr);
        // Drawing a video that did not load does nothing.
        video->play();
        EXPECT_EQ(drawAt(*video, 1.0), "");
    }
    // Not videos at all: refused by the factory.
    EXPECT_EQ(VideoFile::newInstance("picture.png"), nullptr);
    EXPECT_EQ(VideoFile::newInstance("noExtension"), nullptr);
}

}  // namespace
