/*
 * Checks the table of built-in files against the source folder, then the lookup and replacement of
 * entries, and last the CMake script that turns files into table rows. The tests that use the
 * manager share one instance, filled only when it is empty, so an entry registered by one test is
 * still there for later ones. Expected names and bytes are read from disk at run time, so adding a
 * built-in file needs no change here. The generator test works in a temporary folder and looks for
 * text in the generated source.
 */
#include "Logger.h"
#include "Settings.h"
#include "io/EmbeddedResourceManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Points into the source tree, so a file added after the table was generated makes the first test
// fail until the next build.
const std::string EMBEDDED_FOLDER = std::string(ENGINE_SOURCE_DIR) + "/src/main/io/embedded";

// The built-in files in the order they are registered; files other than these follow in name order.
const std::vector<std::string> KNOWN_ORDER = {
    "_embedded/Settings.js",  "_embedded/Utils.js",     "_embedded/Effect.js",
    "_embedded/Shader.js",    "_embedded/Shadertoy.js", "_embedded/Sync.js",      "_embedded/Scene.js",
    "_embedded/Loader.js",    "_embedded/Player.js",    "_embedded/Graphics.js",
    "_embedded/Video.js",     "_embedded/Image.js",     "_embedded/Text.js",
    "_embedded/Fbo.js",       "_embedded/Model.js",     "_embedded/Mesh.js",
    "_embedded/Light.js",     "_embedded/Camera.js",    "_embedded/Menu.js",
    "_embedded/Input.js",     "_embedded/Socket.js",    "_embedded/CatmullRomSpline.js",
    "_embedded/README.md",    "_embedded/defaultWhite.png", "_embedded/defaultTransparent.png",
    "_embedded/default.vs",   "_embedded/defaultPlain.vs", "_embedded/default.fs",
    "_embedded/defaultPlain.fs", "_embedded/progressBar.fs", "_embedded/shadertoyBootstrap.fs.part",
    "_embedded/shadertoyPass.vs",
};

class EmbeddedResourceManagerTest : public ::testing::Test {
protected:
    EmbeddedResourceManagerTest() {
        Settings::logger.logLevel = 0;
        // The manager outlives each test. Filling it a second time would register every name
        // again, and each repeat logs a replacement warning.
        if (manager.getResources().empty()) {
            manager.createEmbeddedResources();
        }
    }

    // Members are constructed before the constructor body runs, so the guard is in place before
    // logLevel changes.
    test::SettingsGuard settings;
    EmbeddedResourceManager& manager = EmbeddedResourceManager::getInstance();
};

TEST_F(EmbeddedResourceManagerTest, TableHoldsEveryFileOfTheFolderInOrderWithItsBytes) {
    std::vector<std::string> onDisk;
    for (const auto& entry : fs::recursive_directory_iterator(EMBEDDED_FOLDER)) {
        if (entry.is_regular_file()) {
            // The path below the folder becomes the resource name, with forward slashes on every
            // platform: sub/a.js gives "_embedded/sub/a.js".
            onDisk.push_back("_embedded/" + fs::relative(entry.path(), EMBEDDED_FOLDER).generic_string());
        }
    }
    std::vector<std::string> expected;
    for (const std::string& name : KNOWN_ORDER) {
        // A known name with no file on disk is skipped, so the list may name files that are
        // absent.
        if (std::find(onDisk.begin(), onDisk.end(), name) != onDisk.end()) {
            expected.push_back(name);
        }
    }
    std::vector<std::string> others;
    for (const std::string& name : onDisk) {
        if (std::find(KNOWN_ORDER.begin(), KNOWN_ORDER.end(), name) == KNOWN_ORDER.end()) {
            others.push_back(name);
        }
    }
    // Directory iteration has no defined order. The sort compares bytes, so upper-case names come
    // before lower-case ones.
    std::sort(others.begin(), others.end());
    expected.insert(expected.end(), others.begin(), others.end());
    ASSERT_EQ(EmbeddedResourceManager::getTableNames(), expected);

    // The files this build must carry whatever else is added.
    for (const char* required : {"_embedded/README.md", "_embedded/defaultWhite.png", "_embedded/defaultTransparent.png"}) {
        // A required file deleted from the folder would vanish from both sides of the comparison
        // above, which would still pass; this catches it.
        EXPECT_NE(std::find(expected.begin(), expected.end(), required), expected.end()) << required;
    }

    for (const std::string& name : expected) {
        EmbeddedResource* resource = manager.getResource(name, false);
        ASSERT_NE(resource, nullptr) << name;
        EXPECT_EQ(resource->getFilePath(), name);
        // Cuts the 10-character prefix to get back to the path on disk: "_embedded/Sync.js"
        // becomes "Sync.js".
        std::string source = test::readFile(EMBEDDED_FOLDER + "/" + name.substr(strlen("_embedded/")));
        // Must stop the test on a mismatch, since memcmp() below reads source.size() bytes from
        // the resource.
        ASSERT_EQ(resource->length(), source.size()) << name;
        EXPECT_EQ(memcmp(resource->getData(), source.data(), source.size()), 0) << name;
    }

    // The plain fragment shader is the default one, byte for byte, once the shaders are here.
    EmbeddedResource* plain = manager.getResource("_embedded/defaultPlain.fs", false);
    EmbeddedResource* normal = manager.getResource("_embedded/default.fs", false);
    if (plain != nullptr && normal != nullptr) {
        ASSERT_EQ(plain->length(), normal->length());
        EXPECT_EQ(memcmp(plain->getData(), normal->getData(), plain->length()), 0);
    }
}

TEST_F(EmbeddedResourceManagerTest, NamesMatchExactlyAndCaseSensitively) {
    EXPECT_NE(manager.getResource("_embedded/README.md", false), nullptr);
    // Neither a change of case, a missing prefix nor an extra leading folder is forgiven.
    EXPECT_EQ(manager.getResource("_embedded/readme.md", false), nullptr);
    EXPECT_EQ(manager.getResource("README.md", false), nullptr);
    EXPECT_EQ(manager.getResource("data/_embedded/README.md", false), nullptr);
}

TEST_F(EmbeddedResourceManagerTest, RegisteringANameTwiceWarnsAndKeepsTheSecond) {
    // Static because the manager keeps the pointer, not a copy, and the entry stays registered
    // after this test returns.
    static const unsigned char first[] = {'o', 'n', 'e'};
    static const unsigned char second[] = {'t', 'w', 'o', '!'};
    manager.addResource("_embedded/test/twice.txt", first, sizeof(first));
    // Capturing starts after the first registration, so the warning found can only come from the
    // second.
    testing::internal::CaptureStdout();
    manager.addResource("_embedded/test/twice.txt", second, sizeof(second));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("WARNING:\nEmbedded resource '_embedded/test/twice.txt' exists. Replacing.\n"), std::string::npos) << log;
    EmbeddedResource* resource = manager.getResource("_embedded/test/twice.txt", false);
    ASSERT_NE(resource, nullptr);
    // Compares addresses, not contents: the resource must point at the second array itself.
    EXPECT_EQ(resource->getData(), second);
    EXPECT_EQ(resource->length(), sizeof(second));
}

TEST_F(EmbeddedResourceManagerTest, MissThatMustNotHappenEndsTheProcess) {
    // Sends the failure text to stderr, the stream that the death test below matches its pattern
    // against.
    setLoggerMessageBoxFunction([](int, const std::string& title, const std::string& message) {
        fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
    });
    // The lookup runs in a child process, so its exit with code 1 leaves the test run alive.
    EXPECT_EXIT(manager.getResource("_embedded/nothing.js", true), testing::ExitedWithCode(1),
                "Failure: Embedded resource not found: '_embedded/nothing.js'");
}

// Both images: 1920 x 1080, 8-bit grey with alpha, not interlaced; every pixel the same.
TEST_F(EmbeddedResourceManagerTest, DefaultImagesDecodeToUniformFullHdPixels) {
    struct Case {
        const char* name;
        unsigned char grey;
        unsigned char alpha;
    };
    for (Case c : {Case{"_embedded/defaultWhite.png", 255, 255}, Case{"_embedded/defaultTransparent.png", 0, 0}}) {
        EmbeddedResource* resource = manager.getResource(c.name, false);
        ASSERT_NE(resource, nullptr) << c.name;
        const unsigned char* png = resource->getData();
        // 33 bytes are the 8-byte signature plus the whole IHDR chunk (4 length, 4 type, 13 data,
        // 4 checksum), so the fixed offsets below stay in range.
        ASSERT_GT(resource->length(), 33u);
        // IHDR: bit depth, colour type 4 (grey + alpha), interlace method.
        EXPECT_EQ(memcmp(png + 12, "IHDR", 4), 0);
        // The IHDR data starts at byte 16; 4 bytes each of width and height put the bit depth at
        // 24.
        EXPECT_EQ(png[24], 8);
        EXPECT_EQ(png[25], 4);
        EXPECT_EQ(png[28], 0);

        int width = 0;
        int height = 0;
        int channels = 0;
        // The last argument asks for two bytes per pixel, while channels reports what the file
        // itself holds, so checking it still tests the file.
        unsigned char* pixels = stbi_load_from_memory(png, static_cast<int>(resource->length()), &width, &height, &channels, 2);
        ASSERT_NE(pixels, nullptr) << c.name;
        EXPECT_EQ(width, 1920);
        EXPECT_EQ(height, 1080);
        EXPECT_EQ(channels, 2);
        // Counting gives one failure message instead of up to 2,073,600. No ASSERT stands between
        // decoding and stbi_image_free(), as its early return would leak the pixels.
        size_t wrong = 0;
        for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); i++) {
            if (pixels[2 * i] != c.grey || pixels[2 * i + 1] != c.alpha) {
                wrong++;
            }
        }
        stbi_image_free(pixels);
        EXPECT_EQ(wrong, 0u) << c.name;
    }
}

TEST_F(EmbeddedResourceManagerTest, ManualCoversItsTopicsInOrder) {
    EmbeddedResource* manual = manager.getResource("_embedded/README.md", false);
    ASSERT_NE(manual, nullptr);
    // The length is passed because resource data need not end in a zero byte.
    std::string text(reinterpret_cast<const char*>(manual->getData()), manual->length());
    const char* topics[] = {"## Supported platforms and recommended hardware", "## Backwards-incompatible changes",
                            "## Command-line switches", "## Demo tool mode", "### Key bindings", "### Profiling",
                            "### File reloading", "### GNU Rocket integration", "### Video export", "### Tips",
                            "## Settings file", "## Shaders", "### Shadertoy shader support",
                            "### Uniform auto-binding", "## Supported file formats", "## Demo scripting",
                            "### Demo definitions", "### Animation definition language", "## Script bindings",
                            "## Licences of the libraries used"};
    size_t position = 0;
    for (const char* topic : topics) {
        // Each search starts where the previous heading was found, so a heading that only occurs
        // earlier counts as missing. This is a substring match: "## Shaders" would also be found
        // inside "### Shaders".
        size_t found = text.find(topic, position);
        ASSERT_NE(found, std::string::npos) << topic;
        position = found;
    }
    // Every command-line option is documented.
    for (const char* option : {"--help", "--version", "--log-file", "--log-level", "--settings-file", "--project-path",
                               "--show-menu", "--audio=", "--audio-timer-source", "--resolution", "--fullscreen",
                               "--vertical-sync", "--tool", "--editor", "--start-position", "--profiler=",
                               "--profiler-listener", "--gnu-rocket-host", "--gnu-rocket-port", "--glsl-validator=",
                               "--glsl-validator-command"}) {
        // Options ending in "=" cannot be satisfied by a longer name: "--audio=" does not match
        // "--audio-timer-source".
        EXPECT_NE(text.find(option), std::string::npos) << option;
    }
}

// Embedding at build time: any file dropped into the folder, in subfolders too, becomes a table row.
TEST_F(EmbeddedResourceManagerTest, GeneratorTurnsEveryListedFileIntoBytesAndARow) {
    test::TempDir dir;
    dir.write("files/a.js", "var a;");
    // The explicit length keeps all three bytes; without it the string would end at the leading
    // zero. The quote in the name tests escaping.
    dir.write("files/sub/q\"uote.txt", std::string("\x00\xff\\", 3));
    dir.write("files/empty.txt", "");
    // One relative path per line; the position in the list gives the array number, so a.js is
    // file0 and empty.txt is file2.
    dir.write("list", "a.js\nsub/q\"uote.txt\nempty.txt\n");
    // CMake needs the -D definitions before -P, or the script does not see them.
    test::ProcessResult result = test::runProcess({"cmake", "-DEMBEDDED_DIR=" + dir.file("files"), "-DLIST=" + dir.file("list"),
                                                   "-DOUTPUT=" + dir.file("out.cpp"), "-P",
                                                   std::string(ENGINE_SOURCE_DIR) + "/cmake/GenerateEmbeddedFiles.cmake"},
                                                  dir.path());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::string source = test::readFile(dir.file("out.cpp"));
    EXPECT_NE(source.find("{\"_embedded/a.js\", file0, 6ull}"), std::string::npos) << source;
    EXPECT_NE(source.find("{\"_embedded/sub/q\\\"uote.txt\", file1, 3ull}"), std::string::npos) << source;
    // An empty file still gets a row, with size 0.
    EXPECT_NE(source.find("{\"_embedded/empty.txt\", file2, 0ull}"), std::string::npos) << source;
    EXPECT_NE(source.find("0x76,0x61,0x72,0x20,0x61,0x3b,"), std::string::npos) << source;
    EXPECT_NE(source.find("0x00,0xff,0x5c,"), std::string::npos) << source;
    EXPECT_NE(source.find("embeddedFileTableSize = 3;"), std::string::npos) << source;
}

}  // namespace
