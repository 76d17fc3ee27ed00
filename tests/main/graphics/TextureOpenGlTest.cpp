/*
 * Checks the OpenGL texture class in a real context, judging it by what OpenGL reports and by what
 * the class logs. The fixture opens a window before each test and closes it afterwards, and small
 * helpers read back a unit's binding, a texture's parameters or its pixels. The bind stack, the
 * default texture and the restores still owed to units are static state shared by all textures, so
 * each test has to leave the stack empty. Unbinding only notes what a unit should get back;
 * applyPendingBindings() carries it out, and a binding read before that call still shows the old
 * texture.
 */
#include "Logger.h"
#include "Settings.h"
#include "graphics/TextureOpenGl.h"
#include "support/GlTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

// What the next draw samples on `unit`.
GLint boundTexture2d(unsigned unit) {
    // Without this the query would still see a texture that was already unbound, because its
    // restore is put off until something needs the unit.
    TextureOpenGl::applyPendingBindings();
    GLint name = 0;
    // The binding query answers for the active unit only. Unit 0 is made active again below, as
    // the other helpers bind on whichever unit is active.
    glActiveTexture(GL_TEXTURE0 + unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    glActiveTexture(GL_TEXTURE0);
    return name;
}

// Binds directly through OpenGL, so the bind stack never learns of it. It leaves 0 on the active
// unit rather than what was there, so call it only when that binding no longer matters.
GLint parameter(TextureOpenGl& texture, GLenum name) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture.getId());
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

// Looks at level 0 alone, where parameter() asks about the texture as a whole. It leaves 0 bound
// in the same way.
GLint levelParameter(TextureOpenGl& texture, GLenum name) {
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture.getId());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

// The count is in values of T, not in pixels, and has to cover all of level 0: a 5x3 RGBA texture
// read as bytes needs 60. OpenGL is not told the size of the vector and would write past a shorter
// one.
template <class T>
std::vector<T> readBack(TextureOpenGl& texture, GLenum format, GLenum type, size_t count) {
    std::vector<T> values(count);
    // With the initial alignment of 4, rows of 9 bytes would start 12 apart, and three of them
    // would overrun a 27 byte vector. The 4 is put back after the read.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, texture.getId());
    glGetTexImage(GL_TEXTURE_2D, 0, format, type, values.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return values;
}

class TextureOpenGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Needs to come before any texture is made, since OpenGL calls require a current context.
        // A failed ASSERT here keeps the test body from running.
        glWindow = std::make_unique<test::GlWindow>(32, 32);
        ASSERT_TRUE(glWindow->isOpen());
    }
    void TearDown() override {
        // The default is a static raw pointer that would otherwise carry over into the next test.
        // Textures local to a test body are already destroyed by now, while the context was still
        // open.
        Texture::setDefault(nullptr);
        glWindow.reset();
    }
    std::unique_ptr<TextureOpenGl> newTexture(int width = 2, int height = 2) {
        auto texture = std::make_unique<TextureOpenGl>();
        std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4), 200);
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void. The default size takes 2 * 2 * 4 = 16 bytes.
        EXPECT_TRUE(texture->create(width, height, pixels.data()));
        return texture;
    }

    test::SettingsGuard settings;
    std::unique_ptr<test::GlWindow> glWindow;
};

TEST_F(TextureOpenGlTest, NamesOfEveryValueAndTheFallbacks) {
    TextureOpenGl texture;
    struct Case {
        int value;
        const char* type;
        const char* format;
        const char* wrap;
        const char* filter;
        const char* target;
    };
    // Each number is cast to all five enums, which differ in length: 3 is still a type, a format
    // and a wrap, but no longer a filter or a target. 7 lies outside every one of them.
    const Case cases[] = {
        {0, "DIFFUSE", "RGBA", "REPEAT", "NEAREST", "TEXTURE_2D"},
        {1, "AMBIENT", "RGB", "MIRRORED_REPEAT", "LINEAR", "TEXTURE_1D_ARRAY"},
        {2, "SPECULAR", "DEPTH_COMPONENT", "CLAMP_TO_EDGE", "MIPMAP", "Unknown target type"},
        {3, "NORMAL", "RED", "CLAMP_TO_BORDER", "Unknown wrap", "Unknown target type"},
        {7, "Unknown type", "Unknown format", "Unknown wrap", "Unknown wrap", "Unknown target type"},
    };
    for (const Case& c : cases) {
        texture.setType(static_cast<TextureType>(c.value));
        texture.setFormat(static_cast<TextureFormat>(c.value));
        texture.setWrap(static_cast<TextureWrap>(c.value));
        texture.setFilter(static_cast<TextureFilter>(c.value));
        texture.setTargetType(static_cast<TextureTargetType>(c.value));
        EXPECT_STREQ(texture.getTypeName(), c.type) << c.value;
        EXPECT_STREQ(texture.getFormatName(), c.format) << c.value;
        EXPECT_STREQ(texture.getWrapName(), c.wrap) << c.value;
        EXPECT_STREQ(texture.getFilterName(), c.filter) << c.value;
        EXPECT_STREQ(texture.getTargetTypeName(), c.target) << c.value;
    }
}

TEST_F(TextureOpenGlTest, OutOfTableValuesFallBackAfterAnError) {
    TextureOpenGl texture;
    texture.setFormat(static_cast<TextureFormat>(9));
    texture.setTargetType(static_cast<TextureTargetType>(9));
    texture.setDataType(static_cast<TextureDataType>(9));
    // Capturing starts after the setters, so the messages looked for below come from the getters.
    // The 9 is stored as given and is only replaced by a fallback in the value returned.
    testing::internal::CaptureStdout();
    EXPECT_EQ(texture.getFormatOpenGl(), static_cast<GLenum>(GL_RGBA));
    EXPECT_EQ(texture.getTargetTypeOpenGl(), static_cast<GLenum>(GL_TEXTURE_2D));
    EXPECT_EQ(texture.getDataTypeOpenGl(), static_cast<GLenum>(GL_UNSIGNED_BYTE));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Unknown format property. format:9, texture:0x"), std::string::npos) << log;
    EXPECT_NE(log.find("Unknown texture target type. targetType:9, texture:0x"), std::string::npos) << log;
    EXPECT_NE(log.find("Unknown texture data type. dataType:9, texture:0x"), std::string::npos) << log;
}

TEST_F(TextureOpenGlTest, CreatedWithTheSettingsDefaults) {
    // Set before the texture is created, because the message about its creation is what the test
    // looks for.
    Settings::logger.logLevel = LOG_LEVEL_DEBUG;
    testing::internal::CaptureStdout();
    auto texture = newTexture(3, 2);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Created texture. id:" + std::to_string(texture->getId()) +
                       " dimensions:3x2, type:DIFFUSE, format:RGBA, wrap:CLAMP_TO_EDGE, filter:MIPMAP, texture:0x"),
              std::string::npos)
        << log;
    EXPECT_EQ(parameter(*texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(parameter(*texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    // OpenGL has no mipmap modes for magnification, so MIPMAP becomes plain linear here and
    // trilinear for minification.
    EXPECT_EQ(parameter(*texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(*texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_TRUE(TextureOpenGl::getBindStack().empty());
}

TEST_F(TextureOpenGlTest, UnknownFilterKeepsOpenGlsOwnFilterDefaults) {
    TextureOpenGl texture;
    texture.setFilter(static_cast<TextureFilter>(7));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(texture.create(2, 2, nullptr));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Unknown filter property. filter:7, texture:0x"), std::string::npos) << log;
    // These are the values OpenGL gives a new texture object. An unknown filter is logged and sets
    // neither, yet creation still succeeds.
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_LINEAR);
    EXPECT_EQ(parameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
}

TEST_F(TextureOpenGlTest, UnbindRestoresThePreviousTextureThenTheDefault) {
    auto a = newTexture();
    auto b = newTexture();
    auto fallback = newTexture();
    Texture::setDefault(fallback.get());
    // Nothing is bound in this test so far: with an empty stack, setting the default is enough to
    // put it on every unit.
    for (unsigned unit = 0; unit < Settings::demo.graphics.maxTextureUnits; unit++) {
        EXPECT_EQ(boundTexture2d(unit), static_cast<GLint>(fallback->getId())) << unit;
    }

    // Unit 0 holds a, then b. Taking b off uncovers a, and taking a off leaves nothing of the
    // unit's own, so the default returns.
    a->bind(0);
    b->bind(0);
    EXPECT_EQ(boundTexture2d(0), static_cast<GLint>(b->getId()));
    b->unbind(0);
    EXPECT_EQ(boundTexture2d(0), static_cast<GLint>(a->getId()));
    a->unbind(0);
    EXPECT_EQ(boundTexture2d(0), static_cast<GLint>(fallback->getId()));
    EXPECT_TRUE(TextureOpenGl::getBindStack().empty());

    // Each unit gets back what it held: no unit is left with another unit's texture.
    a->bind(0);
    b->bind(2);
    // b on unit 2 was bound last, so the entry to remove is not the newest one. It has to be found
    // by its unit.
    a->unbind(0);
    EXPECT_EQ(boundTexture2d(0), static_cast<GLint>(fallback->getId()));
    EXPECT_EQ(boundTexture2d(2), static_cast<GLint>(b->getId()));
    b->unbind(2);
    EXPECT_EQ(boundTexture2d(2), static_cast<GLint>(fallback->getId()));
    EXPECT_TRUE(TextureOpenGl::getBindStack().empty());

    // With no default to fall back on, an emptied unit gets texture 0.
    Texture::setDefault(nullptr);
    a->bind(1);
    a->unbind(1);
    EXPECT_EQ(boundTexture2d(1), 0);
}

TEST_F(TextureOpenGlTest, TheRestoreWaitsForWhatCouldSeeItAndNeverBindsAFreedTexture) {
    auto a = newTexture();
    auto fallback = newTexture();
    Texture::setDefault(fallback.get());
    // Unlike boundTexture2d(), this does not apply pending restores first, so it shows what OpenGL
    // holds while one is still owed.
    auto openGlBinding = [](unsigned unit) {
        GLint name = 0;
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
        glActiveTexture(GL_TEXTURE0);
        return static_cast<GLuint>(name);
    };

    // Drawn again right after: no switch to the default and back.
    a->bind(0);
    a->unbind(0);
    EXPECT_EQ(openGlBinding(0), a->getId());
    a->bind(0);
    a->unbind(0);
    // Only now is the restore carried out. The bind in between replaced the first one, so the
    // default was never switched in for nothing.
    TextureOpenGl::applyPendingBindings();
    EXPECT_EQ(openGlBinding(0), fallback->getId());

    // Unit 3 owes a texture that is freed before anything draws: nothing is bound, no error.
    auto b = newTexture();
    b->bind(3);
    a->bind(3);
    a->unbind(3);
    // Unit 3 was owed b after a was unbound. Destroying b has to cancel that, since binding a
    // deleted name is an error in a core profile and creates a new empty texture in a
    // compatibility one. The unit ends up with 0, not with the default.
    b.reset();
    TextureOpenGl::applyPendingBindings();
    EXPECT_EQ(openGlBinding(3), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(TextureOpenGl::getBindStack().empty());
}

TEST_F(TextureOpenGlTest, SetDefaultWhileBoundOnlyWarnsButIsRemembered) {
    auto a = newTexture();
    auto fallback = newTexture();
    // Bound before the default is set, so that the stack is not empty. The new default is stored
    // but leaves unit 0 alone until a is unbound there.
    a->bind(0);
    testing::internal::CaptureStdout();
    Texture::setDefault(fallback.get());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Texture set as default, but texture bind stack is not empty"), std::string::npos) << log;
    EXPECT_EQ(boundTexture2d(0), static_cast<GLint>(a->getId()));
    EXPECT_EQ(Texture::getDefault(), fallback.get());
    a->unbind(0);
    EXPECT_EQ(boundTexture2d(0), static_cast<GLint>(fallback->getId()));
}

TEST_F(TextureOpenGlTest, UnbindingAUnitWithNothingBoundWarnsAndDoesNotUnderflow) {
    auto a = newTexture();
    auto fallback = newTexture();
    Texture::setDefault(fallback.get());
    testing::internal::CaptureStdout();
    // The stack is empty here, so removing an entry regardless would underflow it.
    a->unbind(0);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Texture unbound, but nothing is bound on its unit."), std::string::npos) << log;
    EXPECT_TRUE(TextureOpenGl::getBindStack().empty());
    EXPECT_EQ(boundTexture2d(0), static_cast<GLint>(fallback->getId()));
    // Another unit's binding is not taken for this one's.
    a->bind(1);
    testing::internal::CaptureStdout();
    // The same texture is bound, but on unit 1. Matching by texture alone would remove that entry
    // and leave unit 1 without its binding.
    a->unbind(0);
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("nothing is bound on its unit."), std::string::npos) << log;
    ASSERT_EQ(TextureOpenGl::getBindStack().size(), 1u);
    EXPECT_EQ(boundTexture2d(1), static_cast<GLint>(a->getId()));
    a->unbind(1);
}

TEST_F(TextureOpenGlTest, ADestroyedTextureLeavesTheStackAndTheDefault) {
    auto a = newTexture();
    auto doomed = newTexture();
    Texture::setDefault(doomed.get());
    a->bind(0);
    doomed->bind(0);
    // At this point the texture is both the default and the top entry of unit 0. The stack and the
    // default hold plain pointers, so its destruction has to remove it from both or they would
    // dangle.
    doomed.reset();
    EXPECT_EQ(Texture::getDefault(), nullptr);
    ASSERT_EQ(TextureOpenGl::getBindStack().size(), 1u);
    EXPECT_EQ(TextureOpenGl::getBindStack().back().texture, a.get());
    a->unbind(0);
    // Neither an older entry nor a default is left for the unit, hence 0.
    EXPECT_EQ(boundTexture2d(0), 0);
}

TEST_F(TextureOpenGlTest, UpdateBeforeCreateFails) {
    TextureOpenGl texture;
    unsigned char pixels[16] = {};
    testing::internal::CaptureStdout();
    // The array would be large enough for a 2x2 RGBA image, so the refusal is due to the missing
    // texture name and not to the data.
    EXPECT_FALSE(texture.update(pixels));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Texture not generated, cannot update. id:0 dimensions:0x0, format:RGBA, wrap:CLAMP_TO_EDGE, "
                       "filter:MIPMAP, targetType:TEXTURE_2D, texture:0x"),
              std::string::npos)
        << log;
    ASSERT_TRUE(texture.create(2, 2, nullptr));
    testing::internal::CaptureStdout();
    // Null is accepted by create(), which then only reserves storage, but refused by update(),
    // which would have nothing to copy.
    EXPECT_FALSE(texture.update(nullptr));
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Texture update without data."), std::string::npos) << log;
}

TEST_F(TextureOpenGlTest, CreatingAgainRespecifiesTheSameName) {
    auto texture = newTexture(2, 2);
    GLuint id = texture->getId();
    // 60 bytes of 7, where newTexture() filled the first image with 200, so leftovers of the old
    // contents would show in the comparison.
    std::vector<unsigned char> pixels(5 * 3 * 4, 7);
    ASSERT_TRUE(texture->create(5, 3, pixels.data()));
    EXPECT_EQ(texture->getId(), id);
    EXPECT_EQ(levelParameter(*texture, GL_TEXTURE_WIDTH), 5);
    EXPECT_EQ(levelParameter(*texture, GL_TEXTURE_HEIGHT), 3);
    EXPECT_EQ(readBack<unsigned char>(*texture, GL_RGBA, GL_UNSIGNED_BYTE, pixels.size()), pixels);

    // generate() on a texture that has a name releases that name first.
    ASSERT_TRUE(texture->generate());
    // OpenGL may hand out the released number again, so getting the same id is fine. This fails
    // only if the old name still exists while the texture has moved to another.
    EXPECT_FALSE(glIsTexture(id) && texture->getId() != id);
}

TEST_F(TextureOpenGlTest, RgbRowsOfAnyWidthUploadTightlyPacked) {
    TextureOpenGl texture;
    texture.setFormat(TextureFormat::RGB);
    texture.setFilter(TextureFilter::NEAREST);
    // Rows of 9 bytes: with OpenGL's default alignment of 4 the upload would read past them.
    std::vector<unsigned char> pixels;
    // The 27 bytes run from 0 to 234 in steps of 9 and are all different, so a row that is shifted
    // or padded cannot match by chance.
    for (int i = 0; i < 3 * 3 * 3; i++) {
        pixels.push_back(static_cast<unsigned char>(i * 9));
    }
    ASSERT_TRUE(texture.create(3, 3, pixels.data()));
    EXPECT_EQ(readBack<unsigned char>(texture, GL_RGB, GL_UNSIGNED_BYTE, pixels.size()), pixels);
}

TEST_F(TextureOpenGlTest, FloatRedTextureKeepsItsValuesForTheSpectrum) {
    TextureOpenGl texture;
    texture.setFormat(TextureFormat::RED);
    texture.setDataType(TextureDataType::FLOAT);
    ASSERT_TRUE(texture.create(32, 1, nullptr));
    // Stored as 32 bit floats, values are neither clamped nor rounded. A normalized format would
    // limit them to 0 to 1.
    EXPECT_EQ(levelParameter(texture, GL_TEXTURE_INTERNAL_FORMAT), GL_R32F);

    std::vector<float> bands(32);
    for (size_t i = 0; i < bands.size(); i++) {
        // Covers both sides of that range: the first band is -0.25 and the last about 1.78. The
        // exact comparison below relies on the values coming back bit for bit.
        bands[i] = 0.001f * static_cast<float>(i) - 0.25f + (i == 31 ? 2.0f : 0.0f);
    }
    ASSERT_TRUE(texture.update(bands.data()));
    EXPECT_EQ(readBack<float>(texture, GL_RED, GL_FLOAT, 32), bands);
    // A second update has to replace the first one's data in the same storage. The band was about
    // -0.245 before.
    bands[5] = 0.75f;
    ASSERT_TRUE(texture.update(bands.data()));
    EXPECT_EQ(readBack<float>(texture, GL_RED, GL_FLOAT, 32), bands);
    EXPECT_TRUE(TextureOpenGl::getBindStack().empty());
}

}  // namespace

TEST_F(TextureOpenGlTest, EmptyMipmappedTextureIsCompleteAndMakesItsLevelsWhenFirstRead) {
    // A frame buffer's texture: created without contents, drawn into later.
    TextureOpenGl texture;
    texture.setFilter(TextureFilter::MIPMAP);
    ASSERT_TRUE(texture.create(8, 4, nullptr));
    GLint levelOneWidth = -1;
    GLint maxLevel = -1;
    glBindTexture(GL_TEXTURE_2D, texture.getId());
    // A level that was never specified reports a width of 0.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levelOneWidth);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    EXPECT_EQ(levelOneWidth, 0) << "no memory is held for levels nothing has read";
    EXPECT_EQ(maxLevel, 0) << "level 0 is the last level, so the texture is complete";
    EXPECT_TRUE(texture.samplingDependsOnDraw()) << "the levels hold nothing made from level 0 yet";

    // Level 0 drawn red; the first read that could use the levels makes them from it.
    std::vector<unsigned char> red(8 * 4 * 4);
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255;
        red[i + 3] = 255;
    }
    // Stands in for drawing into the texture and goes around the class. No markDrawnInto() is
    // needed this time, because the levels have counted as outdated since creation.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 8, 4, GL_RGBA, GL_UNSIGNED_BYTE, red.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // Has to follow the writing of level 0, as the smaller levels are computed from what it holds
    // at this moment.
    texture.updateMipmaps();
    EXPECT_FALSE(texture.samplingDependsOnDraw());
    unsigned char pixel[4] = {0, 0, 0, 0};
    glBindTexture(GL_TEXTURE_2D, texture.getId());
    // The levels of an 8x4 texture are 8x4, 4x2, 2x1 and 1x1, so level 3 is a single pixel and
    // four bytes are enough. Averaging a uniform red gives the same red.
    glGetTexImage(GL_TEXTURE_2D, 3, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ((std::array<int, 4>{pixel[0], pixel[1], pixel[2], pixel[3]}), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Drawn into again and then read at its own size: level 0 is the last level again, until a
    // read that could use the levels makes them anew.
    texture.markDrawnInto();
    // False announces a read that cannot use the smaller levels. They are outdated after
    // markDrawnInto(), so sampling is limited to level 0 instead of rebuilding them.
    texture.prepareSampling(false);
    texture.bind(0);
    texture.unbind(0);
    glBindTexture(GL_TEXTURE_2D, texture.getId());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    EXPECT_EQ(maxLevel, 0);
    std::vector<unsigned char> green(8 * 4 * 4);
    for (size_t i = 0; i < green.size(); i += 4) {
        green[i + 1] = 255;
        green[i + 3] = 255;
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 8, 4, GL_RGBA, GL_UNSIGNED_BYTE, green.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // Level 3 still held red from the first round, so finding green there shows that the levels
    // were built again and not merely made reachable.
    texture.updateMipmaps();
    glBindTexture(GL_TEXTURE_2D, texture.getId());
    glGetTexImage(GL_TEXTURE_2D, 3, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ((std::array<int, 4>{pixel[0], pixel[1], pixel[2], pixel[3]}), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
