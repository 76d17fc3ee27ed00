// The player with music: the song times the demo, and music that cannot be played leaves the
// demo running silent on the wall clock.

#include "main/audio/AudioFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// SDL's dummy driver takes sound without any hardware, so the music plays on a build machine too.
// Only runDemo passes this map on.
const std::map<std::string, std::string> ENVIRONMENT{{"SDL_AUDIODRIVER", "dummy"}};

// The demo time in the header of the first entry whose message contains `message`.
std::string demoTimeOf(const std::string& log, const std::string& message) {
    // The newline in front lets the message match only where it begins a line. If it is not there,
    // the empty result fails both kinds of check below: it is not "00:01", and it sorts before
    // "00:00.500".
    size_t at = log.find("\n" + message);
    if (at == std::string::npos) {
        return "";
    }
    // The header stands above its message and begins a line with '['. The search runs backwards
    // from the message to find the nearest one; with no newline before it, the header is the very
    // start of the log.
    size_t header = log.rfind("\n[", at - 1);
    header = header == std::string::npos ? 0 : header + 1;
    // Skips the '[' and takes nine characters, the width of a time such as 00:00.500.
    return log.substr(header + 1, 9);
}

// The caller must have put music.ogg into data before this call, because the engine runs to its
// end in here. The script names no song, so the engine looks for music.ogg by itself. The log is
// left in stdout.log in the same folder.
test::ProcessResult runDemo(const test::TempDir& dir, const std::string& scriptJson) {
    dir.write("data/script.json", scriptJson);
    // The effect does nothing, so when the demo ends depends on its length and its clock alone.
    dir.write("data/Demo.js", "if (typeof Effect === 'undefined') { var Effect = {init: function() {}, run: function() {}, deinit: function() {}}; }\n");
    dir.write("data/settings.json", R"({"audio": {"timeSource": true}})");
    return test::runEngine({"--log-level=0", "--project-path=data", "--show-menu=false", "--fullscreen=false"}, dir.path(), ENVIRONMENT, 60);
}

// The script gives no length, so ending at one second can only come from the song.
TEST(MusicPlaybackTest, SongGivesTheDemoItsLengthAndItsClock) {
    test::TempDir dir;
    audiotest::makeSine(dir.file("data/music.ogg"), 1.0);
    test::ProcessResult result = runDemo(dir, R"({"targetFps": 100})");
    std::string log = test::readFile(dir.file("stdout.log"));
    ASSERT_EQ(result.exitCode, 0) << result.output << log;

    // These four lines follow the start of the music step by step, so a failure shows how far it
    // got: device open, song playing, timer on the song, texture made.
    EXPECT_NE(log.find("Audio initialized successfully! device:'"), std::string::npos) << log;
    EXPECT_NE(log.find("Playing 'music.ogg'"), std::string::npos) << log;
    EXPECT_NE(log.find("Timer synchronized to audio"), std::string::npos) << log;
    EXPECT_NE(log.find("FFT texture created"), std::string::npos) << log;
    // The demo ends when the music has played its second, by the music's own clock.
    EXPECT_EQ(demoTimeOf(log, "Demo finished.").substr(0, 5), "00:01") << log;
}

// The files are written here again because runDemo would always choose the dummy driver.
TEST(MusicPlaybackTest, WithoutAnAudioDeviceTheDemoPlaysSilentOnTheSystemClock) {
    test::TempDir dir;
    audiotest::makeSine(dir.file("data/music.ogg"), 1.0);
    dir.write("data/script.json", R"({"targetFps": 100})");
    dir.write("data/Demo.js", "if (typeof Effect === 'undefined') { var Effect = {init: function() {}, run: function() {}, deinit: function() {}}; }\n");
    dir.write("data/settings.json", R"({"audio": {"timeSource": true}})");
    // A driver that is not there stands for a machine without a sound card.
    test::ProcessResult result = test::runEngine({"--log-level=0", "--project-path=data", "--show-menu=false", "--fullscreen=false"},
                                                 dir.path(), {{"SDL_AUDIODRIVER", "no-such-driver"}}, 60);
    std::string log = test::readFile(dir.file("stdout.log"));
    ASSERT_EQ(result.exitCode, 0) << result.output << log;
    // Matched only up to the bracket, as the text after it is not this test's concern.
    EXPECT_NE(log.find("No audio device ("), std::string::npos) << log;
    // The settings still ask for audio as the time source, but without a device the timer must not
    // follow it.
    EXPECT_EQ(log.find("Timer synchronized to audio"), std::string::npos) << log;
    // A machine without sound is an expected case, so it may not be logged as an error.
    EXPECT_TRUE(test::logHeaders(log, "ERROR").empty()) << log;
    EXPECT_TRUE(test::logHeaders(log, "FATAL").empty()) << log;
    // The song still gives the demo its length, and the clock runs to it.
    EXPECT_EQ(demoTimeOf(log, "Demo finished.").substr(0, 5), "00:01") << log;
}

struct BrokenMusic {
    const char* name;
    // Makes the content of music.ogg. It gets the test's folder for scratch files and is null when
    // present is false; calling it then would throw.
    std::function<std::string(const test::TempDir&)> bytes;
    bool present;  // false: there is no music file at all
    // Each of these must occur somewhere in the log; their order is not checked.
    std::vector<std::string> messages;
    bool plays;
};

// GoogleTest finds this by its argument's namespace and prints the case's name in place of a dump
// of the struct's bytes.
void PrintTo(const BrokenMusic& music, std::ostream* out) {
    *out << music.name;
}

class BrokenMusicTest : public ::testing::TestWithParam<BrokenMusic> {};

TEST_P(BrokenMusicTest, DemoRunsOnWithItsMessage) {
    const BrokenMusic& music = GetParam();
    test::TempDir dir;
    if (music.present) {
        dir.write("data/music.ogg", music.bytes(dir));
    }
    // The script sets the length itself, because a song that fails to load has none to give.
    test::ProcessResult result = runDemo(dir, R"({"targetFps": 100, "length": 0.5})");
    std::string log = test::readFile(dir.file("stdout.log"));
    ASSERT_EQ(result.exitCode, 0) << result.output << log;
    for (const std::string& message : music.messages) {
        EXPECT_NE(log.find(message), std::string::npos) << message << "\n" << log;
    }
    // Checked in both directions: a song that should play must say so, and one that should not
    // must not.
    EXPECT_EQ(log.find("Playing 'music.ogg'") != std::string::npos, music.plays) << log;
    // Only FATAL is ruled out here, as broken music may well be logged as an error.
    EXPECT_EQ(test::logHeaders(log, "FATAL").size(), 0u) << log;
    // Silent or not, the demo reaches its length and ends.
    std::string finished = demoTimeOf(log, "Demo finished.");
    // Comparing text works because the time has a fixed width with leading zeros, so it sorts as
    // the times do.
    EXPECT_GE(finished, "00:00.500") << log;
}

// The file is made beside data, not in it, so that only the bytes the case returns reach the
// engine.
std::string sine(const test::TempDir& dir, const std::string& name, double seconds, int rate) {
    std::string path = dir.file(name);
    audiotest::makeSine(path, seconds, rate);
    return test::readFile(path);
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
// The mixedRate case relies on Ogg allowing streams to be chained: two whole files joined end to
// end are one valid file whose rate changes midway.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenMusicTest,
    ::testing::Values(
        BrokenMusic{"missing", nullptr, false, {"File not found: 'music.ogg'"}, false},
        BrokenMusic{"empty", [](const test::TempDir&) { return std::string(); }, true,
                    {"File is empty.", "Could not load file. file:'data/music.ogg'", "Could not load audio: 'data/music.ogg'"}, false},
        BrokenMusic{"notVorbis", [](const test::TempDir&) { return std::string(5000, 'n'); }, true,
                    {"Error opening ogg vorbis file, file is not recognized as ogg vorbis file. file:'data/music.ogg'",
                     "Could not load audio: 'data/music.ogg'"},
                    false},
        BrokenMusic{"truncatedHeader", [](const test::TempDir& dir) { return sine(dir, "s.ogg", 1.0, 44100).substr(0, 200); }, true,
                    {"Error opening ogg vorbis file, ", "Could not load audio: 'data/music.ogg'"}, false},
        BrokenMusic{"truncatedAudio", [](const test::TempDir& dir) {
                        // Noise fills many pages, so that half of the file still holds audio.
                        std::string path = dir.file("noise.ogg");
                        audiotest::sox({"-n", "-r", "44100", "-c", "2", path, "synth", "2", "whitenoise", "gain", "-6"}, "/");
                        std::string whole = test::readFile(path);
                        return whole.substr(0, whole.size() / 2);
                    },
                    true, {"Ogg vorbis file is truncated, playing the "}, true},
        BrokenMusic{"mixedRate", [](const test::TempDir& dir) { return sine(dir, "a.ogg", 2.0, 44100) + sine(dir, "b.ogg", 2.0, 48000); },
                    true, {"Frequency (44100 -> 48000) has changed in the ogg.", "Could not load audio: 'data/music.ogg'"}, false}),
    [](const ::testing::TestParamInfo<BrokenMusic>& info) { return std::string(info.param.name); });

}  // namespace
