#include "EnginePlayer.h"
#include "Settings.h"
#include "graphics/Fbo.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/Light.h"
#include "graphics/LightManager.h"
#include "graphics/model/TexturedQuad.h"
#include "io/MemoryManager.h"
#include "support/GoldenImage.h"
#include "support/PlayerRun.h"
#include "support/PngFiles.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A 64 x 32 picture: four quadrants red, green, blue and white (top-left, top-right,
// bottom-left, bottom-right), so position, scale, rotation and orientation all show.
std::string quadrantPng() {
    test::PngPicture picture;
    picture.width = 64;
    picture.height = 32;
    picture.colourType = 2;
    for (uint32_t y = 0; y < picture.height; y++) {
        std::vector<uint8_t> row;
        for (uint32_t x = 0; x < picture.width; x++) {
            bool right = x >= picture.width / 2;
            bool bottom = y >= picture.height / 2;
            uint8_t r = (!right && !bottom) || (right && bottom) ? 255 : 0;
            uint8_t g = (right && !bottom) || (right && bottom) ? 255 : 0;
            uint8_t b = (!right && bottom) || (right && bottom) ? 255 : 0;
            row.insert(row.end(), {r, g, b});
        }
        picture.rows.push_back(row);
    }
    return test::makePng(picture);
}

std::unique_ptr<TexturedQuad> imageQuad(const std::string& name) {
    Image* image = MemoryManager<Image>::getInstance().getResource(name, false);
    if (image == nullptr || !image->load()) {
        return nullptr;
    }
    std::unique_ptr<TexturedQuad> quad(TexturedQuad::newInstance(image));
    if (quad == nullptr || !quad->init()) {
        return nullptr;
    }
    return quad;
}

class TexturedQuadGoldenTest : public ::testing::Test {
protected:
    void SetUp() override {
        run.write("script.json", R"({"length": 0, "graphics": {"clearColor": {"r": 0.1, "g": 0.1, "b": 0.2, "a": 1.0}}})");
        run.write("pattern.png", quadrantPng());
    }

    test::PlayerRun run;
};

TEST_F(TexturedQuadGoldenTest, ImageAtAKnownPositionScaleAndRotation) {
    ASSERT_TRUE(run.start(192, 108));
    auto quad = imageQuad("pattern.png");
    ASSERT_NE(quad, nullptr);
    // Canvas units: 1920 x 1080 whatever the window, drawn into a 192 x 108 canvas here.
    quad->setPosition(1300.0, 600.0, 0.0);
    quad->setScale(6.0, 6.0, 1.0);
    quad->setAngle(0.0, 0.0, 30.0);
    run.renderAt(1.0, [&]() { quad->draw(); });
    test::RgbaImage canvas = run.canvas();
    ASSERT_EQ(canvas.width, 192);
    ASSERT_EQ(canvas.height, 108);
    // The middle of the picture sits at (130, 60) from the bottom-left, upright apart from
    // the turn: the clear colour far away, the picture's colours around its centre.
    EXPECT_EQ(canvas.at(5, 5), (std::array<int, 4>{26, 26, 51, 255}));
    EXPECT_TRUE(test::matchesGolden(canvas, "textured-quad-position-scale-rotation"));
}

TEST_F(TexturedQuadGoldenTest, UnrotatedImageCoversExactlyItsRectangle) {
    ASSERT_TRUE(run.start(192, 108));
    auto quad = imageQuad("pattern.png");
    ASSERT_NE(quad, nullptr);
    // 64 x 32 canvas units scaled by 10 from a centre of (960, 540): x 640..1280, y 380..700,
    // that is canvas pixels 64..128 across and 38..70 up (rows 38..70 from the top too).
    quad->setPosition(960.0, 540.0, 0.0);
    quad->setScale(10.0, 10.0, 1.0);
    run.renderAt(0.0, [&]() { quad->draw(); });
    test::RgbaImage canvas = run.canvas();
    ASSERT_EQ(canvas.width, 192);
    std::array<int, 4> clear{26, 26, 51, 255};
    EXPECT_EQ(canvas.at(62, 54), clear);
    EXPECT_EQ(canvas.at(130, 54), clear);
    EXPECT_EQ(canvas.at(96, 36), clear);
    EXPECT_EQ(canvas.at(96, 72), clear);
    EXPECT_EQ(canvas.at(70, 42), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(canvas.at(122, 42), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(canvas.at(70, 66), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(canvas.at(122, 66), (std::array<int, 4>{255, 255, 255, 255}));
}

TEST_F(TexturedQuadGoldenTest, ImageIn3dThroughTheActiveCamera) {
    ASSERT_TRUE(run.start(192, 108));
    auto quad = imageQuad("pattern.png");
    ASSERT_NE(quad, nullptr);
    // The 3D view is lit: a dim ambient light and a point light in front, without
    // highlights, so the picture shows shaded by its angle to the light.
    LightManager& lights = LightManager::getInstance();
    ASSERT_NE(lights.getLight(0), nullptr);
    Light saved = *lights.getLight(0);
    Light light = saved;
    light.setType(LightType::POINT);
    light.setPosition(0.0, 0.0, 3.0);
    light.setAmbient(0.2, 0.2, 0.2, 1.0);
    light.setDiffuse(1.0, 1.0, 1.0, 1.0);
    light.setSpecular(0.0, 0.0, 0.0, 1.0);
    lights.setLight(0, light);

    // One world unit tall, two wide, seen by the default camera from (0, 0, 2): turned away
    // about the vertical axis and tilted, so depth and perspective show.
    quad->setPerspective2d(false);
    quad->setPosition(0.3, 0.1, 0.0);
    quad->setAngle(20.0, 40.0, 0.0);
    run.renderAt(1.0, [&]() { quad->draw(); });
    lights.setLight(0, saved);
    test::RgbaImage canvas = run.canvas();
    EXPECT_EQ(canvas.at(5, 5), (std::array<int, 4>{26, 26, 51, 255}));
    EXPECT_TRUE(test::matchesGolden(canvas, "textured-quad-3d"));
}

TEST_F(TexturedQuadGoldenTest, FrameBufferDrawnIntoAndThenDrawnAsAQuad) {
    ASSERT_TRUE(run.start(192, 108));
    auto picture = imageQuad("pattern.png");
    ASSERT_NE(picture, nullptr);
    picture->setScale(20.0, 20.0, 1.0);
    Fbo* fbo = MemoryManager<Fbo>::getInstance().getResource("scene", false);
    ASSERT_NE(fbo, nullptr);
    ASSERT_TRUE(fbo->generate());
    std::unique_ptr<TexturedQuad> sceneQuad(TexturedQuad::newInstance(fbo, nullptr));
    ASSERT_NE(sceneQuad, nullptr);
    ASSERT_TRUE(sceneQuad->init());
    // The frame buffer's canvas is its own size: a quarter-size copy in the top-right corner.
    sceneQuad->setScale(0.5, 0.5, 1.0);
    sceneQuad->setPosition(144.0, 81.0, 0.0);
    sceneQuad->setAngle(0.0, 0.0, 10.0);

    Graphics& graphics = Graphics::getInstance();
    run.renderAt(2.0, [&]() {
        fbo->bind();
        graphics.setClearColor(Color(0.5, 0.0, 0.5, 1.0));
        graphics.clear();
        picture->draw();
        fbo->unbind();
        graphics.setClearColor(Settings::demo.graphics.clearColor);
        sceneQuad->draw();
    });
    EXPECT_TRUE(test::matchesGolden(run.canvas(), "frame-buffer-as-quad"));
    sceneQuad.reset();
    picture.reset();
}

TEST_F(TexturedQuadGoldenTest, CanvasIsLetterboxedOnAWindowOfAnotherAspect) {
    // A square window around a 16:9 canvas: 160 x 90 with 35 rows of bars above and below.
    ASSERT_TRUE(run.start(160, 160));
    auto quad = imageQuad("pattern.png");
    ASSERT_NE(quad, nullptr);
    quad->setScale(30.0, 33.75, 1.0);
    run.renderAt(0.0, [&]() { quad->draw(); });
    test::RgbaImage window = run.window();
    ASSERT_EQ(window.width, 160);
    ASSERT_EQ(window.height, 160);
    std::array<int, 4> black{0, 0, 0, 255};
    for (int x : {0, 80, 159}) {
        EXPECT_EQ(window.at(x, 0), black) << x;
        EXPECT_EQ(window.at(x, 34), black) << x;
        EXPECT_EQ(window.at(x, 125), black) << x;
        EXPECT_EQ(window.at(x, 159), black) << x;
    }
    // The picture fills the canvas: its corners at the canvas's corners.
    EXPECT_EQ(window.at(0, 35), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(window.at(159, 35), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(window.at(0, 124), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(window.at(159, 124), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_TRUE(test::matchesGolden(window, "letterboxed-window"));
}

}  // namespace
