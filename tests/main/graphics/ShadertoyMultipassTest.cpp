// Shadertoy multipass effects as one definition: buffers that read their own last frame, the
// order of passes within a frame, the keyboard, the common file, seeking, exporting, and frame
// buffer options of ordinary definitions. Each test draws through the player and reads pixels.

#include "Logger.h"
#include "Settings.h"
#include "EnginePlayer.h"
#include "graphics/Fbo.h"
#include "graphics/Shader.h"
#include "graphics/Texture.h"
#include "io/FileRefreshManager.h"
#include "io/MemoryManager.h"
#include "ui/Input.h"
#include "main/graphics/video/VideoClips.h"
#include "support/PlayerRun.h"
#include "support/TestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A small canvas keeps the many frames cheap to draw and read back, and its centre is the pixel
// (16, 9).
constexpr unsigned WIDTH = 32;
constexpr unsigned HEIGHT = 18;

// The image pass that shows bufferA's red, green and blue as they are (alpha 1).
const char* const SHOW_CHANNEL0 = R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    fragColor = vec4(texture(iChannel0, fragCoord / iResolution.xy).rgb, 1.0);
})";

// Wraps a definition, written as a JavaScript object, in a whole Demo.js. The scene has no frame
// buffer of its own, so the effect lands on the canvas that the tests read. std::to_string() turns
// 100 into "100.000000", which JavaScript reads as the same number.
std::string effectDemo(const std::string& definition, double duration = 100) {
    return "Demo.prototype.init = function() {\n"
           "    this.loader.setScene('main', {useFbo: false});\n"
           "    this.loader.addAnimation({start: 0, duration: " +
           std::to_string(duration) + ", layer: 1, shadertoy: " + definition + "});\n};\n";
}

// The song is left empty, so the demo plays without music, and the length must cover the times
// that a test renders.
void writeScript(test::PlayerRun& run, double length = 100) {
    run.write("script.json", R"({"song": "", "length": )" + std::to_string(length) + "}");
}

// The colour of the canvas's centre.
std::array<int, 4> centre(const test::PlayerRun& run) {
    test::RgbaImage canvas = run.canvas();
    return canvas.at(canvas.width / 2, canvas.height / 2);
}

// The level from 0 to 255 that a shader's output has in an eight-bit picture, clamped first and
// then rounded: 0.46875 * 255 is 119.53 and gives 120.
int byte(double value) {
    return static_cast<int>(std::lround(std::min(1.0, std::max(0.0, value)) * 255.0));
}

// One frame buffer format with a step to add up, and the level the canvas must show at the end.
struct FormatCase {
    const char* format;
    // bufferA adds `step` each frame; the image shows it times `scale`.
    double step;
    // Brings the small sum into the visible range: 30 steps of 0.001 are 0.03, and times 25 they
    // show as 0.75, or level 191.
    double scale;
    // The value after `frames` frames as the format keeps it.
    int expected;
};

// In rgba8 a step of 0.001 is about a quarter of one level (0.255), so every frame rounds back to
// 0 and the sum never starts. This is why the last case expects 0 where the float formats expect
// 191.
TEST(ShadertoyMultipassTest, FeedbackBufferAccumulatesItsStepEveryFrameInItsFormat) {
    const int frames = 30;
    // A sixteenth is exact in every format; a thousandth survives in floats only: eight bits
    // round it away at every frame.
    const FormatCase cases[] = {
        {"rgba32f", 1.0 / 16.0, 1.0 / 4.0, byte(frames / 16.0 / 4.0)},
        {"rgba32f", 0.001, 25.0, byte(frames * 0.001 * 25.0)},
        {"rgba16f", 0.001, 25.0, byte(frames * 0.001 * 25.0)},
        {"rgba8", 0.001, 25.0, 0},
    };
    for (const FormatCase& format : cases) {
        SCOPED_TRACE(std::string(format.format) + " step " + std::to_string(format.step));
        // A new player for each format, so that no buffer carries a sum over from the case before.
        test::PlayerRun run;
        // bufferA has itself as channel 0, which gives it its own picture of the frame before.
        run.write("bufferA.fs", "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                                "    fragColor = texture(iChannel0, fragCoord / iResolution.xy) + vec4(" +
                                    std::to_string(format.step) + ");\n}\n");
        run.write("image.fs", "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                              "    fragColor = vec4(texture(iChannel0, fragCoord / iResolution.xy).rgb * " +
                                  std::to_string(format.scale) + ", 1.0);\n}\n");
        run.write("Demo.js", effectDemo(std::string("{bufferA: {file: 'bufferA.fs', format: '") + format.format +
                                        "', channels: ['bufferA']}, image: {file: 'image.fs', channels: ['bufferA']}}"));
        writeScript(run);
        ASSERT_TRUE(run.start(WIDTH, HEIGHT));
        for (int frame = 0; frame < frames; frame++) {
            run.renderAt(frame / 10.0);
            // Comparing doubles with == is sound here, since both sides are the same power of two.
            // Frame 0 must already show one step, 1/64 or level 4, because the buffer is drawn
            // before the image pass reads it.
            if (format.step == 1.0 / 16.0) {
                // Every frame on the way: the first reads transparent black.
                EXPECT_NEAR(centre(run)[0], byte((frame + 1) / 16.0 / 4.0), 1) << "frame " << frame;
            }
        }
        EXPECT_NEAR(centre(run)[0], format.expected, 1);
    }
}

// Passes are drawn in the order A, B, C, image. A buffer that reads an earlier pass gets this
// frame's picture, and one that reads a later pass gets the picture of the frame before.
TEST(ShadertoyMultipassTest, BuffersReadThisFramesPictureOfEarlierPassesAndThePreviousOfLaterOnes) {
    test::PlayerRun run;
    // B writes (frame + 1) / 16; A, drawn before B, copies B; C, drawn after A, copies A.
    run.write("copy.fs", SHOW_CHANNEL0);
    // The value grows with the frame number, so the level of a pixel tells which frame it came
    // from.
    run.write("count.fs", R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    fragColor = vec4(float(iFrame + 1) / 16.0);
})");
    run.write("image.fs", R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    fragColor = vec4(texture(iChannel0, uv).r, texture(iChannel1, uv).r, texture(iChannel2, uv).r, 1.0);
})");
    run.write("Demo.js", effectDemo("{bufferA: {file: 'copy.fs', channels: ['bufferB']},"
                                    " bufferB: {file: 'count.fs'},"
                                    " bufferC: {file: 'copy.fs', channels: ['bufferA']},"
                                    " image: {file: 'image.fs', channels: ['bufferA', 'bufferB', 'bufferC']}}"));
    writeScript(run);
    ASSERT_TRUE(run.start(WIDTH, HEIGHT));
    for (int frame = 0; frame < 8; frame++) {
        run.renderAt(frame / 10.0);
        std::array<int, 4> pixel = centre(run);
        // At frame 3, B shows 4/16 (level 64), while A still has the 3/16 (level 48) that B drew a
        // frame earlier. At frame 0 there is no earlier picture, and A must be black.
        EXPECT_NEAR(pixel[0], byte(frame / 16.0), 1) << "A: B's previous frame, at frame " << frame;
        EXPECT_NEAR(pixel[1], byte((frame + 1) / 16.0), 1) << "B at frame " << frame;
        // C must equal A. Had it read A's previous picture instead, it would lag one more frame
        // behind and show (frame - 1) / 16.
        EXPECT_NEAR(pixel[2], byte(frame / 16.0), 1) << "C: A of this frame, at frame " << frame;
    }
}

// A column drawn at the left edge on the first frame moves one pixel right a frame: a buffer's
// texel is 1 / iResolution, in the pixels of its frame buffer, not in the demo's canvas units.
TEST(ShadertoyMultipassTest, BufferTexelIsOnePixelOfItsFrameBuffer) {
    test::PlayerRun run;
    // Pixel centres are at 0.5, 1.5 and so on, so step(fragCoord.x, 1.0) is 1 in the first column
    // only. From the second frame on, that column is cleared and every other pixel copies its left
    // neighbour.
    run.write("shift.fs", R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    if (iFrame == 0) {
        fragColor = vec4(step(fragCoord.x, 1.0));
        return;
    }
    fragColor = fragCoord.x < 1.0 ? vec4(0.0) : texture(iChannel0, (fragCoord - vec2(1.0, 0.0)) / iResolution.xy);
})");
    run.write("image.fs", SHOW_CHANNEL0);
    // Nearest sampling keeps the column sharp; blending would spread it over its neighbours after
    // a few frames.
    run.write("Demo.js", effectDemo("{bufferA: {file: 'shift.fs', channels: [{name: 'bufferA', filter: 'nearest'}]},"
                                    " image: {file: 'image.fs', channels: [{name: 'bufferA', filter: 'nearest'}]}}"));
    // The canvas units differ from the 32 pixels of the window on purpose. A texel taken as 1/1920
    // would be a sixtieth of a pixel here, and the column would stand still.
    run.write("script.json", R"({"song": "", "length": 100, "graphics": {"canvasWidth": 1920, "canvasHeight": 1080}})");
    ASSERT_TRUE(run.start(WIDTH, HEIGHT));
    for (int frame = 0; frame < 5; frame++) {
        run.renderAt(frame / 10.0);
        test::RgbaImage canvas = run.canvas();
        // The columns below are compared one by one, so the picture must have the window's width
        // and not that of the canvas units.
        ASSERT_EQ(canvas.width, static_cast<int>(WIDTH));
        for (int x = 0; x < 8; x++) {
            // Exactly one of the first eight columns is white in each frame: column 0 at frame 0,
            // column 4 at frame 4.
            EXPECT_EQ(canvas.at(x, HEIGHT / 2)[0], x == frame ? 255 : 0) << "x " << x << ", frame " << frame;
        }
    }
}

// A picture, a video (playing from the definition's start) and the music as channels.
TEST(ShadertoyMultipassTest, PicturesVideosAndTheMusicAreChannels) {
    test::PlayerRun run;
    videotest::makeClip(run.root() + "/data/clip.ogv", videotest::Clip{});
    test::RgbaImage green;
    green.width = 4;
    green.height = 4;
    for (int i = 0; i < 16; i++) {
        // The level 180 is neither black nor full green, so a missing texture cannot pass for this
        // picture.
        green.pixels.insert(green.pixels.end(), {0, 180, 0, 255});
    }
    ASSERT_TRUE(test::writeRgbaPng(green, run.root() + "/data/green.png"));
    // The left half takes red and blue from the video and green from the picture, so one pixel
    // tests both. The right half shows the value that the music texture has at a height of 0.75,
    // its waveform part.
    run.write("image.fs", R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    vec4 video = texture(iChannel0, vec2(0.5, 0.5));
    vec4 picture = texture(iChannel1, uv);
    float wave = texture(iChannel2, vec2(0.5, 0.75)).x;
    fragColor = uv.x < 0.5 ? vec4(video.r, picture.g, video.b, 1.0) : vec4(vec3(wave), 1.0);
})");
    // The place in the list is the channel number: the clip is iChannel0, the picture iChannel1
    // and the music iChannel2.
    run.write("Demo.js", effectDemo("{image: {file: 'image.fs', channels: ['clip.ogv', 'green.png', 'music']}}"));
    writeScript(run);
    Settings::logger.logLevel = LOG_LEVEL_WARNING;
    std::string log = test::captureOutput([&]() {
        ASSERT_TRUE(run.start(WIDTH, HEIGHT));
        // The first frame starts the definition, and the video with it, so that 0.22 seconds of it
        // have passed at the second.
        run.renderAt(0.0);
        run.renderAt(0.22);
    });
    test::RgbaImage canvas = run.canvas();
    std::array<int, 4> left = canvas.at(WIDTH / 4, HEIGHT / 2);
    EXPECT_NEAR(videotest::frameNumber(left[0], left[2]), 5, 1) << left[0] << ", " << left[2];
    EXPECT_NEAR(left[1], 180, 2);
    // A silent waveform lies in the middle of the range, at 0.5 or level 128, not at 0.
    EXPECT_NEAR(canvas.at(3 * WIDTH / 4, HEIGHT / 2)[0], 128, 2) << "the silent waveform";
    EXPECT_TRUE(test::logHeaders(log, "ERROR").empty()) << log;
}

// Puts a key event into SDL's queue, as a real key would. The queue is only read when pollEvents()
// runs. The ASSERT inside leaves just this function, so the caller goes on after a failure.
void sendKey(SDL_EventType type, SDL_Keycode key) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

TEST(ShadertoyMultipassTest, KeyboardTextureShowsHeldPressedAndToggledKeys) {
    test::PlayerRun run;
    // Each key has a column in this texture: row 0 tells whether it is held, row 1 whether it was
    // pressed in this frame, and row 2 flips at each press. The three rows go to red, green and
    // blue.
    run.write("image.fs", R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    const int KEY_A = 65;
    fragColor = vec4(texelFetch(iChannel0, ivec2(KEY_A, 0), 0).x, texelFetch(iChannel0, ivec2(KEY_A, 1), 0).x,
                     texelFetch(iChannel0, ivec2(KEY_A, 2), 0).x, 1.0);
})");
    run.write("Demo.js", effectDemo("{image: {file: 'image.fs', channels: ['keyboard']}}"));
    writeScript(run);
    ASSERT_TRUE(run.start(WIDTH, HEIGHT));
    struct Step {
        int event;  // SDL_KEYDOWN, SDL_KEYUP or 0 for none
        std::array<int, 3> held_pressed_toggled;
    };
    // The pressed value lasts a single frame, so it is 0 in the third step although the key is
    // still down. Letting go clears the held value but not the toggle, and the second press turns
    // the toggle back to 0.
    const Step steps[] = {
        {0, {0, 0, 0}},
        {SDL_KEYDOWN, {255, 255, 255}},
        {0, {255, 0, 255}},
        {SDL_KEYUP, {0, 0, 255}},
        {SDL_KEYDOWN, {255, 255, 0}},
    };
    int frame = 0;
    for (const Step& step : steps) {
        if (step.event != 0) {
            // SDLK_a has the code 97, but the shader reads column 65, so the engine has to
            // translate SDL's key codes.
            sendKey(static_cast<SDL_EventType>(step.event), SDLK_a);
        }
        // Called in steps without an event too, since the pressed value must be cleared when a new
        // frame brings no new press.
        run.player().getInput()->pollEvents();
        run.renderAt(frame++ / 10.0);
        std::array<int, 4> pixel = centre(run);
        EXPECT_EQ(pixel[0], step.held_pressed_toggled[0]) << "held, frame " << frame;
        EXPECT_EQ(pixel[1], step.held_pressed_toggled[1]) << "pressed, frame " << frame;
        EXPECT_EQ(pixel[2], step.held_pressed_toggled[2]) << "toggled, frame " << frame;
    }
}

TEST(ShadertoyMultipassTest, CommonFileIsSharedAndItsErrorsNameItsOwnLines) {
    test::PlayerRun run;
    // bufferA uses tint() and the image pass uses HALF, so the first effect draws correctly only
    // if both passes get this file.
    run.write("common.fs", "// shared by every pass\nconst float HALF = 0.5;\nvec3 tint() { return vec3(HALF, 0.25, 1.0); }\n");
    run.write("bufferA.fs", "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n    fragColor = vec4(tint(), 1.0);\n}\n");
    run.write("image.fs", "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                          "    fragColor = vec4(texture(iChannel0, fragCoord / iResolution.xy).rgb * HALF * 2.0, 1.0);\n}\n");
    run.write("broken.fs", "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n    fragColor = vec4(tint(), 1.0)\n}\n");
    run.write("brokenCommon.fs", "const float HALF = 0.5;\n\nfloat oops() { return 1.0 }\n");
    run.write("image2.fs", "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n    fragColor = vec4(HALF);\n}\n");
    // Only the first effect is ever on screen, since the test renders at 0.5 seconds. The two
    // broken ones start at 1 and 2 seconds, so their errors must already come up while the demo
    // loads.
    run.write("Demo.js", "Demo.prototype.init = function() {\n"
                         "    this.loader.setScene('main', {useFbo: false});\n"
                         "    this.loader.addAnimation([\n"
                         "        {start: 0, duration: 1, shadertoy: {common: 'common.fs', bufferA: {file: 'bufferA.fs'},"
                         " image: {file: 'image.fs', channels: ['bufferA']}}},\n"
                         "        {start: 1, duration: 1, shadertoy: {name: 'pass typo', common: 'common.fs', image: {file: 'broken.fs'}}},\n"
                         "        {start: 2, duration: 1, shadertoy: {name: 'common typo', common: 'brokenCommon.fs', image: {file: 'image2.fs'}}}\n"
                         "    ]);\n};\n");
    writeScript(run, 3);
    Settings::logger.logLevel = LOG_LEVEL_WARNING;
    std::string log = test::captureOutput([&]() {
        ASSERT_TRUE(run.start(WIDTH, HEIGHT));
        run.renderAt(0.5);
    });
    std::array<int, 4> pixel = centre(run);
    // The image pass multiplies by HALF and by 2, which changes nothing, so tint() arrives as it
    // is: 0.5, 0.25 and 1.0 are the levels 128, 64 and 255.
    EXPECT_NEAR(pixel[0], 128, 2);
    EXPECT_NEAR(pixel[1], 64, 2);
    EXPECT_NEAR(pixel[2], 255, 1);
    // The pass's own line 2 lacks its semicolon (seen where line 3 begins); the common's
    // line 3 names an unknown variable.
    Shader* broken = MemoryManager<Shader>::getInstance().getResource("broken.fs", false);
    ASSERT_NE(broken, nullptr);
    // The line is counted in broken.fs itself, without the common file's three lines or those that
    // the engine adds.
    EXPECT_EQ(broken->getErrorLine(), 3) << broken->getErrorMessage();
    // The message must name the common file, or the author would look for the mistake in
    // image2.fs.
    EXPECT_NE(log.find("brokenCommon.fs:3"), std::string::npos) << log;
}

// Frames of the raw export the engine process writes (rows from the top, RGB).
std::vector<test::RgbaImage> exportedFrames(const std::string& data, const std::string& file, int fps, double end) {
    // Export runs in an engine process of its own, with a folder that lasts as long as this
    // function. The output file is therefore read back before returning.
    test::TempDir work;
    test::ProcessResult result = test::runEngine({"--project-path=" + data, "--show-menu=false", "--fullscreen=false",
                                                  "--resolution=" + std::to_string(WIDTH) + "x" + std::to_string(HEIGHT),
                                                  "--export=" + work.file(file) + ",fps=" + std::to_string(fps) + ",end=" +
                                                      std::to_string(end)},
                                                 work.path());
    EXPECT_EQ(result.exitCode, 0) << result.output << test::readFile(work.file("stdout.log"));
    std::string raw = test::readFile(work.file(file));
    std::vector<test::RgbaImage> frames;
    // Three bytes for each pixel, so a frame of 32 x 18 takes 1728 bytes.
    const size_t size = static_cast<size_t>(WIDTH) * HEIGHT * 3;
    // An incomplete frame at the end of the file is left out, so the caller notices it by the
    // number of frames.
    for (size_t at = 0; at + size <= raw.size(); at += size) {
        test::RgbaImage frame;
        frame.width = WIDTH;
        frame.height = HEIGHT;
        for (size_t p = 0; p < size; p += 3) {
            // The alpha of 255 is added because the canvas pictures that these frames are compared
            // with have four channels.
            frame.pixels.insert(frame.pixels.end(), {static_cast<unsigned char>(raw[at + p]), static_cast<unsigned char>(raw[at + p + 1]),
                                                     static_cast<unsigned char>(raw[at + p + 2]), 255});
        }
        frames.push_back(frame);
    }
    return frames;
}

// A dot circling over a fading trail: every frame depends on all before it.
const char* const TRAIL = R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    vec2 dot = 0.5 + 0.3 * vec2(cos(iTime * 3.0), sin(iTime * 3.0));
    float spot = step(length((uv - dot) * iResolution.xy), 4.0);
    fragColor = max(texture(iChannel0, uv) * 0.9, vec4(spot, 0.5 * spot, float(iFrame % 7) / 7.0, 1.0));
})";

TEST(ShadertoyMultipassTest, ExportOfAFeedbackEffectShowsWhatPlayingFromTheStartShows) {
    const int fps = 10;
    test::PlayerRun run;
    run.write("trail.fs", TRAIL);
    run.write("image.fs", SHOW_CHANNEL0);
    run.write("Demo.js", effectDemo("{bufferA: {file: 'trail.fs', channels: ['bufferA']}, image: {file: 'image.fs', channels: ['bufferA']}}"));
    // The demo is longer than the export's end of 2 seconds, so it is the end given there that
    // stops it.
    writeScript(run, 3);
    // The blue part of the trail depends on iFrame and the dot's place on iTime, so the export
    // must match the player in its frame count as well as in its clock.
    std::vector<test::RgbaImage> exported = exportedFrames(run.root() + "/data", "frames.rgb24", fps, 2.0);
    // 2 seconds at 10 frames a second, with times from 0.0 to 1.9. The test stops here on another
    // number, because the loop below reads the frames by index.
    ASSERT_EQ(exported.size(), 20u);
    ASSERT_TRUE(run.start(WIDTH, HEIGHT));
    for (int frame = 0; frame < 20; frame++) {
        run.renderAt(static_cast<double>(frame) / fps);
        // A difference of one level in a channel is allowed for rounding, and no pixel may go
        // beyond it.
        test::PictureDifference difference = test::comparePictures(run.canvas(), exported[static_cast<size_t>(frame)], 1);
        EXPECT_EQ(difference.differing, 0) << "frame " << frame << ", worst " << difference.worst;
    }
}

// The same jump to 1.5 seconds is tried with and without `resimulate` and compared with a demo
// that was played there frame by frame.
TEST(ShadertoyMultipassTest, SeekRestartsTheBuffersOrReplaysThemWhenAsked) {
    const int fps = 10;
    for (bool resimulate : {false, true}) {
        SCOPED_TRACE(resimulate ? "resimulate" : "restart");
        std::string demo = effectDemo(std::string("{bufferA: {file: 'trail.fs', channels: ['bufferA']}, image: {file: 'image.fs', "
                                                  "channels: ['bufferA']}, resimulate: ") +
                                      (resimulate ? "true" : "false") + ", resimulateFps: 10}");
        test::RgbaImage played;
        {
            // The block ends this player before the second one is made, so only the copied picture
            // outlives it.
            test::PlayerRun run;
            run.write("trail.fs", TRAIL);
            run.write("image.fs", SHOW_CHANNEL0);
            run.write("Demo.js", demo);
            writeScript(run, 3);
            ASSERT_TRUE(run.start(WIDTH, HEIGHT));
            // 16 frames, the last at 1.5 seconds, the time that the second player jumps to.
            for (int frame = 0; frame <= 15; frame++) {
                run.renderAt(static_cast<double>(frame) / fps);
            }
            played = run.canvas();
        }
        test::PlayerRun run;
        run.write("trail.fs", TRAIL);
        run.write("image.fs", SHOW_CHANNEL0);
        run.write("Demo.js", demo);
        writeScript(run, 3);
        // The messages about replaying and restarting are looked for below, so the log level must
        // let them through.
        Settings::logger.logLevel = LOG_LEVEL_INFO;
        std::string log = test::captureOutput([&]() {
            ASSERT_TRUE(run.start(WIDTH, HEIGHT));
            // The very first frame is drawn at 1.5 seconds, which counts as a seek because the
            // effect started at 0.
            run.renderAt(1.5);
        });
        test::PictureDifference difference = test::comparePictures(run.canvas(), played, 1);
        if (resimulate) {
            EXPECT_EQ(difference.differing, 0) << "worst " << difference.worst;
            // The 15 frames from 0.0 to 1.4 seconds are replayed at the asked 10 frames a second,
            // and the frame at 1.5 is then drawn as usual.
            EXPECT_NE(log.find("replayed 15 frames"), std::string::npos) << log;
        } else {
            // Restarted buffers have no trail yet, only the dot of the current frame, so the
            // picture has to differ from the played one.
            EXPECT_GT(difference.differing, 0);
            EXPECT_NE(log.find("restarts from here"), std::string::npos) << log;
        }
    }
}

TEST(ShadertoyMultipassTest, MistakesInTheDefinitionAreNamedAndTheRestPlays) {
    test::PlayerRun run;
    // The shader reads iChannel1, whose name is wrong, but multiplies it by 0. The green of 0.6,
    // level 153, therefore depends only on the pass being drawn.
    run.write("image.fs", R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    fragColor = vec4(0.2, texture(iChannel1, vec2(0.5)).r * 0.0 + 0.6, 0.4, 1.0);
})");
    // One definition holds a misspelt key, an empty channel, an unknown buffer and a missing
    // picture. The list begins with null, so the two wrong names belong to iChannel1 and
    // iChannel2.
    run.write("Demo.js", effectDemo("{image: {file: 'image.fs', chanels: [], channels: [null, 'bufferQ', 'missing.png']}}"));
    writeScript(run);
    Settings::logger.logLevel = LOG_LEVEL_WARNING;
    std::string log = test::captureOutput([&]() {
        ASSERT_TRUE(run.start(WIDTH, HEIGHT));
        run.renderAt(0.5);
    });
    std::array<int, 4> pixel = centre(run);
    EXPECT_NEAR(pixel[1], 153, 2) << "the image pass still draws";
    EXPECT_NE(log.find("unknown key 'chanels'. Did you mean 'channels'?"), std::string::npos) << log;
    EXPECT_NE(log.find("iChannel1: 'bufferQ' is not bufferA to bufferD, keyboard, music, nor a picture or video"), std::string::npos)
        << log;
    EXPECT_NE(log.find("iChannel2: 'missing.png'"), std::string::npos) << log;
}

// Demo.js edited while the tool runs to name another pass file: the new file draws, and a
// misspelt one is named instead of the old file drawing on.
TEST(ShadertoyMultipassTest, AnEditedDefinitionDrawsThePassFileItNowNames) {
    test::PlayerRun run;
    run.write("green.fs", "void mainImage(out vec4 c, in vec2 p) { c = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    run.write("blue.fs", "void mainImage(out vec4 c, in vec2 p) { c = vec4(0.0, 0.0, 1.0, 1.0); }\n");
    // The effect keeps the name 'fx' through all three versions. An engine that found its passes
    // by that name alone would go on drawing the old file.
    run.write("Demo.js", effectDemo("{name: 'fx', image: {file: 'green.fs'}}"));
    writeScript(run);
    ASSERT_TRUE(run.start(WIDTH, HEIGHT));
    run.renderAt(0.5);
    EXPECT_EQ(centre(run)[1], 255);

    FileRefreshManager* refresh = run.player().getFileRefreshManager();
    run.write("Demo.js", effectDemo("{name: 'fx', image: {file: 'blue.fs'}}"));
    refresh->forceReload();
    refresh->reloadModified();
    run.renderAt(0.6);
    std::array<int, 4> pixel = centre(run);
    // Green must be gone and not just covered: both shaders write all the channels, so a mix of
    // the two would show.
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);

    run.write("Demo.js", effectDemo("{name: 'fx', image: {file: 'bleu.fs'}}"));
    Settings::logger.logLevel = LOG_LEVEL_WARNING;
    // The capture covers the reload as well as the next frame, so the message is found whichever
    // of them logs it.
    std::string log = test::captureOutput([&]() {
        refresh->forceReload();
        refresh->reloadModified();
        run.renderAt(0.7);
    });
    EXPECT_NE(log.find("Shader not found: 'bleu.fs'"), std::string::npos) << log;
}

// The same feedback outside Shadertoy effects: a pass chain's frame buffer marked `feedback`
// reads its previous frame while it draws the next; a seek restarts it and says so.
TEST(ShadertoyMultipassTest, PassToFeedbackFrameBufferReadsItsPreviousFrame) {
    test::PlayerRun run;
    run.write("add.fs", R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    fragColor = vec4(texture(iChannel0, fragCoord / iResolution.xy).rgb + 1.0 / 16.0, 1.0);
})");
    run.write("show.fs", SHOW_CHANNEL0);
    // Layer 1 draws into the frame buffer 'sum' with that buffer's own picture as its input, and
    // layer 2 then shows the result on the canvas. As layer 1 comes first, the canvas shows the
    // sum with the current frame already in it.
    run.write("Demo.js", "Demo.prototype.init = function() {\n"
                         "    this.loader.setScene('main', {useFbo: false});\n"
                         "    this.loader.addAnimation([\n"
                         "        {start: 0, duration: 100, layer: 1, image: 'sum.color.fbo', shader: {name: 'add.fs'},"
                         " passToFbo: {name: 'sum', feedback: true, format: 'rgba16f'}},\n"
                         "        {start: 0, duration: 100, layer: 2, image: 'sum.color.fbo', shader: {name: 'show.fs'}}\n"
                         "    ]);\n};\n");
    writeScript(run);
    Settings::logger.logLevel = LOG_LEVEL_INFO;
    // The levels are collected during the capture and checked after it, so that failure messages
    // do not end up in the captured log.
    std::vector<int> reds;
    bool started = false;
    std::string log = test::captureOutput([&]() {
        started = run.start(WIDTH, HEIGHT);
        // An ASSERT in the lambda would not end the test, so `started` keeps frames from being
        // rendered by a player that failed to start.
        for (int frame = 0; started && frame < 8; frame++) {
            run.renderAt(frame / 10.0);
            reds.push_back(centre(run)[0]);
        }
    });
    ASSERT_TRUE(started) << log;
    for (int frame = 0; frame < 8; frame++) {
        // Frame 0 shows 1/16 and frame 7 shows 8/16, or level 128.
        EXPECT_NEAR(reds[static_cast<size_t>(frame)], byte((frame + 1) / 16.0), 1) << "frame " << frame;
    }
    // The time jumps from 0.7 to 5.0 seconds, where the frames before were a tenth of a second
    // apart. The engine must take this for a seek.
    log += test::captureOutput([&]() { run.renderAt(5.0); });
    // A single step, level 16, as in the first frame. Without the restart it would be the ninth
    // step, 9/16 or level 143.
    EXPECT_NEAR(centre(run)[0], byte(1 / 16.0), 1) << "after the seek";
    EXPECT_NE(log.find("Feedback frame buffer 'sum': seek to 5.000 s; the feedback state restarts from here"), std::string::npos)
        << log;
    Fbo* fbo = MemoryManager<Fbo>::getInstance().getResource("sum", false);
    ASSERT_NE(fbo, nullptr);
    EXPECT_TRUE(fbo->getOptions().feedback);
    // The format 'rgba16f' of the definition must reach the texture itself, where it means half
    // floats.
    EXPECT_EQ(fbo->getColorTexture()->getDataType(), TextureDataType::HALF_FLOAT);
}

// A one-pixel checkerboard drawn into a frame buffer, shown at a quarter of its size: the
// mipmaps average it to grey, nearest sampling picks black or white texels.
TEST(ShadertoyMultipassTest, FrameBufferFilterOfADefinitionChoosesHowItIsSampled) {
    // A filter option as written in the definition, the filter that the texture must then have,
    // and whether the shrunken checkerboard must come out grey.
    struct FilterCase {
        const char* option;
        TextureFilter filter;
        bool grey;
    };
    // With no option the mipmaps are used, so the first case also fixes the default.
    const FilterCase cases[] = {
        {"", TextureFilter::MIPMAP, true},
        {", filter: 'nearest'", TextureFilter::NEAREST, false},
        {", filter: 'linear'", TextureFilter::LINEAR, false},
    };
    for (const FilterCase& filterCase : cases) {
        SCOPED_TRACE(filterCase.option);
        test::PlayerRun run;
        // Neighbouring pixels alternate between 0 and 1 by the parity of x + y, so every
        // even-sized block averages to 0.5.
        run.write("checker.fs", R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    ivec2 cell = ivec2(fragCoord);
    fragColor = vec4(vec3(float((cell.x + cell.y) % 2)), 1.0);
})");
        // Layer 1 draws the checkerboard into its frame buffer, and layer 2 shows it scaled to
        // 0.25, so each pixel on the canvas stands for 4 x 4 texels.
        run.write("Demo.js", std::string("Demo.prototype.init = function() {\n"
                                         "    this.loader.setScene('main', {useFbo: false});\n"
                                         "    this.loader.addAnimation([\n"
                                         "        {start: 0, duration: 10, layer: 1, image: '_embedded/defaultWhite.png', "
                                         "shader: {name: 'checker.fs'}, passToFbo: {name: 'checker'") +
                                 filterCase.option +
                                 "}},\n"
                                 "        {start: 0, duration: 10, layer: 2, image: 'checker.color.fbo', scale: [{uniform2d: 0.25}]}\n"
                                 "    ]);\n};\n");
        writeScript(run, 10);
        ASSERT_TRUE(run.start(128, 72));
        run.renderAt(0.5);
        Fbo* fbo = MemoryManager<Fbo>::getInstance().getResource("checker", false);
        ASSERT_NE(fbo, nullptr);
        EXPECT_EQ(fbo->getColorTexture()->getFilter(), filterCase.filter);
        int grey = 0;
        int blackOrWhite = 0;
        test::RgbaImage canvas = run.canvas();
        // At a quarter of 128 x 72 the picture covers 32 x 18 pixels in the middle of the canvas.
        // The 16 x 8 block read here lies well inside it, away from the edges, and has 128 pixels.
        for (int y = 72 / 2 - 4; y < 72 / 2 + 4; y++) {
            for (int x = 128 / 2 - 8; x < 128 / 2 + 8; x++) {
                int value = canvas.at(x, y)[0];
                // The two ranges do not overlap: 99 to 157 counts as grey, while black is below 30
                // and white above 225.
                grey += std::abs(value - 128) < 30 ? 1 : 0;
                blackOrWhite += value < 30 || value > 225 ? 1 : 0;
            }
        }
        // All 128 pixels must agree, as one stray pixel would mean another filter. For 'linear'
        // only the texture's setting is checked above, not the pixels.
        if (filterCase.grey) {
            EXPECT_EQ(grey, 128);
        } else if (filterCase.filter == TextureFilter::NEAREST) {
            EXPECT_EQ(blackOrWhite, 128);
        }
    }
}

}  // namespace
