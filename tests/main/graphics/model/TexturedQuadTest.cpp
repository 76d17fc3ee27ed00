/*
 * Checks TexturedQuad against a real OpenGL context: the vertex data it generates, how quads share
 * buffers, where alignment puts them, and what its factory functions do with frame buffers and
 * unusable sources. Each test runs in a fresh 96 x 54 window opened by the fixture. Quads are
 * locals of the test bodies, so they are gone before TearDown clears the frame buffers and closes
 * the window. Messages are checked by capturing standard output around the calls.
 */
#include "Logger.h"
#include "Settings.h"
#include "graphics/FboOpenGl.h"
#include "graphics/ImageStb.h"
#include "graphics/model/TexturedQuad.h"
#include "io/MemoryManager.h"
#include "support/GlTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The vertex positions as a copy, three numbers per corner: top-left, bottom-left, top-right,
// bottom-right. The const_cast is valid because the quads passed in are not const objects
// themselves.
std::vector<float> corners(const TexturedQuad& quad) {
    return const_cast<TexturedQuad&>(quad).getMesh().getVertices();
}

class TexturedQuadTest : public ::testing::Test {
protected:
    void SetUp() override {
        glWindow = std::make_unique<test::GlWindow>(96, 54);
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_TRUE(glWindow->isOpen());
    }
    void TearDown() override {
        // Must come before the window goes: deleting frame buffers needs the OpenGL context that
        // the window holds.
        MemoryManager<Fbo>::getInstance().clear();
        glWindow.reset();
    }

    test::SettingsGuard settings;
    std::unique_ptr<test::GlWindow> glWindow;
};

// In 2D the corners lie half the size from the centre: 512 x 256 gives 256 and 128. In 3D the
// height becomes 1 and the width keeps the ratio, 512 / 256 = 2, hence 1 and 0.5.
TEST_F(TexturedQuadTest, VertexDataIsTheRectangleIn2dAndOneUnitTallIn3d) {
    std::unique_ptr<TexturedQuad> quad(TexturedQuad::newInstance(512, 256));
    ASSERT_TRUE(quad->init());
    EXPECT_EQ(corners(*quad), (std::vector<float>{-256, 128, 0, -256, -128, 0, 256, 128, 0, 256, -128, 0}));
    EXPECT_EQ(quad->getMesh().getTexCoords(), (std::vector<float>{0, 1, 0, 0, 1, 1, 1, 0}));
    EXPECT_EQ(quad->getMesh().getFaceDrawType(), FaceType::TRIANGLE_STRIP);
    // Switching after init must rebuild the mesh at once: the corners change and it is still
    // generated without a second init.
    quad->setPerspective2d(false);
    EXPECT_EQ(corners(*quad), (std::vector<float>{-1, 0.5f, 0, -1, -0.5f, 0, 1, 0.5f, 0, 1, -0.5f, 0}));
    EXPECT_TRUE(quad->getMesh().isGenerated());
}

TEST_F(TexturedQuadTest, QuadsOfOneSizeShareTheirBuffersUntilTheLastOneGoes) {
    std::unique_ptr<TexturedQuad> first(TexturedQuad::newInstance(64, 32));
    std::unique_ptr<TexturedQuad> second(TexturedQuad::newInstance(64, 32));
    // The same two numbers swapped, so a lookup that ignored which is the width would wrongly
    // share.
    std::unique_ptr<TexturedQuad> other(TexturedQuad::newInstance(32, 64));
    ASSERT_TRUE(first->init());
    ASSERT_TRUE(second->init());
    ASSERT_TRUE(other->init());
    GLuint shared = first->getMesh().getVertexArray();
    EXPECT_EQ(second->getMesh().getVertexArray(), shared);
    EXPECT_NE(other->getMesh().getVertexArray(), shared);

    // One of two users goes; the array must survive for the other.
    first.reset();
    EXPECT_TRUE(glIsVertexArray(shared));
    EXPECT_TRUE(second->getMesh().isGenerated());
    // The 3D corners differ from the 2D ones, so the quad needs other buffers, and as the last
    // user it must release the old ones.
    second->setPerspective2d(false);
    EXPECT_NE(second->getMesh().getVertexArray(), shared);
    EXPECT_FALSE(glIsVertexArray(shared)) << "its last user moved to other vertex data";

    // The size was used before and its buffers deleted, so this must build new ones rather than
    // find a stale entry. The name is not compared with `shared`, because OpenGL may hand out a
    // deleted name again.
    std::unique_ptr<TexturedQuad> again(TexturedQuad::newInstance(64, 32));
    ASSERT_TRUE(again->init());
    EXPECT_TRUE(glIsVertexArray(again->getMesh().getVertexArray()));
    EXPECT_EQ(corners(*again), (std::vector<float>{-32, 16, 0, -32, -16, 0, 32, 16, 0, 32, -16, 0}));

    // Sizes that are not numbers are never looked up; each such quad has its own buffers.
    std::unique_ptr<TexturedQuad> a(TexturedQuad::newInstance(NAN, 1));
    // NaN is not equal even to itself, so a lookup by size could not match it reliably. Both quads
    // are alive when compared, so different names mean different arrays.
    std::unique_ptr<TexturedQuad> b(TexturedQuad::newInstance(NAN, 1));
    ASSERT_TRUE(a->init());
    ASSERT_TRUE(b->init());
    EXPECT_NE(a->getMesh().getVertexArray(), b->getMesh().getVertexArray());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The default position is the middle of the 1920 x 1080 canvas, (960, 540), whatever the window's
// size, and it is set before init.
TEST_F(TexturedQuadTest, CenterAlignmentIn2dOnlyAndOtherAlignmentsAreErrorsNotFatal) {
    std::unique_ptr<TexturedQuad> quad(TexturedQuad::newInstance(10, 10));
    EXPECT_EQ(quad->getPosition()[0], 960.0);
    EXPECT_EQ(quad->getPosition()[1], 540.0);
    quad->setPosition(100, 100, 0);
    quad->setAlignment(Alignment::CENTER);
    EXPECT_EQ(quad->getPosition()[0], 960.0);
    EXPECT_EQ(quad->getPosition()[1], 540.0);

    // Each value must log exactly one error and leave the position as it was set just before.
    for (int value : {2, 3}) {
        quad->setPosition(100, 200, 0);
        testing::internal::CaptureStdout();
        quad->setAlignment(static_cast<Alignment>(value));
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(test::logHeaders(log, "ERROR").size(), 1u) << log;
        EXPECT_TRUE(test::logHeaders(log, "FATAL").empty()) << log;
        EXPECT_NE(log.find("Alignment not implemented"), std::string::npos) << log;
        EXPECT_EQ(quad->getPosition()[0], 100.0);
        EXPECT_EQ(quad->getPosition()[1], 200.0);
    }

    ASSERT_TRUE(quad->init());
    quad->setPerspective2d(false);
    quad->setPosition(1, 2, 3);
    testing::internal::CaptureStdout();
    // In 3D both calls must do nothing and log nothing, even the alignment that works in 2D.
    quad->setAlignment(Alignment::CENTER);
    quad->setAlignment(Alignment::VERTICAL);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(test::logHeaders(log).empty()) << log;
    EXPECT_EQ(quad->getPosition()[2], 3.0);
    EXPECT_EQ(quad->getPosition()[0], 1.0);
}

TEST_F(TexturedQuadTest, FrameBufferQuadUsesTheFrameBuffersSizeAsItsCanvas) {
    // The manager owns the frame buffer; the quads only refer to it. Generated without a size, it
    // takes the window's 96 x 54, so the quad's default centre is (48, 27) instead of (960, 540).
    auto* fbo = dynamic_cast<FboOpenGl*>(MemoryManager<Fbo>::getInstance().getResource("half", false));
    ASSERT_TRUE(fbo->generate());
    ASSERT_EQ(fbo->getWidth(), 96u);
    std::unique_ptr<TexturedQuad> quad(TexturedQuad::newInstance(fbo, nullptr));
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->getWidth(), 96.0);
    EXPECT_EQ(quad->getHeight(), 54.0);
    EXPECT_EQ(quad->getCanvasWidth(), 96.0);
    EXPECT_EQ(quad->getCanvasHeight(), 54.0);
    EXPECT_EQ(quad->getPosition()[0], 48.0);
    EXPECT_EQ(quad->getPosition()[1], 27.0);
    // A null texture argument selects the frame buffer's colour texture; the depth texture has to
    // be passed explicitly, as below.
    EXPECT_EQ(quad->getTexture(0), fbo->getColorTexture());
    EXPECT_EQ(quad->getParent(), fbo);

    std::unique_ptr<TexturedQuad> depth(TexturedQuad::newInstance(fbo, fbo->getDepthTexture()));
    EXPECT_EQ(depth->getTexture(0), fbo->getDepthTexture());
}

TEST_F(TexturedQuadTest, InvalidSourcesGiveNoQuadAfterAWarning) {
    FboOpenGl ungenerated("ungenerated");
    ImageStb unloaded("nothing.png");
    struct Case {
        std::function<TexturedQuad*()> make;
        const char* message;
    };
    // A null pointer and an object that was never loaded or generated, for each kind of source.
    // The casts give the null a type, which picks the overload. The messages stop at "0x" because
    // the address after it varies.
    const Case cases[] = {
        {[]() { return TexturedQuad::newInstance(static_cast<Image*>(nullptr)); }, "Invalid Image state. image:0x"},
        {[&]() { return TexturedQuad::newInstance(&unloaded); }, "Invalid Image state. image:0x"},
        {[]() { return TexturedQuad::newInstance(static_cast<Fbo*>(nullptr), nullptr); }, "Invalid FBO state. fbo:0x"},
        {[&]() { return TexturedQuad::newInstance(&ungenerated, nullptr); }, "Invalid FBO state. fbo:0x"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        TexturedQuad* quad = c.make();
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(quad, nullptr) << c.message;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        // Does nothing for the expected null, and frees the quad if one was made after all, since
        // EXPECT_EQ lets the loop go on.
        delete quad;
    }
}

}  // namespace
