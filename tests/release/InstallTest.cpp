// `cmake --install` of this build into a staging root, and the Debian package CPack makes of it:
// the installed engine finds its helper and its examples relative to itself, wherever the
// prefix is.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Two end-to-end checks run the build's real packaging steps as child processes and judge them by
// exit code, output and the files left behind. The first installs into a temporary staging root
// and starts the engine from there, so the help text, the examples and the model import helper
// must all resolve from where the binary stands. The second lets CPack build a Debian package and
// reads it back with dpkg-deb, without installing it. Each test has a temporary folder of its own,
// and an ASSERT ends it where later steps would have nothing to work on.
const std::string SOURCE = ENGINE_SOURCE_DIR;
const std::string BUILD = fs::path(ENGINE_EXECUTABLE).parent_path().string();

TEST(InstallTest, InstalledEngineHelpsAndPlaysTheBundledDemoFromItsPrefix) {
    test::TempDir dir;
    // An unusual prefix: nothing the engine finds may depend on /usr or on this build folder.
    test::ProcessResult installed =
        test::runProcess({"cmake", "--install", BUILD, "--prefix", "/opt/party"}, SOURCE, {{"DESTDIR", dir.file("root")}}, 300);
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    // DESTDIR goes in front of the prefix: /opt/party lands in <dir>/root/opt/party. The engine
    // therefore runs from a path other than the prefix it was installed for.
    const std::string prefix = dir.file("root/opt/party");
    for (const char* file : {"bin/engine", "lib/engine/engine-model-import", "share/engine/embedded/README.md",
                             "share/engine/embedded/Effect.js", "share/engine/examples/demo/data/Demo.js",
                             "share/engine/examples/starter/data/Demo.js", "share/doc/engine/README.md"}) {
        EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;
    }
    EXPECT_FALSE(fs::exists(prefix + "/bin/engine-model-import")) << "the helper is no command of its own";

    test::ProcessResult help = test::runProcess({prefix + "/bin/engine", "--help"}, dir.path());
    EXPECT_EQ(help.exitCode, 0) << help.output;
    EXPECT_NE(help.output.find("--project-path=<path>"), std::string::npos) << help.output;
    // The printed commands must hold the staged path; a help text with /opt/party or the build
    // folder baked in fails here.
    EXPECT_NE(help.output.find("engine --project-path=" + prefix + "/share/engine/examples/demo/data"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("cp -r " + prefix + "/share/engine/examples/starter mydemo"), std::string::npos) << help.output;

    // The bundled demo's last seconds, its models imported by the installed helper.
    test::ProcessResult played = test::runProcess(
        {prefix + "/bin/engine", "--project-path=" + prefix + "/share/engine/examples/demo/data", "--show-menu=false",
         "--fullscreen=false", "--resolution=320x180", "--log-level=1", "--start-position=61", "--log-file=play.log"},
        dir.path(), {}, 300);
    // Read before the checks, so that a failed exit code can show the log next to the output.
    std::string log = test::readFile(dir.file("play.log"));
    EXPECT_EQ(played.exitCode, 0) << played.output << log;
    EXPECT_NE(log.find("Model import helper started. program:'" + prefix + "/lib/engine/engine-model-import'"), std::string::npos) << log;
    EXPECT_NE(log.find("Demo finished."), std::string::npos) << log;
    EXPECT_TRUE(test::logHeaders(log, "ERROR").empty()) << log;
}

TEST(InstallTest, DebianPackageDependsOnRuntimePackagesAndHoldsTheInstall) {
    test::TempDir dir;
    test::ProcessResult packed =
        test::runProcess({"cpack", "--config", BUILD + "/CPackConfig.cmake", "-B", dir.path()}, dir.path(), {}, 600);
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
    std::string deb;
    // The full package name is not known here, so the file is found by its extension; an empty
    // `deb` afterwards means CPack wrote none.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().extension() == ".deb") {
            deb = entry.path().string();
        }
    }
    ASSERT_NE(deb, "") << packed.output;
    // rfind from position 0 can match only at the very start, which makes it a starts-with test.
    EXPECT_EQ(fs::path(deb).filename().string().rfind("engine_", 0), 0u) << deb;

    test::ProcessResult info = test::runProcess({"dpkg-deb", "-I", deb}, dir.path());
    ASSERT_EQ(info.exitCode, 0) << info.output;
    for (const char* runtime : {"libsdl2-2.0-0", "libepoxy0", "libvorbisfile3", "libtheora0", "libassimp5", "libduktape207", "libtinyxml2-9"}) {
        EXPECT_NE(info.output.find(runtime), std::string::npos) << runtime << "\n" << info.output;
    }
    // This searches the whole control output, not just the dependency line, so "-dev" in a
    // description would fail it too.
    EXPECT_EQ(info.output.find("-dev"), std::string::npos) << "no development package at run time\n" << info.output;

    test::ProcessResult contents = test::runProcess({"dpkg-deb", "-c", deb}, dir.path());
    ASSERT_EQ(contents.exitCode, 0) << contents.output;
    for (const char* file : {"./usr/bin/engine", "./usr/lib/engine/engine-model-import", "./usr/share/engine/embedded/README.md",
                             "./usr/share/engine/examples/demo/data/Demo.js", "./usr/share/engine/examples/starter/data/Demo.js"}) {
        EXPECT_NE(contents.output.find(file), std::string::npos) << file << "\n" << contents.output;
    }
}

}  // namespace
