// Images, frame buffers and meshes driven from script inside the running player: pixels read
// back from the canvas, frame buffer textures shared by name, handles that go stale.

#include "EnginePlayer.h"
#include "audio/Audio.h"
#include "audio/AudioSdl.h"
#include "graphics/Fbo.h"
#include "graphics/TextureOpenGl.h"
#include "io/MemoryManager.h"
#include "main/audio/AudioFixtures.h"
#include "script/ScriptEngineDuktape.h"
#include "support/PlayerRun.h"
#include "support/PngFiles.h"
#include "support/ScriptTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class NativesImageTest : public ::testing::Test {
protected:
    void start() {
        run.write("script.json", R"({"length": 0, "graphics": {"canvasWidth": 64, "canvasHeight": 64,
            "clearColor": {"r": 0, "g": 0, "b": 0, "a": 1}}})");
        run.write("red.png", test::makeSolidPng(16, 16, 255, 0, 0));
        run.write("Demo.js", "");
        ASSERT_TRUE(run.start(64, 64));
    }
    // Renders a frame whose drawing is the given script code.
    test::RgbaImage draw(const std::string& code) {
        run.renderAt(0.0, [&]() { EXPECT_TRUE(script.runs(code)) << code; });
        return run.canvas();
    }
    static GLuint textureId(Texture* texture) {
        auto* openGl = dynamic_cast<TextureOpenGl*>(texture);
        return openGl != nullptr ? openGl->getId() : 0;
    }

    test::PlayerRun run;
    test::ScriptRunner script;
};

TEST_F(NativesImageTest, ImageQuadIsDrawnWhereTheScriptPutsIt) {
    start();
    ASSERT_EQ(script.value("var q = imageLoadImage('red.png'); typeof q.ptr + ',' + (q.id > 0)"), "pointer,true");
    test::RgbaImage canvas = draw("perspective2dBegin(64, 64); setTexturePosition(q.ptr, 16, 16, 0); drawTexture(q.ptr);"
                                  "perspective2dEnd()");
    ASSERT_FALSE(canvas.empty());
    // 16 x 16 centred on (16, 16) from the bottom-left: the bottom-left quarter, in top-down rows.
    EXPECT_EQ(canvas.at(16, 48)[0], 255);
    EXPECT_EQ(canvas.at(16, 48)[1], 0);
    EXPECT_EQ(canvas.at(48, 16)[0], 0);

    test::RgbaImage tinted = draw("perspective2dBegin(64, 64); setTexturePosition(q.ptr, 16, 16, 0);"
                                  "setTextureColor(q.ptr, 255, 255, 255, 0); drawTexture(q.ptr); perspective2dEnd()");
    EXPECT_EQ(tinted.at(16, 48)[0], 0) << "fully transparent";
}

TEST_F(NativesImageTest, OneCallAnimationDrawsWhatTheListsAndSettersDraw) {
    start();
    // Turned, half way through a scale, moved, aligned by number and tinted by code, with a sync
    // that moves only the colour.
    ASSERT_TRUE(script.runs(
        "var q = imageLoadImage('red.png'); var r = imageLoadImage('red.png');"
        "var definition = {start: 0, duration: 10, sync: {progress: 0.25, color: true},"
        "  angle: [{degreesZ: 10}, {start: 0, duration: 4, degreesZ: 50}],"
        "  scale: [{x: 1, y: 1}, {start: 0, duration: 4, x: 2}],"
        "  position: [{x: 20, y: 30}, {start: 1, duration: 2, x: '{return 40;}'}],"
        "  color: [{r: 255, g: 255, b: 255, a: 255}, {start: 0, duration: 10, g: 0, a: '{return 55;}'}]};"
        "var player = new Player();"
        "function bySetters(time) {"
        "  var a = player.calculateAngleAnimation(time, definition);"
        "  setTextureRotation(r.ptr, a.degreesX, a.degreesY, a.degreesZ);"
        "  var s = player.calculateScaleAnimation(time, definition); setTextureScale(r.ptr, s.x, s.y, s.z);"
        "  var p = player.calculatePositionAnimation(time, definition); setTexturePosition(r.ptr, p.x, p.y, p.z);"
        "  var c = player.calculateColorAnimation(time, definition); setTextureColor(r.ptr, c.r, c.g, c.b, c.a);"
        "}"));
    for (double time : {0.0, 2.0, 5.0}) {
        std::string at = std::to_string(time);
        test::RgbaImage oneCall = draw("perspective2dBegin(64, 64); setTextureAnimation(q.ptr, " + at +
                                       ", definition); drawTexture(q.ptr); perspective2dEnd()");
        test::RgbaImage setters = draw("perspective2dBegin(64, 64); bySetters(" + at + "); drawTexture(r.ptr); perspective2dEnd()");
        test::RgbaImage drawn = draw("perspective2dBegin(64, 64); drawTextureAnimation(q.ptr, " + at + ", definition); perspective2dEnd()");
        ASSERT_FALSE(oneCall.empty());
        EXPECT_EQ(oneCall.pixels, setters.pixels) << "at " << time;
        EXPECT_EQ(drawn.pixels, setters.pixels) << "at " << time;
    }
    // The colour follows the sync: a quarter of the way, g = 191 and a = 255 - 200 / 4.
    test::RgbaImage synced = draw("perspective2dBegin(64, 64); setTextureAnimation(q.ptr, 9, {color: definition.color,"
                                  " position: [{x: 32, y: 32}], sync: {progress: 0.25, color: true}, start: 0, duration: 10});"
                                  " drawTexture(q.ptr); perspective2dEnd()");
    EXPECT_NEAR(synced.at(32, 32)[0], 205, 2) << "255 * a 205 / 255 over black";
    // Alignment by number: 1 centres the quad on the canvas.
    test::RgbaImage centred = draw("perspective2dBegin(64, 64); setTextureAnimation(q.ptr, 0, {position: [{x: 0, y: 0}], align: 1});"
                                   "drawTexture(q.ptr); perspective2dEnd()");
    EXPECT_EQ(centred.at(32, 32)[0], 255);
    EXPECT_EQ(centred.at(4, 4)[0], 0);
    // Without a definition, or with a stale handle, nothing happens and nothing breaks.
    EXPECT_TRUE(script.runs("setTextureAnimation(q.ptr, 1); setTextureAnimation(undefined, 1, definition);"));
    EXPECT_NE(script.value("try { setTextureAnimation(q.ptr, 1, {scale: [{x: '{throw new Error(\"no scale\");}'}]}); 'ran' }"
                           " catch (e) { String(e) }")
                  .find("no scale"),
              std::string::npos);
}

TEST_F(NativesImageTest, AutoBoundUniformsReachTheShaderWhenChangedAndAfterAScriptWroteThem) {
    start();
    ASSERT_TRUE(script.runs("var q = imageLoadImage('red.png');"
                            "function tinted(a) { perspective2dBegin(64, 64); setTexturePosition(q.ptr, 32, 32, 0);"
                            "  setTextureColor(q.ptr, 255, 255, 255, a); drawTexture(q.ptr); perspective2dEnd(); }"));
    // The same program draws each frame; only the colour's alpha changes, and changes back.
    for (int alpha : {255, 102, 255, 0, 255}) {
        EXPECT_NEAR(draw("tinted(" + std::to_string(alpha) + ")").at(32, 32)[0], alpha, 1) << alpha;
    }
    // A script writing the colour uniform itself: the next draw's auto-binding writes it again.
    test::RgbaImage canvas = draw("tinted(255); glUniformf(getUniformLocation('color'), 0, 0, 0, 1); drawTexture(q.ptr);");
    EXPECT_EQ(canvas.at(32, 32)[0], 255);
}

// 64 x 64 pixels alternating black and white, like a chess board of single pixels.
std::string pixelCheckerPng() {
    test::PngPicture picture;
    picture.width = 64;
    picture.height = 64;
    for (int y = 0; y < 64; y++) {
        std::vector<uint8_t> row;
        for (int x = 0; x < 64; x++) {
            uint8_t value = (x + y) % 2 == 0 ? 255 : 0;
            row.insert(row.end(), {value, value, value, 255});
        }
        picture.rows.push_back(row);
    }
    return test::makePng(picture);
}

TEST_F(NativesImageTest, FrameBufferShownAtItsSizeKeepsItsPixelsAndSmallerIsFilteredFromNewMipmaps) {
    run.write("checker.png", pixelCheckerPng());
    start();
    ASSERT_TRUE(script.runs("var f = fboInit('pass'); var shown = imageLoadImage('pass.color.fbo');"
                            "var checker = imageLoadImage('checker.png');"
                            "function fill(code) { fboBind(f.ptr); fboUpdateViewport(); perspective2dBegin(64, 64); eval(code);"
                            "  perspective2dEnd(); fboUnbind(f.ptr); }"
                            "function show(scale) { perspective2dBegin(64, 64); setTextureScale(shown.ptr, scale, scale, 1);"
                            "  drawTexture(shown.ptr); perspective2dEnd(); }"));
    Fbo* fbo = MemoryManager<Fbo>::getInstance().getResource("pass", false);
    ASSERT_NE(fbo, nullptr);
    ASSERT_EQ(fbo->getWidth(), 64u);

    test::RgbaImage checker = draw("perspective2dBegin(64, 64); drawTexture(checker.ptr); perspective2dEnd()");
    ASSERT_FALSE(checker.empty());
    ASSERT_EQ(checker.at(10, 10)[0] + checker.at(11, 10)[0], 255) << "neighbours black and white";
    // One pass, then shown 1:1: every pixel as drawn, though the mipmaps were not made.
    test::RgbaImage direct = draw("fill('drawTexture(checker.ptr)'); show(1)");
    EXPECT_EQ(direct.pixels, checker.pixels);

    // Drawn at half its size, the picture comes from mipmaps made of what was drawn: grey.
    test::RgbaImage small = draw("show(0.5)");
    EXPECT_NEAR(small.at(32, 32)[0], 128, 12);
    // A pass drawn again (red) is mip-mapped again before it is shown small.
    test::RgbaImage redSmall = draw("fill('setClearColor(1, 0, 0, 1); fboUpdateViewport(); setClearColor(0, 0, 0, 1)'); show(0.5)");
    EXPECT_EQ(redSmall.at(32, 32)[0], 255);
    EXPECT_EQ(redSmall.at(32, 32)[1], 0);
    // And shown 1:1 again after that, still every pixel.
    test::RgbaImage checkerAgain = draw("fill('drawTexture(checker.ptr)'); show(1)");
    EXPECT_EQ(checkerAgain.pixels, direct.pixels);
    EXPECT_NEAR(draw("show(0.5)").at(32, 32)[0], 128, 12);
}

TEST_F(NativesImageTest, SpectrumImageShowsTheBandOfATestTone) {
    run.write("script.json", R"({"length": 0, "song": "music.ogg", "songLoop": true,
        "fft": {"enable": true, "divisor": 1000},
        "graphics": {"canvasWidth": 64, "canvasHeight": 64, "clearColor": {"r": 0, "g": 0, "b": 0, "a": 1}}})");
    // 5000 Hz: bin 464 of 2048 over 22050 Hz, in band 7 of the 32.
    audiotest::makeSine(run.root() + "/data/music.ogg", 1.0, 44100, 2, 5000.0);
    run.write("Demo.js", "");
    ASSERT_TRUE(run.start(64, 64));
    // The music plays for a while, then stops with the spectrum of its last buffers.
    run.player().getTimer()->pause(false);
    for (int waited = 0; waited < 5000 && Audio::getInstance().getTimeInSeconds() < 0.4; waited += 10) {
        SDL_Delay(10);
    }
    ASSERT_GE(Audio::getInstance().getTimeInSeconds(), 0.4);
    run.player().getTimer()->pause(true);

    ASSERT_EQ(script.value("var spectrum = imageLoadImage('fft0'); typeof spectrum.ptr + ',' + (spectrum.id > 0)"), "pointer,true");
    // 32 x 1 texels on a quad of the canvas's size without any scale, two pixels a band. The
    // first frame uploads the spectrum after drawing; the second one shows it.
    const char* drawSpectrum = "perspective2dBegin(64, 64); setTexturePosition(spectrum.ptr, 32, 32, 0);"
                               "drawTexture(spectrum.ptr); perspective2dEnd()";
    draw(drawSpectrum);
    test::RgbaImage canvas = draw(drawSpectrum);
    ASSERT_FALSE(canvas.empty());
    std::vector<int> bands;
    for (int band = 0; band < 16; band++) {
        bands.push_back(canvas.at(2 * band + 1, 32)[0]);
        EXPECT_EQ(canvas.at(2 * band + 1, 32)[1], 0) << "one float a texel, shown in red";
    }
    std::string shown;
    for (int value : bands) {
        shown += std::to_string(value) + " ";
    }
    EXPECT_EQ(std::max_element(bands.begin(), bands.end()) - bands.begin(), 7) << shown;
    EXPECT_GT(bands[7], 2 * std::max(bands[2], bands[12])) << shown;
}

TEST_F(NativesImageTest, FrameBufferTexturesAreSharedByName) {
    start();
    ASSERT_TRUE(script.runs("var f = fboInit('pass'); var byColor = imageLoadImage('pass.color.fbo');"
                            "var byName = imageLoadImage('pass.fbo'); var depth = imageLoadImage('pass.depth.fbo');"));
    Fbo* fbo = MemoryManager<Fbo>::getInstance().getResource("pass", false);
    ASSERT_NE(fbo, nullptr);
    double color = textureId(fbo->getColorTexture());
    EXPECT_GT(color, 0.0);
    EXPECT_EQ(script.number("f.color.id"), color);
    EXPECT_EQ(script.number("byColor.id"), color);
    EXPECT_EQ(script.number("byName.id"), color);
    EXPECT_EQ(script.number("depth.id"), static_cast<double>(textureId(fbo->getDepthTexture())));
    EXPECT_EQ(script.number("fboGetWidth(f.ptr)"), static_cast<double>(fbo->getWidth()));
    EXPECT_EQ(script.number("fboGenerateFramebuffer(f.ptr)"), 1.0);

    // Green drawn into the frame buffer shows through the quad named after its colour texture.
    test::RgbaImage canvas = draw("fboBind(f.ptr); setClearColor(0, 1, 0, 1); fboUpdateViewport(); fboUnbind(f.ptr);"
                                  "setClearColor(0, 0, 0, 1);"
                                  "perspective2dBegin(64, 64); drawTexture(byColor.ptr); perspective2dEnd()");
    EXPECT_EQ(canvas.at(32, 32)[1], 255);
    EXPECT_EQ(canvas.at(32, 32)[0], 0);

    std::string log = test::captureOutput([&]() { script.runs("fboBind(); fboBindTextures()"); });
    EXPECT_NE(log.find("CAN'T UNBIND FBO\n"), std::string::npos) << log;
    EXPECT_NE(log.find("CAN'T UNBIND FBO TEXTURES"), std::string::npos) << log;
}

TEST_F(NativesImageTest, MissingImagesAndTheSpectrumGiveEmptyObjectsWithTheirMessages) {
    start();
    // The spectrum texture is made when the demo loads; here it is gone, as after the audio
    // service stopped.
    fftTextureFree();
    std::string result;
    std::string log = script.log("JSON.stringify(imageLoadImage('fft0'))", &result);
    EXPECT_EQ(result, "{}");
    size_t fft = log.find("WARNING:\nImage from FFT can't be created, FFT texture not initialized! filename:'fft0'");
    size_t failed = log.find("ERROR:\nError in initializing image 'fft0'");
    EXPECT_LT(fft, failed) << log;
    EXPECT_NE(failed, std::string::npos) << log;

    // A missing picture is one message with the reason and the places looked in; the object
    // carries the reason for the definition that named it.
    log = script.log("JSON.stringify(imageLoadImage('nothing.png'))", &result);
    EXPECT_EQ(result.rfind("{\"problem\":\"not found at '", 0), 0u) << result;
    EXPECT_NE(log.find("ERROR:\nCould not load picture 'nothing.png': not found at '"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR:", log.find("ERROR:") + 1), std::string::npos) << "said once\n" << log;

    // A picture that is there but broken: its load says why, once, and the object carries it.
    run.write("broken.png", "not a picture at all");
    log = script.log("JSON.stringify(imageLoadImage('broken.png'))", &result);
    EXPECT_EQ(result.rfind("{\"problem\":\"could not decode the picture (", 0), 0u) << result;
    EXPECT_NE(log.find("ERROR:\nCould not decode image. file:'"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR:", log.find("ERROR:") + 1), std::string::npos) << "said once\n" << log;
    EXPECT_EQ(log.find("Invalid Image state"), std::string::npos) << log;
}

TEST_F(NativesImageTest, HandlesOfReleasedQuadsAndDestroyedFrameBuffersFailTheirLookup) {
    start();
    ASSERT_TRUE(script.runs("var q = imageLoadImage('red.png'); var f = fboInit('gone'); var g = imageLoadImage('gone.fbo');"
                            "var m = meshNew(); meshMaterialSetTexture(m.ptr, g.ptr, 0);"));
    // Quads made outside any script load belong to no script: garbage collection releases them.
    script.engine().garbageCollect();
    std::string log = script.log("drawTexture(q.ptr); setTexturePosition(q.ptr, 1, 2, 3)");
    EXPECT_NE(log.find("Invalid handle given to drawTexture(): stale handle"), std::string::npos) << log;

    ASSERT_TRUE(script.runs("var g2 = imageLoadImage('gone.fbo'); var m2 = meshNew(); meshMaterialSetTexture(m2.ptr, g2.ptr, 0)"));
    MemoryManager<Fbo>::getInstance().removeResource("gone");
    log = script.log("drawTexture(g2.ptr); fboBind(f.ptr); meshDraw(m2.ptr, 0, 1)");
    EXPECT_NE(log.find("Invalid handle given to drawTexture(): stale handle"), std::string::npos) << log;
    EXPECT_NE(log.find("Invalid handle given to fboBind(): stale handle"), std::string::npos) << log;
    EXPECT_NE(log.find("Invalid handle given to meshDraw(): stale handle"), std::string::npos) << log;

    // A forged handle and a handle of another kind are refused too.
    log = script.log("drawTexture(meshNew().ptr); fboBind(q)");
    EXPECT_NE(log.find("Invalid handle given to drawTexture(): handle of another type"), std::string::npos) << log;
}

TEST_F(NativesImageTest, ScriptMeshesAndImmediateModeDraw) {
    start();
    const char* triangle = "perspective2dBegin(64, 64);"
                           "var m = meshNew(); meshAddVertex(m.ptr, 0, 0, 0); meshAddVertex(m.ptr, 64, 0, 0);"
                           "meshAddVertex(m.ptr, 0, 64, 0);"
                           "for (var i = 0; i < 3; i++) { meshAddColor(m.ptr, 0, 0, 1, 1); meshAddTexCoord(m.ptr, 0, 0); }"
                           "meshSetFaceDrawType(m.ptr, GL_TRIANGLES); meshGenerate(m.ptr); meshDraw(m.ptr, 0, 1);"
                           "meshDelete(m.ptr); perspective2dEnd()";
    test::RgbaImage canvas = draw(triangle);
    EXPECT_EQ(canvas.at(8, 56)[2], 255) << "bottom-left corner inside the triangle";
    EXPECT_EQ(canvas.at(56, 8)[2], 0) << "top-right corner outside it";
    EXPECT_TRUE(script.runs("meshDraw(m.ptr, 0, 1); meshDelete(m.ptr); meshDelete(null)"));

    canvas = draw("perspective2dBegin(64, 64); glColor4f(1, 0, 0, 1); glBegin(GL_TRIANGLES);"
                  "glVertex2f(64, 64); glVertex2f(0, 64); glVertex2f(64, 0); glEnd(); perspective2dEnd()");
    EXPECT_EQ(canvas.at(56, 8)[0], 255) << "top-right corner inside";
    EXPECT_EQ(canvas.at(8, 56)[0], 0);
    EXPECT_TRUE(script.runs("drawTest(0)"));
}

TEST_F(NativesImageTest, ATextureBoundByHandAfterAPictureIsWhatImmediateModeSamples) {
    start();
    run.write("blue.png", test::makeSolidPng(16, 16, 0, 0, 255));
    ASSERT_TRUE(script.runs("var q = imageLoadImage('red.png'); var b = imageLoadImage('blue.png')"));
    // The blue picture's unbind leaves unit 0 to fall back to the default; the script's own
    // binding comes after it and must be what the triangle samples.
    test::RgbaImage canvas = draw("perspective2dBegin(64, 64); setTexturePosition(b.ptr, 8, 8, 0); drawTexture(b.ptr);"
                                  "glBindTexture(GL_TEXTURE_2D, q.id); glColor4f(1, 1, 1, 1); glBegin(GL_TRIANGLES);"
                                  "glTexCoord2f(0.5, 0.5); glVertex2f(64, 64); glTexCoord2f(0.5, 0.5); glVertex2f(0, 64);"
                                  "glTexCoord2f(0.5, 0.5); glVertex2f(64, 0); glEnd(); perspective2dEnd()");
    EXPECT_EQ(canvas.at(56, 8), (std::array<int, 4>{255, 0, 0, 255})) << "inside the triangle";
    EXPECT_EQ(canvas.at(8, 56)[2], 255) << "the blue picture";
}

}  // namespace
