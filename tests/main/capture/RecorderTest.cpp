// Video export on the player itself, headless: frames at start + n / fps whatever the wall
// clock does, the same pixels a render at that time gives, raw frames or ffmpeg with the song,
// encoders that fail, and stopping with Escape.

#include "EnginePlayer.h"
#include "Settings.h"
#include "capture/EncoderCommand.h"
#include "capture/Recorder.h"
#include "graphics/Fbo.h"
#include "main/audio/AudioFixtures.h"
#include "support/PlayerRun.h"
#include "support/PngFiles.h"
#include "support/TestSupport.h"
#include "time/Timer.h"
#include "ui/Input.h"

#include <SDL.h>
#include <duktape.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr unsigned WIDTH = 96;
constexpr unsigned HEIGHT = 54;

// Colour from the demo time and the position, so every frame and every row differs.
const char* const TIME_SHADER = "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                                "    fragColor = vec4(fract(iTime * 0.37), fragCoord.x / 96.0, fragCoord.y / 54.0, 1.0);\n"
                                "}\n";

const char* const DEMO = "Demo.prototype.init = function() {\n"
                         "    this.loader.addAnimation([{start: 0, duration: 100, layer: 1, image: 'white.png',\n"
                         "        scale: [{uniform2d: 100}], shader: {name: 'time.fs'}}]);\n"
                         "};\n"
                         "Demo.prototype.run = function() {\n"
                         "    this.player.drawAnimation(this.loader);\n"
                         "    if (typeof testAfterFrame === 'function') { testAfterFrame(); }\n"
                         "};\n";

// Set by a test: at this demo time the frame presses Escape, as the viewer would.
double escapeAt = -1.0;

duk_ret_t testAfterFrame(duk_context*) {
    if (escapeAt >= 0.0 && EnginePlayer::getInstance().getTimer()->getTimeInSeconds() >= escapeAt) {
        escapeAt = -1.0;
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&event);
    }
    return 0;
}

std::string ffprobe(const std::vector<std::string>& arguments, const std::string& file) {
    std::vector<std::string> command = {"ffprobe", "-v", "error"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.push_back(file);
    test::ProcessResult result = test::runProcess(command, ".");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

unsigned videoFrames(const std::string& file) {
    std::string out = ffprobe({"-select_streams", "v:0", "-count_frames", "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0"}, file);
    return static_cast<unsigned>(std::stoul(out));
}

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        escapeAt = -1.0;
        run.write("white.png", test::makeSolidPng(4, 4, 255, 255, 255));
        run.write("time.fs", TIME_SHADER);
        run.write("Demo.js", DEMO);
        run.addNative("testAfterFrame", testAfterFrame, 0);
    }

    // The player on a 2 s demo, optionally with a song of that name made by sox.
    void start(const std::string& song = "") {
        if (song.empty()) {
            run.write("script.json", R"({"length": 2})");
        } else {
            audiotest::makeSine(run.root() + "/data/" + song, 2.0);
            run.write("script.json", std::string(R"({"length": 2, "song": )") + nlohmannQuote(song) + "}");
        }
        ASSERT_TRUE(run.start(WIDTH, HEIGHT));
        fbo = run.player().getMainOutputFbo();
        ASSERT_NE(fbo, nullptr);
        ASSERT_EQ(fbo->getWidth(), WIDTH);
    }

    static std::string nlohmannQuote(const std::string& text) {
        std::string quoted = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') {
                quoted += '\\';
            }
            quoted += c;
        }
        return quoted + "\"";
    }

    static std::unique_ptr<Recorder> recorder(bool encode, const std::string& command, const std::string& file, double fps = 30.0) {
        auto r = std::make_unique<Recorder>();
        r->setEncode(encode);
        r->setEncodeCommand(command);
        r->setOutputFile(file);
        r->setFps(fps);
        r->setRecordStartTime(0.0);
        r->setRecordEndTime(2.0);
        return r;
    }

    test::PlayerRun run;
    test::TempDir out;
    Fbo* fbo = nullptr;
};

}  // namespace

TEST_F(RecorderTest, FrameCountCoversTheRangeAndRefusesWhatCannotEnd) {
    EXPECT_EQ(Recorder::frameCount(0.0, 2.0, 30.0), 60u);
    EXPECT_EQ(Recorder::frameCount(10.0, 11.0, 60.0), 60u);
    EXPECT_EQ(Recorder::frameCount(0.0, 0.1, 30.0), 3u);
    EXPECT_EQ(Recorder::frameCount(0.0, 1.0 / 3.0, 3.0), 1u);
    // A length of 0 or less, a rate of 0 and values that are no numbers never divide by zero.
    EXPECT_EQ(Recorder::frameCount(0.0, 0.0, 30.0), 0u);
    EXPECT_EQ(Recorder::frameCount(0.0, -5.0, 30.0), 0u);
    EXPECT_EQ(Recorder::frameCount(0.0, 2.0, 0.0), 0u);
    EXPECT_EQ(Recorder::frameCount(0.0, 2.0, std::nan("")), 0u);
    EXPECT_EQ(Recorder::frameCount(0.0, std::numeric_limits<double>::infinity(), 30.0), 0u);
}

TEST_F(RecorderTest, RawExportHoldsEveryFrameAsTheRenderAtItsTime) {
    start();
    std::string file = out.file("frames.rgb24");
    auto r = recorder(false, "", file);
    ASSERT_TRUE(r->capture(*fbo));
    EXPECT_FALSE(r->isCancelled());
    const size_t frameSize = WIDTH * HEIGHT * 3;
    std::string bytes = test::readFile(file);
    ASSERT_EQ(bytes.size(), 60 * frameSize);
    EXPECT_EQ(r->getFramesWritten(), 60u);
    EXPECT_DOUBLE_EQ(r->getProgress(), 1.0);

    for (unsigned n : {0u, 1u, 29u, 59u}) {
        SCOPED_TRACE(n);
        run.renderAt(n / 30.0);
        test::RgbaImage expected = run.canvas();
        ASSERT_EQ(expected.width, static_cast<int>(WIDTH));
        size_t mismatches = 0;
        for (unsigned y = 0; y < HEIGHT; y++) {
            for (unsigned x = 0; x < WIDTH; x++) {
                std::array<int, 4> pixel = expected.at(static_cast<int>(x), static_cast<int>(y));
                const unsigned char* raw = reinterpret_cast<const unsigned char*>(bytes.data()) + n * frameSize + (y * WIDTH + x) * 3;
                if (raw[0] != pixel[0] || raw[1] != pixel[1] || raw[2] != pixel[2]) {
                    mismatches++;
                }
            }
        }
        EXPECT_EQ(mismatches, 0u);
    }
    // Neighbouring frames differ: each shows its own time, not the wall clock's.
    EXPECT_NE(bytes.compare(0, frameSize, bytes, frameSize, frameSize), 0);
}

TEST_F(RecorderTest, ExportRestoresTheTimerAndNeedsALengthToExport) {
    start();
    Timer* timer = run.player().getTimer();
    timer->setTimeInSeconds(1.25);
    auto r = recorder(false, "", out.file("a.rgb24"));
    r->setRecordStartTime(0.5);
    r->setRecordEndTime(0.5);
    EXPECT_FALSE(r->capture(*fbo));
    EXPECT_FALSE(test::fileExists(out.file("a.rgb24")));

    r->setRecordEndTime(1.0);
    r->setFps(10.0);
    ASSERT_TRUE(r->capture(*fbo));
    EXPECT_EQ(test::readFile(out.file("a.rgb24")).size(), 5u * WIDTH * HEIGHT * 3);
    EXPECT_TRUE(timer->isPause());
    EXPECT_EQ(timer->getTimeInMilliseconds(), 1250u);
}

TEST_F(RecorderTest, FfmpegExportHasEveryFrameAndTheSongWhateverItsName) {
    // Blanks, quotes, a command substitution and a semicolon: a file name, nothing else.
    const std::string song = "my song's \"best\"; $(touch pwned).ogg";
    start(song);
    test::ScopedWorkingDirectory inOut(out.path());
    auto r = recorder(true, EncoderCommand::DEFAULT_TEMPLATE, "video.mp4");
    ASSERT_TRUE(r->capture(*fbo));
    EXPECT_EQ(videoFrames(out.file("video.mp4")), 60u);
    std::string duration = ffprobe({"-select_streams", "v:0", "-show_entries", "stream=duration", "-of", "csv=p=0"}, out.file("video.mp4"));
    EXPECT_NEAR(std::stod(duration), 2.0, 0.05);
    std::string streams = ffprobe({"-show_entries", "stream=codec_type,codec_name", "-of", "csv=p=0"}, out.file("video.mp4"));
    EXPECT_NE(streams.find("aac,audio"), std::string::npos) << streams;
    // What browsers and phones play: H.264 High in 4:2:0, not the High 4:4:4 ffmpeg picks for RGB.
    std::string video = ffprobe({"-select_streams", "v:0", "-show_entries", "stream=codec_name,profile,pix_fmt", "-of", "csv=p=0"},
                                out.file("video.mp4"));
    EXPECT_EQ(video.substr(0, video.find_last_not_of("\n") + 1), "h264,High,yuv420p");
    EXPECT_FALSE(test::fileExists(out.file("pwned")));
    EXPECT_FALSE(test::fileExists(run.root() + "/data/pwned"));
}

TEST_F(RecorderTest, AnEncoderThatFailsOrLeavesEarlyIsAFailedExport) {
    start();
    test::ScopedWorkingDirectory inOut(out.path());
    struct Case {
        std::string command;
        bool succeeds;
    };
    const std::vector<Case> cases = {
        {"false", false},                                   // fails at once
        {"head -c 1000", false},                            // takes a little, exits 0, the rest hits a closed pipe
        {"sh -c 'cat > /dev/null; exit 3'", false},         // reads everything, then fails
        {"/nonexistent/encoder <outputFile>", false},       // cannot start
        {"", false},                                        // no command at all
        {"sh -c 'cat > \"$0\"' <outputFile>", true},        // a working encoder of our own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        auto r = recorder(true, c.command, "own.raw", 10.0);
        EXPECT_EQ(r->capture(*fbo), c.succeeds);
        EXPECT_FALSE(r->isRecording());
        // The player is still there and draws.
        run.renderAt(0.5);
        EXPECT_FALSE(run.canvas().empty());
    }
    EXPECT_EQ(test::readFile(out.file("own.raw")).size(), 20u * WIDTH * HEIGHT * 3);
}

TEST_F(RecorderTest, EscapeStopsTheExportAndLeavesAPlayableFile) {
    start();
    test::ScopedWorkingDirectory inOut(out.path());
    escapeAt = 1.0;
    auto r = recorder(true, EncoderCommand::SILENT_TEMPLATE, "partial.mp4");
    ASSERT_TRUE(r->capture(*fbo));
    EXPECT_TRUE(r->isCancelled());
    // Escape pressed while frame 30 (1.0 s) was drawn is read with the input of frame 31,
    // which is the last one: frames 0 to 31.
    EXPECT_EQ(r->getFramesWritten(), 32u);
    EXPECT_EQ(videoFrames(out.file("partial.mp4")), 32u);
    EXPECT_TRUE(run.player().getInput()->isUserExit());
}
