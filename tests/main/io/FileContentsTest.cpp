/*
 * Checks that only regular files within the size limit are read, and that a refusal gives its
 * reason and leaves the caller's content alone. The first test runs readWholeFile() over a FIFO,
 * devices, a folder, an oversized file and a missing one, then sends the FIFO through File as
 * well. The second reads one file under two limits.
 */
#include "Settings.h"
#include "io/File.h"
#include "io/FileContents.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// Each of these would block for ever or take the machine's memory if it were simply read.
TEST(FileContentsTest, OnlyRegularFilesOfBoundedSizeAreRead) {
    test::TempDir dir;
    std::string fifo = dir.file("fifo.json");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string sparse = dir.file("huge.json");
    // Extends the empty file to one byte over the limit without writing any data.
    ASSERT_EQ(truncate(dir.write("huge.json", "").c_str(), static_cast<off_t>(maxReadBytes() + 1)), 0);
    std::string linkToDevice = dir.file("noise.ogg");
    ASSERT_EQ(symlink("/dev/urandom", linkToDevice.c_str()), 0);
    std::string folder = dir.file("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The 256 MB text relies on the default limit, as this test does not set it. A missing file
    // fails with an empty reason, so the return value, not the error text, tells failure.
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {fifo, NOT_REGULAR_FILE},
        {"/dev/zero", NOT_REGULAR_FILE},
        {linkToDevice, NOT_REGULAR_FILE},
        {sparse, "it is larger than 256 MB (limits.maxFileMegabytes)"},
        {folder, "it is a folder"},
        {dir.file("missing.json"), ""},
    };
    for (const auto& c : cases) {
        std::string content = "untouched";
        std::string error;
        EXPECT_FALSE(readWholeFile(c.path, content, error)) << c.path;
        EXPECT_EQ(error, c.reason) << c.path;
        EXPECT_EQ(content, "untouched") << c.path;
    }
    std::string content;
    std::string error;
    ASSERT_TRUE(readWholeFile(dir.write("small.json", "{}"), content, error)) << error;
    EXPECT_EQ(content, "{}");

    // Resources go the same way: a FIFO in place of a shader is an error, not a hang, and so is
    // the size-and-date look-up hot reload makes after every load.
    File resource(fifo);
    std::string log = test::captureOutput([&]() { EXPECT_FALSE(resource.load()); });
    EXPECT_NE(log.find("Could not read file '" + fifo + "': it is not a regular file (a FIFO or device?)"), std::string::npos) << log;
    EXPECT_EQ(resource.length(), 0u);
    EXPECT_NE(resource.lastModified().getTime(), 0u);
}

TEST(FileContentsTest, TheLimitIsTheUsersSetting) {
    test::SettingsGuard settings;
    test::TempDir dir;
    // 2 << 20 is 2,097,152 bytes: over a limit of 1 MB, under one of 3 MB.
    std::string twoMegabytes = dir.write("two.bin", std::string(2 << 20, 'x'));
    Settings::limits.maxFileMegabytes = 1;
    std::string content;
    std::string error;
    EXPECT_FALSE(readWholeFile(twoMegabytes, content, error));
    EXPECT_EQ(error, "it is larger than 1 MB (limits.maxFileMegabytes)");
    // The same path now succeeds, so the limit is looked up on each read.
    Settings::limits.maxFileMegabytes = 3;
    EXPECT_TRUE(readWholeFile(twoMegabytes, content, error)) << error;
    EXPECT_EQ(content.size(), size_t{2} << 20);
}

}  // namespace
