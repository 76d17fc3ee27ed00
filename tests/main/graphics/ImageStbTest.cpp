/*
 * Loads PNG files through the image class into OpenGL textures and writes pixels back out as PNG
 * files. Most tests put a picture into a temporary project's data folder, load it by its name
 * without that folder, and compare the pixels read back from the texture, the image's size and the
 * captured log. A window has to be open throughout, because loading creates textures. Rows run
 * bottom-up in OpenGL and top-down in a PNG, so both loading and writing turn the picture over,
 * and many expected positions depend on that.
 */
#include "Logger.h"
#include "Settings.h"
#include "graphics/ImageStb.h"
#include "graphics/TextureOpenGl.h"
#include "io/MemoryManager.h"
#include "support/GlTestSupport.h"
#include "support/PngFiles.h"
#include "support/ProjectFolder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

namespace {

using Rgba = std::array<int, 4>;

// The texture's pixels, first row = bottom of the picture.
std::vector<Rgba> texturePixels(Texture* texture) {
    // Yields null for a null texture too, so a failed load ends in an empty vector. Callers
    // therefore check the size before they index.
    auto* openGl = dynamic_cast<TextureOpenGl*>(texture);
    std::vector<Rgba> pixels;
    if (openGl == nullptr) {
        return pixels;
    }
    // Four bytes a pixel make every row a multiple of four, so OpenGL's default pack alignment
    // adds no padding and this size is exact.
    std::vector<unsigned char> bytes(static_cast<size_t>(openGl->getWidth() * openGl->getHeight() * 4));
    glBindTexture(GL_TEXTURE_2D, openGl->getId());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    // Leaves no texture bound, so a later load cannot depend on what was read here.
    glBindTexture(GL_TEXTURE_2D, 0);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]});
    }
    return pixels;
}

class ImageStbTest : public ::testing::Test {
protected:
    // The context has to exist before the first load, which uploads to a texture.
    void SetUp() override {
        glWindow = std::make_unique<test::GlWindow>(32, 32);
        ASSERT_TRUE(glWindow->isOpen());
    }
    void TearDown() override {
        // The manager is shared by all tests. Clearing it keeps an image of one test out of the
        // next, and it happens while the window is open because releasing a texture needs the
        // context.
        MemoryManager<Image>::getInstance().clear();
        glWindow.reset();
    }
    // Loads a file of the project folder; the log of the load goes to `log`.
    std::unique_ptr<Image> load(const std::string& name, bool& loaded, std::string& log) {
        std::unique_ptr<Image> image(Image::newInstance(name));
        EXPECT_NE(image, nullptr) << name;
        if (image == nullptr) {
            // The caller reads this flag even when there is no image, so it gets a definite answer
            // here as well.
            loaded = false;
            return image;
        }
        // Captures only the load itself; whatever newInstance logs is not part of the returned
        // text.
        testing::internal::CaptureStdout();
        loaded = image->load();
        log = testing::internal::GetCapturedStdout();
        return image;
    }

    test::SettingsGuard settings;
    std::unique_ptr<test::GlWindow> glWindow;
    test::ProjectFolder project;
};

TEST_F(ImageStbTest, EveryPngKindLoadsAsEightBitRgbaUpsideDownForOpenGl) {
    // A 2 x 2 picture: top row dark, bottom row light, in each of the PNG pixel kinds.
    struct Case {
        const char* name;
        test::PngPicture picture;
        Rgba topLeft;
        Rgba bottomRight;
    };
    // A picture is given as width, height, bit depth, PNG colour type, rows and palette. The
    // colour types are 0 for grey, 4 for grey with alpha, 2 for RGB, 6 for RGBA and 3 for palette.
    std::vector<Case> cases;
    // Grey is copied into red, green and blue, and a kind without alpha becomes opaque: 10 turns
    // into 10, 10, 10, 255.
    cases.push_back({"grey8", {2, 2, 8, 0, {{10, 20}, {200, 250}}, {}}, {10, 10, 10, 255}, {250, 250, 250, 255}});
    // 16-bit grey: the high byte survives.
    cases.push_back({"grey16", {2, 2, 16, 0, {{10, 0, 20, 0}, {200, 0, 250, 0}}, {}}, {10, 10, 10, 255}, {250, 250, 250, 255}});
    cases.push_back({"greyAlpha", {2, 2, 8, 4, {{10, 100, 20, 110}, {200, 120, 250, 130}}, {}}, {10, 10, 10, 100}, {250, 250, 250, 130}});
    cases.push_back({"rgb", {2, 2, 8, 2, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}, {}}, {1, 2, 3, 255}, {10, 11, 12, 255}});
    cases.push_back({"rgba", {2, 2, 8, 6, {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}, {}}, {1, 2, 3, 4}, {13, 14, 15, 16}});
    // Rows hold indices into the palette of red, green and blue: the top left index 0 is red, the
    // bottom right index 2 is blue.
    cases.push_back({"palette", {2, 2, 8, 3, {{0, 1}, {1, 2}}, {255, 0, 0, 0, 255, 0, 0, 0, 255}}, {255, 0, 0, 255}, {0, 0, 255, 255}});
    for (const Case& c : cases) {
        std::string name = std::string(c.name) + ".png";
        project.write("data/" + name, test::makePng(c.picture));
        bool loaded = false;
        std::string log;
        auto image = load(name, loaded, log);
        ASSERT_TRUE(loaded) << c.name << log;
        EXPECT_EQ(image->getWidth(), 2) << c.name;
        EXPECT_EQ(image->getHeight(), 2) << c.name;
        std::vector<Rgba> pixels = texturePixels(image->getTexture());
        ASSERT_EQ(pixels.size(), 4u) << c.name;
        // Texture row 0 is the picture's bottom row.
        EXPECT_EQ(pixels[2], c.topLeft) << c.name;
        // The index is row * 2 + column with the bottom row first: bottom right is 0 * 2 + 1 = 1,
        // top left is 1 * 2 + 0 = 2. Without the turn the two would be at 3 and 0.
        EXPECT_EQ(pixels[1], c.bottomRight) << c.name;
    }
}

TEST_F(ImageStbTest, LoadedImageUsesTheDefaultWrapAndMipmaps) {
    project.write("data/pic.png", test::makeSolidPng(4, 2, 1, 2, 3));
    // The line with wrap and filter belongs to the debug output, so the level has to be set before
    // loading.
    Settings::logger.logLevel = LOG_LEVEL_DEBUG;
    bool loaded = false;
    std::string log;
    auto image = load("pic.png", loaded, log);
    ASSERT_TRUE(loaded) << log;
    EXPECT_NE(log.find("dimensions:4x2, type:DIFFUSE, format:RGBA, wrap:CLAMP_TO_EDGE, filter:MIPMAP"), std::string::npos) << log;
    std::vector<std::string> info = test::logHeaders(log, " INFO:");
    // Even at debug level a load makes exactly one INFO entry, the one that names file, size and
    // texture.
    ASSERT_EQ(info.size(), 1u) << log;
    EXPECT_NE(log.find("Loaded image. file:'data/pic.png' width:4, height:2, texture:0x"), std::string::npos) << log;
    EXPECT_EQ(image->getModifyGracePeriod(), 1000);
}

TEST_F(ImageStbTest, BuiltInWhiteImageLoadsAtDebugLevel) {
    Settings::logger.logLevel = LOG_LEVEL_DEBUG;
    bool loaded = false;
    std::string log;
    // Nothing is written to the project here: the name is resolved without the data folder, and
    // the log shows it unchanged.
    auto image = load("_embedded/defaultWhite.png", loaded, log);
    ASSERT_TRUE(loaded) << log;
    EXPECT_EQ(image->getWidth(), 1920);
    EXPECT_EQ(image->getHeight(), 1080);
    // The same "Loaded image." line appears, but not as INFO, so built-in images stay out of a
    // normal log.
    EXPECT_TRUE(test::logHeaders(log, " INFO:").empty()) << log;
    EXPECT_NE(log.find("Loaded image. file:'_embedded/defaultWhite.png' width:1920, height:1080"), std::string::npos) << log;
    std::vector<Rgba> pixels = texturePixels(image->getTexture());
    ASSERT_EQ(pixels.size(), 1920u * 1080u);
    EXPECT_EQ(pixels.front(), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(pixels.back(), (Rgba{255, 255, 255, 255}));
}

TEST_F(ImageStbTest, TextureDefaultsNeverMakeTheUploadReadPastTheDecodedPixels) {
    // Float components or another layout would make OpenGL read more than the 8-bit RGBA buffer.
    Settings::demo.graphics.defaultTextureDataType = TextureDataType::FLOAT;
    // The decoder delivers 64 * 32 * 4 = 8192 bytes. Read as floats, the upload would take four
    // times as much, so an image has to state its own format and data type instead of using these
    // defaults.
    Settings::demo.graphics.defaultTextureFormat = TextureFormat::RGB;
    project.write("data/solid.png", test::makeSolidPng(64, 32, 10, 20, 30, 40));
    bool loaded = false;
    std::string log;
    auto image = load("solid.png", loaded, log);
    ASSERT_TRUE(loaded) << log;
    std::vector<Rgba> pixels = texturePixels(image->getTexture());
    ASSERT_EQ(pixels.size(), 64u * 32u);
    // First and last pixel are checked, since a wrong layout or size would show at the end at the
    // latest. The alpha of 40 also proves that four channels arrived despite the RGB default.
    EXPECT_EQ(pixels.front(), (Rgba{10, 20, 30, 40}));
    EXPECT_EQ(pixels.back(), (Rgba{10, 20, 30, 40}));
}

TEST_F(ImageStbTest, BrokenFilesAreReportedFailuresAndNeverCrash) {
    std::string good = test::makeSolidPng(8, 8, 10, 20, 30);
    struct Case {
        std::string name;
        std::string content;
        std::string reason;
    };
    // Each row names the message its failure must log. The last one declares 16384 * 16384 =
    // 268435456 pixels, four times the limit of 67108864, and has to be refused by its header
    // alone, before memory is taken for it.
    std::vector<Case> cases = {
        {"empty.png", "", "Could not load file. file:'data/empty.png'"},
        {"garbage.png", std::string(300, '\x5a'), "Could not decode image. file:'data/garbage.png', reason:"},
        {"signature.png", good.substr(0, 8), "Could not decode image. file:'data/signature.png', reason:"},
        {"huge.png", test::makePngWithHugeHeader(16000, 16000), "Could not decode image. file:'data/huge.png', reason:"},
        {"tooLarge.png", test::makePngWithHugeHeader(100000, 4), "larger than the maximum texture size"},
        {"gigabytes.png", test::makePngWithHugeHeader(16384, 16384), "declared size 16384x16384 is above 67108864 pixels"},
    };
    // Cut anywhere before the end marker (a file missing only that still holds every pixel).
    const size_t endChunk = 12;
    // Starts at 9, one byte past the 8-byte signature that has its own case above. Steps of 7 let
    // the cuts fall inside chunk lengths, types, data and checksums alike.
    for (size_t length = 9; length < good.size() - endChunk; length += 7) {
        cases.push_back({"cut" + std::to_string(length) + ".png", good.substr(0, length), "Could not decode image."});
    }
    // A damaged byte inside the image data: decoders may or may not notice; neither may crash.
    std::string damaged = good;
    // XOR with a value other than zero always changes the byte, whatever it was.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
    cases.push_back({"damaged.png", damaged, ""});

    for (const Case& c : cases) {
        project.write("data/" + c.name, c.content);
        // Starts as true, the answer the test does not want, so the false checked below has to
        // come from the load.
        bool loaded = true;
        std::string log;
        auto image = load(c.name, loaded, log);
        ASSERT_NE(image, nullptr);
        // An empty reason marks the damaged file, whose outcome is open: getting past the load
        // without a crash is the whole check.
        if (c.reason.empty()) {
            continue;
        }
        EXPECT_FALSE(loaded) << c.name;
        // A first load that fails leaves the image as if nothing had been read: no texture and no
        // width, only the error flag set.
        EXPECT_EQ(image->getTexture(), nullptr) << c.name;
        EXPECT_EQ(image->getWidth(), 0) << c.name;
        EXPECT_TRUE(image->getError()) << c.name;
        EXPECT_NE(log.find(c.reason), std::string::npos) << c.name << "\n" << log;
        EXPECT_EQ(log.find("Loaded image."), std::string::npos) << c.name << "\n" << log;
    }
}

TEST_F(ImageStbTest, MissingOrUnsupportedFilesAreRefusedWithoutAFatalEntry) {
    MemoryManager<Image>& images = MemoryManager<Image>::getInstance();
    testing::internal::CaptureStdout();
    EXPECT_EQ(images.getResource("missing.png", false), nullptr);
    EXPECT_EQ(images.getResource("picture.jpg", false), nullptr);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(test::logHeaders(log, "FATAL").empty()) << log;
    // The extension is compared without regard to case: .JPG is refused like .jpg, and further
    // down .PNG is accepted like .png.
    EXPECT_EQ(Image::newInstance("picture.JPG"), nullptr);

    // Built directly, which goes around the checks of newInstance and the manager, so load has to
    // find out by itself that there is no file.
    ImageStb missing("missing.png");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(missing.load());
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Not a file. file:'missing.png'"), std::string::npos) << log;

    // Writing a file below it turns folder.png into a directory. It exists and has the right
    // extension, but must still be refused as not a file.
    project.write("data/folder.png/inside", "x");
    ImageStb folder("folder.png");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(folder.load());
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Not a file. file:'data/folder.png'"), std::string::npos) << log;

    project.write("data/upper.PNG", test::makeSolidPng(1, 1, 9, 9, 9));
    std::unique_ptr<Image> upper(Image::newInstance("upper.PNG"));
    ASSERT_NE(upper, nullptr);
    EXPECT_TRUE(upper->load());
}

TEST_F(ImageStbTest, ReloadShowsTheNewPixelsInTheSameTextureAndAFailedReloadKeepsTheOld) {
    project.write("data/pic.png", test::makeSolidPng(2, 2, 255, 0, 0));
    Image* image = MemoryManager<Image>::getInstance().getResource("pic.png", true);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->load());
    // Texture pointer and OpenGL id are kept to compare later: whoever holds either of them must
    // see the new picture after a reload without asking again.
    Texture* texture = image->getTexture();
    GLuint id = dynamic_cast<TextureOpenGl*>(texture)->getId();

    // Size and colour both change, from 2 x 2 red to 4 x 3 blue, so neither old dimensions nor old
    // pixels could pass the checks.
    project.write("data/pic.png", test::makeSolidPng(4, 3, 0, 0, 255));
    ASSERT_TRUE(image->load());
    EXPECT_EQ(image->getTexture(), texture);
    EXPECT_EQ(dynamic_cast<TextureOpenGl*>(texture)->getId(), id);
    EXPECT_EQ(image->getWidth(), 4);
    EXPECT_EQ(image->getHeight(), 3);
    std::vector<Rgba> pixels = texturePixels(texture);
    ASSERT_EQ(pixels.size(), 12u);
    EXPECT_EQ(pixels[0], (Rgba{0, 0, 255, 255}));

    project.write("data/pic.png", "not a png any more");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(image->load());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Could not decode image. file:'data/pic.png'"), std::string::npos) << log;
    // Unlike a failed first load, a failed reload keeps texture, size and pixels of the last good
    // one, so a half-saved file does not blank the picture.
    EXPECT_EQ(image->getTexture(), texture);
    EXPECT_EQ(image->getWidth(), 4);
    pixels = texturePixels(texture);
    ASSERT_EQ(pixels.size(), 12u);
    EXPECT_EQ(pixels[11], (Rgba{0, 0, 255, 255}));
}

TEST_F(ImageStbTest, WriteTurnsBottomUpRowsIntoATopDownPng) {
    // Three pixels wide: rows of 9 bytes, not a multiple of four.
    const unsigned char rows[] = {
        255, 0, 0, 0, 255, 0, 0, 0, 255,  // bottom row
        10, 20, 30, 40, 50, 60, 70, 80, 90,  // top row
    };
    ImageStb shot("shot.PNG");
    // The path is used as given, without the data folder, so the file lands in the project's root.
    // Width, height and channels are 3, 2 and 3, and the image takes over the size.
    ASSERT_TRUE(Image::write(shot, 3, 2, 3, rows));
    EXPECT_EQ(shot.getWidth(), 3);
    EXPECT_EQ(shot.getHeight(), 2);
    test::RgbImage written = test::loadPng(project.root() + "/shot.PNG");
    ASSERT_EQ(written.width, 3);
    ASSERT_EQ(written.height, 2);
    // The top left pixel comes from the second row of the array, the bottom right one from the end
    // of the first. Rows read with padding to 12 bytes would shift the colours.
    EXPECT_EQ(written.at(0, 0), (std::array<int, 3>{10, 20, 30}));
    EXPECT_EQ(written.at(2, 1), (std::array<int, 3>{0, 0, 255}));
    // No file whose name merely starts with "shot.PNG." may stay beside the finished picture.
    EXPECT_TRUE(test::listFiles(project.root(), "shot.PNG.").empty());

    struct Case {
        std::string path;
        std::string message;
    };
    project.write("adir.png/inside", "x");
    // Three separate obstacles: an extension that is not supported, a directory in the file's
    // place and a parent folder that does not exist. Only the last gets as far as the message with
    // size and channels.
    const Case refused[] = {
        {"shot.jpg", "Could not write image. File type not supported. file:'shot.jpg'"},
        {"adir.png", "Could not write image. Not a file. file:'adir.png'"},
        {"missing/folder/shot.png", "Could not write image. file:'missing/folder/shot.png', width:3, height:2, channels:3"},
    };
    for (const Case& c : refused) {
        ImageStb target(c.path);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Image::write(target, 3, 2, 3, rows)) << c.path;
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
    ImageStb empty("empty.png");
    testing::internal::CaptureStdout();
    // A width of zero and missing pixels are both refused before a file is created, so not even an
    // empty one is left.
    EXPECT_FALSE(Image::write(empty, 0, 2, 3, rows));
    EXPECT_FALSE(Image::write(empty, 3, 2, 3, nullptr));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(test::fileExists(project.root() + "/empty.png"));
}

}  // namespace
