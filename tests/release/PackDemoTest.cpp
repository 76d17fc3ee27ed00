// scripts/pack-demo.sh and scripts/check-release.sh on this build's engine: a demo folder
// becomes a release that plays where nothing was installed, and a folder with files that are
// not its own is refused with the reason.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

// A demo folder goes through the packing script, and the outcome is judged by exit code, messages
// and the files written. The parameterised test spoils a small valid folder in one way per case
// and expects a refusal that leaves no output. The other two tests pack the starter example: one
// inspects the release and has the release checker play it, the other damages a good release and
// expects the checker to report it. They share no state but the source and build paths, so each
// can run alone.
const std::string SOURCE = ENGINE_SOURCE_DIR;
const std::string BUILD = fs::path(ENGINE_EXECUTABLE).parent_path().string();

// Runs the packer against this build's engine, with up to 300 seconds to finish. It checks nothing
// itself: callers decide whether exit code 0 or 1 is the right one.
test::ProcessResult pack(const std::string& data, const std::string& output) {
    return test::runProcess({SOURCE + "/scripts/pack-demo.sh", "--build-dir=" + BUILD, data, output}, SOURCE, {}, 300);
}

// A demo folder that the packer refuses, and what it says.
struct RefusedFolder {
    const char* name;
    // Spoils the folder after the test has filled it, so it may remove Demo.js as well as add to
    // the folder.
    std::function<void(const test::TempDir&)> make;
    // Pieces of text that must all occur in the output, in whatever order.
    std::vector<std::string> reasons;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusedFolder; without it a failing case would be shown as raw bytes.
void PrintTo(const RefusedFolder& folder, std::ostream* out) {
    *out << folder.name;
}

class PackDemoRefusalTest : public ::testing::TestWithParam<RefusedFolder> {};

TEST_P(PackDemoRefusalTest, RefusesTheFolderAndSaysWhy) {
    const RefusedFolder& folder = GetParam();
    test::TempDir dir;
    dir.write("data/Demo.js", "// a demo\n");
    // Lies beside data, not in it, so that links have a real target outside the folder being
    // packed.
    dir.write("secret.txt", "the user's own file\n");
    folder.make(dir);
    test::ProcessResult result = pack(dir.file("data"), dir.file("out"));
    // Exactly 1 is asked for: a script that ends with another code has not refused the folder in
    // the expected way.
    EXPECT_EQ(result.exitCode, 1) << result.output;
    for (const std::string& reason : folder.reasons) {
        EXPECT_NE(result.output.find(reason), std::string::npos) << reason << "\n" << result.output;
    }
    EXPECT_FALSE(fs::exists(dir.file("out"))) << "nothing is written for a refused folder";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, PackDemoRefusalTest,
    ::testing::Values(
        RefusedFolder{"linkOutside", [](const test::TempDir& dir) { fs::create_symlink(dir.file("secret.txt"), dir.file("data/notes.txt")); },
                      {"notes.txt is a link to ", "outside the data folder"}},
        RefusedFolder{"folderLinkOutside", [](const test::TempDir& dir) { fs::create_directory_symlink(dir.path(), dir.file("data/up")); },
                      {"up is a link to ", "outside the data folder"}},
        RefusedFolder{"brokenLink", [](const test::TempDir& dir) { fs::create_symlink("gone.png", dir.file("data/picture.png")); },
                      {"picture.png is a broken link (to 'gone.png')"}},
        RefusedFolder{"loop", [](const test::TempDir& dir) {
                          dir.write("data/shaders/plain.fs", "");
                          // A relative link target is resolved from the link's own folder, so ".."
                          // in data/shaders means data. Following it would give
                          // data/shaders/all/shaders/all and so on without end.
                          fs::create_directory_symlink("..", dir.file("data/shaders/all"));
                      },
                      {"shaders/all is a link to a folder that holds it (a loop)"}},
        RefusedFolder{"noDemoJs", [](const test::TempDir& dir) { fs::remove(dir.file("data/Demo.js")); }, {"no Demo.js in "}},
        RefusedFolder{"fifo", [](const test::TempDir& dir) {
                          // Opening a named pipe for reading waits for a writer, so a packer that
                          // simply copied it could hang; it has to look at the file type first.
                          test::runProcess({"mkfifo", dir.file("data/music.ogg")}, dir.path());
                      },
                      {"music.ogg is not a regular file or folder"}},
        RefusedFolder{"everythingAtOnce", [](const test::TempDir& dir) {
                          // Three faults at once: all the reasons must be reported, so a packer
                          // that stops at the first one fails this case.
                          fs::remove(dir.file("data/Demo.js"));
                          fs::create_symlink("gone.png", dir.file("data/picture.png"));
                          fs::create_symlink(dir.file("secret.txt"), dir.file("data/notes.txt"));
                      },
                      {"no Demo.js in ", "picture.png is a broken link", "notes.txt is a link to "}}),
    [](const ::testing::TestParamInfo<RefusedFolder>& info) { return std::string(info.param.name); });

TEST(PackDemoTest, StarterBecomesAReleaseThatPlaysInARootOfItsOwn) {
    test::TempDir dir;
    // A link inside the folder is the folder's own: its target is packed in its place.
    fs::copy(SOURCE + "/examples/starter/data", dir.file("data"), fs::copy_options::recursive);
    fs::create_symlink("picture.png", dir.file("data/same-picture.png"));
    test::ProcessResult packed = pack(dir.file("data"), dir.file("out"));
    ASSERT_EQ(packed.exitCode, 0) << packed.output;

    const std::string release = dir.file("out/my-first-demo");
    EXPECT_TRUE(fs::is_regular_file(dir.file("out/my-first-demo.tar.gz"))) << packed.output;
    EXPECT_TRUE(fs::is_regular_file(release + "/data/same-picture.png"));
    // is_regular_file follows links and would also accept a link to a picture; this second check
    // is what proves that a real copy was packed.
    EXPECT_FALSE(fs::is_symlink(release + "/data/same-picture.png"));
    // What a desktop lacks is shipped; what it has is its own.
    for (const char* shipped : {"libSDL2-2.0.so.0", "libassimp.so.5", "libduktape.so.207", "libtinyxml2.so.9", "libepoxy.so.0"}) {
        EXPECT_TRUE(fs::is_regular_file(release + "/lib/" + shipped)) << shipped;
    }
    // The C library has to match the system's loader, and the GL libraries its graphics driver, so
    // copies in the release could clash with the host.
    for (const char* own : {"libc.so.6", "libm.so.6", "libstdc++.so.6", "libGL.so.1", "libEGL.so.1", "libX11.so.6", "libasound.so.2"}) {
        EXPECT_FALSE(fs::exists(release + "/lib/" + own)) << own;
    }
    std::string nfo = test::readFile(release + "/my-first-demo.nfo");
    EXPECT_NE(nfo.find("My first demo"), std::string::npos) << nfo;
    // The same length in two forms: 8 seconds as minutes and seconds, 0:08, and as seconds with
    // one decimal, 8.0.
    EXPECT_NE(nfo.find("Length    0:08 (8.0 s)"), std::string::npos) << nfo;
    EXPECT_NE(nfo.find("./run.sh"), std::string::npos) << nfo;

    // The archive is handed over here, while the test below passes the unpacked folder, so both
    // kinds of argument are covered.
    test::ProcessResult checked = test::runProcess({SOURCE + "/scripts/check-release.sh", dir.file("out/my-first-demo.tar.gz")}, SOURCE, {}, 300);
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
    EXPECT_NE(checked.output.find("played the last 3 s of the demo headless, exit 0"), std::string::npos) << checked.output;
}

TEST(PackDemoTest, CheckFailsAReleaseMissingALibraryOrWithToolModeOn) {
    test::TempDir dir;
    fs::copy(SOURCE + "/examples/starter/data", dir.file("data"), fs::copy_options::recursive);
    ASSERT_EQ(pack(dir.file("data"), dir.file("out")).exitCode, 0);
    const std::string release = dir.file("out/my-first-demo");
    // Packing succeeded just before, so the complaints expected below come from the two changes
    // made here: a library taken away and the settings replaced.
    fs::remove(release + "/lib/libduktape.so.207");
    test::writeFile(release + "/settings.json", R"({"gui": {"tool": true, "glslValidator": false, "logFile": "", "party": true}})");
    test::ProcessResult checked = test::runProcess({SOURCE + "/scripts/check-release.sh", release}, SOURCE, {}, 300);
    EXPECT_EQ(checked.exitCode, 1) << checked.output;
    EXPECT_NE(checked.output.find("needs libduktape.so.207"), std::string::npos) << checked.output;
    EXPECT_NE(checked.output.find("settings.json does not keep tool mode"), std::string::npos) << checked.output;
    // Without the library the engine cannot be loaded, so playing fails as well. All three
    // messages are expected from one run, so the checker must go on after its first finding.
    EXPECT_NE(checked.output.find("playing the release ended with"), std::string::npos) << checked.output;
}

}  // namespace
