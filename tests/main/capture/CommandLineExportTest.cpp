// The export a build server runs: the engine executable with --export, headless, renders the
// demo (or a range of it) into a file and exits with 0, or with 1 when there is no video.

#include "main/audio/AudioFixtures.h"
#include "support/PngFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const DEMO = "Demo.prototype.init = function() {\n"
                         "    this.loader.addAnimation([{start: 0, duration: 100, layer: 1, image: 'white.png',\n"
                         "        scale: [{uniform2d: 100}], shader: {name: 'time.fs'}}]);\n"
                         "};\n"
                         "Demo.prototype.run = function() { this.player.drawAnimation(this.loader); };\n";

const char* const TIME_SHADER = "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                                "    fragColor = vec4(fract(iTime), fragCoord.x / 96.0, 0.5, 1.0);\n"
                                "}\n";

class CommandLineExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("data/white.png", test::makeSolidPng(4, 4, 255, 255, 255));
        dir.write("data/time.fs", TIME_SHADER);
        dir.write("data/Demo.js", DEMO);
        dir.write("data/script.json", R"({"length": 1})");
    }

    test::ProcessResult exportTo(const std::string& value) {
        test::ProcessResult result =
            test::runEngine({"--project-path=data", "--resolution=96x54", "--fullscreen=false", "--export=" + value}, dir.path(), {}, 120);
        log = test::readFile(dir.file("stdout.log"));
        return result;
    }

    test::TempDir dir;
    std::string log;
};

}  // namespace

TEST_F(CommandLineExportTest, WholeDemoEncodedWithExitCodeZero) {
    test::ProcessResult result = exportTo("video.mp4,fps=10");
    ASSERT_EQ(result.exitCode, 0) << log;
    test::ProcessResult probe = test::runProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                                  "stream=nb_read_frames,duration,width,height", "-of", "csv=p=0", "video.mp4"},
                                                 dir.path());
    ASSERT_EQ(probe.exitCode, 0) << probe.output;
    // width, height, duration, frames
    EXPECT_EQ(probe.output, "96,54,1.000000,10\n");
    EXPECT_NE(log.find("Captured video! file:'video.mp4' frames:10"), std::string::npos) << log;
}

TEST_F(CommandLineExportTest, RangeGetsItsOwnPartOfTheSong) {
    audiotest::makeSine(dir.file("data/music.ogg"), 3.0);
    dir.write("data/script.json", R"({"length": 3, "song": "music.ogg"})");
    ASSERT_EQ(exportTo("part.mp4,start=1,end=2,fps=10").exitCode, 0) << log;
    test::ProcessResult probe = test::runProcess(
        {"ffprobe", "-v", "error", "-show_entries", "stream=codec_type,duration", "-of", "csv=p=0", "part.mp4"}, dir.path());
    ASSERT_EQ(probe.exitCode, 0) << probe.output;
    // One second of picture and one second of music, not the whole song.
    EXPECT_NE(probe.output.find("video,1.000000"), std::string::npos) << probe.output;
    size_t audio = probe.output.find("audio,");
    ASSERT_NE(audio, std::string::npos) << probe.output;
    EXPECT_NEAR(std::stod(probe.output.substr(audio + 6)), 1.0, 0.05) << probe.output;
}

TEST_F(CommandLineExportTest, RangeOfRawFrames) {
    ASSERT_EQ(exportTo("frames.rgb24,start=0.5,end=0.8,fps=10").exitCode, 0) << log;
    EXPECT_EQ(test::readFile(dir.file("frames.rgb24")).size(), 3u * 96 * 54 * 3);
}

TEST_F(CommandLineExportTest, TheFirstExportedFrameIsTheDemosFirstFrame) {
    // No frame is drawn and thrown away before the export's own: frame counters and anything a
    // demo does on its first frame show in the video as when it plays.
    dir.write("data/time.fs", "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                              "    fragColor = vec4(float(iFrame) / 255.0, 0.0, 0.0, 1.0);\n"
                              "}\n");
    ASSERT_EQ(exportTo("frames.rgb24,start=0,end=0.2,fps=10").exitCode, 0) << log;
    std::string frames = test::readFile(dir.file("frames.rgb24"));
    const size_t frameBytes = 96u * 54 * 3;
    ASSERT_EQ(frames.size(), 2 * frameBytes);
    const size_t middle = (27u * 96 + 48) * 3;
    EXPECT_EQ(static_cast<unsigned char>(frames[middle]), 0) << "iFrame of the first exported frame";
    EXPECT_EQ(static_cast<unsigned char>(frames[frameBytes + middle]), 1) << "iFrame of the second";
}

TEST_F(CommandLineExportTest, NoVideoMeansExitCodeOne) {
    // An output nobody can write.
    EXPECT_EQ(exportTo("no-such-folder/frames.rgb24").exitCode, 1);
    EXPECT_NE(log.find("Could not write video! file:'no-such-folder/frames.rgb24'"), std::string::npos) << log;
    EXPECT_NE(log.find("Export failed"), std::string::npos) << log;

    // A demo without a length and no end given: nothing to export, said so.
    dir.write("data/script.json", R"({"length": 0})");
    EXPECT_EQ(exportTo("frames.rgb24").exitCode, 1);
    EXPECT_NE(log.find("the demo has no length to export"), std::string::npos) << log;
}
