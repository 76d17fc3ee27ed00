/*
 * Runs frame buffers against a real OpenGL window and checks them by asking OpenGL itself for
 * bindings, attachments, texture sizes and pixels. Each test opens a window first, because the
 * canvas size that generate() uses comes from it, and then gets its frame buffers from the memory
 * manager. The tests follow a frame buffer through its life: generating, nested binding, drawing,
 * resizing, feedback and freeing. Bindings are shared state kept in a stack, so the tests also
 * check that it is left as it was found. Several end by asserting that no OpenGL error is pending.
 */
#include "Logger.h"
#include "Settings.h"
#include "graphics/FboOpenGl.h"
#include "graphics/Graphics.h"
#include "graphics/TextureOpenGl.h"
#include "io/MemoryManager.h"
#include "support/GlTestSupport.h"
#include "support/GoldenImage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fits only state that is a single integer; OpenGL would write past the variable for names with
// more values, such as GL_VIEWPORT.
GLint integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

std::array<int, 4> viewport() {
    GLint value[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, value);
    return {value[0], value[1], value[2], value[3]};
}

// The texture the frame buffer writes depth into; 0 when its depth is anything else.
GLuint depthAttachment(FboOpenGl* fbo) {
    // The read binding is put back at the end, so that looking at an attachment does not disturb
    // the bindings a test is checking.
    GLint previous = integer(GL_READ_FRAMEBUFFER_BINDING);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo->getId());
    GLint type = GL_NONE;
    GLint name = 0;
    glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    // Textures and render buffers are numbered separately, so a render buffer may carry the same
    // number as a texture. The type has to be checked before the name means anything.
    return type == GL_TEXTURE ? static_cast<GLuint>(name) : 0;
}

// Asks OpenGL for the size of mipmap level 0, not the wrapper for the size it remembers. It leaves
// no 2D texture bound on the active unit.
std::array<int, 2> textureSize(Texture* texture) {
    auto* openGl = dynamic_cast<TextureOpenGl*>(texture);
    GLint width = 0;
    GLint height = 0;
    glBindTexture(GL_TEXTURE_2D, openGl->getId());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glBindTexture(GL_TEXTURE_2D, 0);
    return {width, height};
}

// The window is opened by each test and not in SetUp, as the sizes differ. TearDown clears the
// frame buffers before it closes the window, because deleting their OpenGL objects needs a current
// context.
class FboOpenGlTest : public ::testing::Test {
protected:
    void open(unsigned width, unsigned height) {
        glWindow = std::make_unique<test::GlWindow>(width, height);
        ASSERT_TRUE(glWindow->isOpen());
    }
    void TearDown() override {
        MemoryManager<Fbo>::getInstance().clear();
        glWindow.reset();
    }
    // The memory manager keeps ownership, so tests must not delete the result. The checks are
    // EXPECT because googletest's ASSERT macros only work in functions returning void.
    FboOpenGl* generated(const std::string& name) {
        auto* fbo = dynamic_cast<FboOpenGl*>(MemoryManager<Fbo>::getInstance().getResource(name, true));
        EXPECT_NE(fbo, nullptr);
        EXPECT_TRUE(fbo != nullptr && fbo->generate()) << name;
        return fbo;
    }

    test::SettingsGuard settings;
    std::unique_ptr<test::GlWindow> glWindow;
};

TEST_F(FboOpenGlTest, SizedToTheLetterboxedCanvasOfTheWindow) {
    // A 16:10 window holds a 16:9 canvas of the full width.
    open(320, 200);
    // 320 * 9 / 16 = 180, which leaves 20 of the window's 200 rows outside the canvas.
    ASSERT_EQ(Settings::window.canvasWidth, 320u);
    ASSERT_EQ(Settings::window.canvasHeight, 180u);
    // The creation message is logged at info level, so the level has to be set before the frame
    // buffer is generated.
    Settings::logger.logLevel = LOG_LEVEL_INFO;
    testing::internal::CaptureStdout();
    FboOpenGl* fbo = generated("first");
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(fbo->getWidth(), 320u);
    EXPECT_EQ(fbo->getHeight(), 180u);
    EXPECT_EQ(textureSize(fbo->getColorTexture()), (std::array<int, 2>{320, 180}));
    EXPECT_EQ(textureSize(fbo->getDepthTexture()), (std::array<int, 2>{320, 180}));
    EXPECT_EQ(fbo->getColorTexture()->getFilter(), TextureFilter::MIPMAP);
    EXPECT_EQ(fbo->getDepthTexture()->getFormat(), TextureFormat::DEPTH_COMPONENT);
    // Depth goes into the depth texture itself: no render buffer of the canvas's size beside it.
    EXPECT_EQ(depthAttachment(fbo), dynamic_cast<TextureOpenGl*>(fbo->getDepthTexture())->getId());
    EXPECT_NE(log.find("Created FBO. name:'first' id:" + std::to_string(fbo->getId()) + " dimensions:320x180, colorTexture:0x"),
              std::string::npos)
        << log;
    // Generating must bind the new frame buffer to attach its textures; afterwards the window is
    // the target again.
    EXPECT_TRUE(FboOpenGl::getBindStack().empty());
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    EXPECT_FALSE(Graphics::getInstance().handleErrors());
}

TEST_F(FboOpenGlTest, UnbindRestoresTheOuterTargetThenTheWindow) {
    open(64, 36);
    FboOpenGl* a = generated("a");
    FboOpenGl* b = generated("b");
    // Binding nests: a, then b on top. Each unbind goes back to the target beneath, for drawing
    // and reading alike, and the last one to the window, which is frame buffer 0.
    a->bind();
    b->bind();
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(b->getId()));
    b->unbind();
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(a->getId()));
    EXPECT_EQ(integer(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(a->getId()));
    a->unbind();
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);

    testing::internal::CaptureStdout();
    // One unbind too many is logged and leaves the window bound, with the stack still empty.
    a->unbind();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("FBO unbound with an empty bind stack. name:'a'"), std::string::npos) << log;
    EXPECT_TRUE(FboOpenGl::getBindStack().empty());
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    EXPECT_TRUE(TextureOpenGl::getBindStack().empty());
}

TEST_F(FboOpenGlTest, StartDrawsIntoTheFullFrameBufferAndEndRestoresTheCanvas) {
    open(200, 200);
    Graphics& graphics = Graphics::getInstance();
    FboOpenGl* fbo = generated("target");
    // 200 * 9 / 16 = 112.5, which is rounded up to 113.
    ASSERT_EQ(fbo->getHeight(), 113u);
    // start() clears with the current clear colour, so it is set beforehand. The two pixels read
    // are opposite corners, proving that the whole frame buffer was covered.
    graphics.setClearColor(Color(1.0, 0.0, 0.0, 1.0));
    fbo->start();
    EXPECT_EQ(viewport(), (std::array<int, 4>{0, 0, 200, 113}));
    EXPECT_EQ(test::readPixel(0, 0), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(test::readPixel(199, 112), (std::array<int, 4>{255, 0, 0, 255}));
    graphics.setClearColor(Color(0.0, 0.0, 1.0, 1.0));
    fbo->end();
    // The canvas is centred in the window again: (200 - 113) / 2 = 43.5, cut to 43 rows below it.
    EXPECT_EQ(viewport(), (std::array<int, 4>{0, 43, 200, 113}));
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    // Blue was set only after start() had cleared to red, so it reached the window through end().
    // The texture read below is still red.
    EXPECT_EQ(test::readPixel(100, 100), (std::array<int, 4>{0, 0, 255, 255}));

    // What was drawn stays in the colour texture, mip-mapped down to one pixel once something
    // could read the mipmaps.
    auto* color = dynamic_cast<TextureOpenGl*>(fbo->getColorTexture());
    ASSERT_TRUE(color->samplingDependsOnDraw());
    color->updateMipmaps();
    EXPECT_FALSE(color->samplingDependsOnDraw());
    unsigned char pixel[4] = {0, 0, 0, 0};
    glBindTexture(GL_TEXTURE_2D, color->getId());
    // Level 7 is the last one: the width halves as 200, 100, 50, 25, 12, 6, 3, 1, and the height
    // is down to 1 by then. One pixel fits the four-byte buffer.
    glGetTexImage(GL_TEXTURE_2D, 7, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ((std::array<int, 4>{pixel[0], pixel[1], pixel[2], pixel[3]}), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_FALSE(graphics.handleErrors());
}

TEST_F(FboOpenGlTest, GeneratingAfterACanvasResizeResizesTheSameObjects) {
    open(320, 180);
    FboOpenGl* fbo = generated("resized");
    Texture* color = fbo->getColorTexture();
    Texture* depth = fbo->getDepthTexture();
    GLuint id = fbo->getId();
    GLuint colorId = dynamic_cast<TextureOpenGl*>(color)->getId();

    // A 160 by 160 window holds a 160 by 90 canvas. Regenerating must keep the objects and their
    // OpenGL names, so that pointers taken before the resize still work.
    Settings::window.setWindowDimensions(160, 160);
    ASSERT_TRUE(fbo->generate());
    EXPECT_EQ(fbo->getColorTexture(), color);
    EXPECT_EQ(fbo->getDepthTexture(), depth);
    EXPECT_EQ(fbo->getId(), id);
    EXPECT_EQ(depthAttachment(fbo), dynamic_cast<TextureOpenGl*>(depth)->getId());
    EXPECT_EQ(dynamic_cast<TextureOpenGl*>(color)->getId(), colorId);
    EXPECT_EQ(fbo->getWidth(), 160u);
    EXPECT_EQ(fbo->getHeight(), 90u);
    EXPECT_EQ(textureSize(color), (std::array<int, 2>{160, 90}));
    EXPECT_EQ(textureSize(depth), (std::array<int, 2>{160, 90}));

    // The same size again changes nothing.
    ASSERT_TRUE(fbo->generate());
    EXPECT_EQ(fbo->getId(), id);
    EXPECT_FALSE(Graphics::getInstance().handleErrors());
}

// The picture shown under the colour texture's name is the last one drawn, also while the next
// is being drawn; a resize clears both, so the next pass reads transparent black.
TEST_F(FboOpenGlTest, FeedbackFrameBufferShowsTheLastPassWhileTheNextDrawsAndAResizeClearsBoth) {
    open(320, 180);
    // Not fetched through generated(), which would generate it at once: the options are set first
    // here.
    auto* fbo = dynamic_cast<FboOpenGl*>(MemoryManager<Fbo>::getInstance().getResource("feedback", true));
    ASSERT_NE(fbo, nullptr);
    FboOptions options = FboOptions::defaults();
    options.feedback = true;
    options.format = FboColorFormat::RGBA32F;
    ASSERT_TRUE(fbo->setOptions(options));
    ASSERT_TRUE(fbo->generate());
    Texture* shown = fbo->getColorTexture();
    EXPECT_EQ(shown->getDataType(), TextureDataType::FLOAT);
    auto centre = [shown]() { return test::readTexture(shown).at(160, 90); };
    EXPECT_EQ(centre(), (std::array<int, 4>{0, 0, 0, 0}));

    const std::array<int, 4> red{255, 0, 0, 255};
    const std::array<int, 4> green{0, 255, 0, 255};
    std::array<int, 4> shownBefore{0, 0, 0, 0};
    // Red pass: transparent black is shown while it draws, red after. Green pass: red is shown
    // while it draws, green after. Unbinding is what brings the new picture forward.
    for (const std::array<int, 4>& colour : {red, green}) {
        fbo->bind();
        glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(centre(), shownBefore) << "while the pass draws";
        fbo->unbind();
        EXPECT_EQ(fbo->getColorTexture(), shown) << "the same texture object";
        EXPECT_EQ(centre(), colour) << "after the pass";
        shownBefore = colour;
    }

    Settings::window.setWindowDimensions(160, 160);
    ASSERT_TRUE(fbo->generate());
    // The canvas is now 160 by 90, so the old centre (160, 90) lies outside it and centre() can't
    // be used.
    EXPECT_EQ(test::readTexture(shown).at(80, 45), (std::array<int, 4>{0, 0, 0, 0}));
    // An empty pass draws nothing but still swaps the pictures, bringing the second one into view.
    fbo->bind();
    fbo->unbind();
    EXPECT_EQ(test::readTexture(shown).at(80, 45), (std::array<int, 4>{0, 0, 0, 0})) << "the other picture is clear too";
    EXPECT_FALSE(Graphics::getInstance().handleErrors());
}

TEST_F(FboOpenGlTest, FreeReleasesEverythingEvenWhileBound) {
    open(64, 36);
    FboOpenGl* outer = generated("outer");
    FboOpenGl* fbo = generated("freed");
    outer->bind();
    fbo->bind();
    // Kept because getId() is 0 after freeing, and the old name is needed to ask OpenGL whether it
    // is gone.
    GLuint id = fbo->getId();
    Settings::logger.logLevel = LOG_LEVEL_DEBUG;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(fbo->free());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Freed FBO. name:'freed'"), std::string::npos) << log;
    EXPECT_EQ(fbo->getColorTexture(), nullptr);
    EXPECT_EQ(fbo->getDepthTexture(), nullptr);
    EXPECT_EQ(fbo->getId(), 0u);
    EXPECT_FALSE(glIsFramebuffer(id));
    // Freeing took the bound frame buffer off the stack and made the outer one the target again,
    // so no unbind of the freed one may follow.
    ASSERT_EQ(FboOpenGl::getBindStack().size(), 1u);
    EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(outer->getId()));
    outer->unbind();

    // A freed frame buffer can be generated again.
    ASSERT_TRUE(fbo->generate());
    EXPECT_NE(fbo->getColorTexture(), nullptr);
}

}  // namespace
