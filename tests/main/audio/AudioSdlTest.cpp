/*
 * Runs the audio device on SDL's disk and dummy drivers and compares what it played with the
 * decoded song. A test usually makes a sine song, loads it, plays it, polls the play position
 * until some point is reached, then stops and reads the driver's output file. Positions count
 * 16-bit samples of both channels together: one second of 44100 Hz stereo is 88200 positions or
 * 176400 bytes. The fixtures set the driver's environment variables before they initialise audio,
 * and their teardown closes the device before it clears the cached songs. The last tests check the
 * Fourier transform without a device.
 */
#include "audio/AudioSdl.h"

#include "Settings.h"
#include "audio/AudioFileOgg.h"
#include "graphics/TextureOpenGl.h"
#include "io/File.h"
#include "io/MemoryManager.h"
#include "main/audio/AudioFixtures.h"
#include "support/GlTestSupport.h"
#include "support/TestSupport.h"
#include "time/Timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>

namespace {

// Chooses SDL's audio driver for the test and restores the environment afterwards. The disk
// driver writes every device buffer to a file, as fast as it can; the dummy driver only calls
// back at the pace of real playback.
class AudioDriver {
public:
    using Variables = std::map<std::string, std::string>;
    static AudioDriver disk(const std::string& output) {
        return AudioDriver(Variables{{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", output}, {"SDL_DISKAUDIODELAY", "0"}});
    }
    static AudioDriver dummy() { return AudioDriver(Variables{{"SDL_AUDIODRIVER", "dummy"}}); }

    ~AudioDriver() {
        for (const auto& [name, value] : previous) {
            if (value.first) {
                setenv(name.c_str(), value.second.c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    AudioDriver(AudioDriver&&) = default;

private:
    explicit AudioDriver(const Variables& variables) {
        for (const auto& [name, value] : variables) {
            const char* old = getenv(name.c_str());
            // Whether the variable was set is kept apart from its text, since an empty value and
            // an unset one are restored differently. The text is copied before setenv(), which may
            // invalidate the pointer from getenv().
            previous[name] = {old != nullptr, old != nullptr ? old : ""};
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    std::map<std::string, std::pair<bool, std::string>> previous;
};

class AudioSdlTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(audio.init()); }
    void TearDown() override {
        audio.exit();
        MemoryManager<AudioFile>::getInstance().clear();
    }

    // Waits until the looping song's play position wraps back to its start.
    bool waitForWrap() {
        // A wrap shows as a position below the one polled before, such as 1200 after 88000 in a
        // song of 88200 positions. Starting from 0 means the first poll can never count as one.
        uint32_t last = 0;
        return waitFor([&] {
            uint32_t now = audio.getSamplePosition();
            bool wrapped = now < last;
            last = now;
            return wrapped;
        });
    }

    // Makes a sine song and loads it into the device. Each song gets its own file: the cache
    // keeps a loaded file by its name.
    std::string loadSine(double seconds, int rate = 44100, double frequency = 440.0) {
        std::string path = dir.file("music-" + std::to_string(seconds) + "-" + std::to_string(rate) + "-" + std::to_string(frequency) + ".ogg");
        audiotest::makeSine(path, seconds, rate, 2, frequency);
        EXPECT_TRUE(audio.load(path.c_str()));
        // heard() and padded() divide by this size, so they may be used only after a song is
        // loaded. With 4096 frames of 16-bit stereo it is 16384 bytes.
        bufferSize = audio.getObtainedSpec().size;
        return song();
    }

    std::string song() {
        AudioFile* file = audio.getAudioFile();
        return std::string(reinterpret_cast<const char*>(file->getPcmData()), static_cast<size_t>(file->getPcmDataDecodedSize()));
    }

    uint32_t endPosition() { return static_cast<uint32_t>(audio.getAudioFile()->getPcmDataDecodedSize() / 2); }

    // Waits (without any time limit that a test asserts on) until the condition holds.
    static bool waitFor(const std::function<bool()>& condition) {
        // Sleeps 1 ms between checks, so it gives up after about 30 seconds at the earliest. The
        // condition runs many times and may keep state from call to call, as the wrap counters do.
        for (int i = 0; i < 30000; i++) {
            if (condition()) {
                return true;
            }
            SDL_Delay(1);
        }
        return condition();
    }

    // Everything the device played, without the all-silent buffers it writes while paused.
    std::string heard() {
        std::string raw = test::readFile(output);
        EXPECT_GT(bufferSize, 0u);
        EXPECT_EQ(raw.size() % bufferSize, 0u);
        std::string result;
        // A buffer counts as heard if a single byte of it is not zero, and is then kept whole. The
        // silence that fills up a song's last buffer therefore stays in, which is why tests
        // compare with padded().
        for (size_t offset = 0; offset + bufferSize <= raw.size(); offset += bufferSize) {
            std::string buffer = raw.substr(offset, bufferSize);
            if (buffer.find_first_not_of('\0') != std::string::npos) {
                result += buffer;
            }
        }
        return result;
    }

    // The bytes followed by silence up to the end of a device buffer.
    std::string padded(const std::string& bytes) const {
        // Rounds up to whole buffers: 176400 bytes with buffers of 16384 become 11 buffers or
        // 180224 bytes, 3824 of them silence. A size that is already a multiple gets none.
        size_t size = (bytes.size() + bufferSize - 1) / bufferSize * bufferSize;
        return bytes + std::string(size - bytes.size(), '\0');
    }

    // Repeats the bytes until there are enough, then cuts to the size. The bytes must not be
    // empty, or the loop would not end.
    static std::string cyclic(const std::string& bytes, size_t size) {
        std::string result;
        while (result.size() < size) {
            result += bytes;
        }
        return result.substr(0, size);
    }

    test::SettingsGuard settings;
    test::TempDir dir;
    std::string output = dir.file("out.raw");
    // Declared after the output path it takes and before the audio object, so the environment is
    // in place for the whole life of that object and is restored only after its destruction.
    AudioDriver driver = AudioDriver::disk(output);
    AudioSdl audio;
    uint32_t bufferSize = 0;
};

TEST_F(AudioSdlTest, DeviceWritesTheSongFromEachStartPosition) {
    std::string pcm = loadSine(1.0);
    // Paused before play(), the device leaves the song unread until the start position is set, so
    // the first run holds nothing from before 0.5 seconds.
    audio.pause(true);
    ASSERT_TRUE(audio.play());
    audio.setPosition(0.5);
    audio.pause(false);
    ASSERT_TRUE(waitFor([&] { return audio.getSamplePosition() == endPosition(); }));

    audio.pause(true);
    // Paused, the clock is the position alone: the end of the song.
    EXPECT_DOUBLE_EQ(audio.getTimeInSeconds(), 1.0);
    audio.setPosition(0.25);
    EXPECT_DOUBLE_EQ(audio.getTimeInSeconds(), 0.25);
    audio.pause(false);
    ASSERT_TRUE(waitFor([&] { return audio.getSamplePosition() == endPosition(); }));
    audio.stop();

    // At 176400 bytes per second, 0.5 seconds is byte 88200 and 0.25 seconds is byte 44100. Each
    // run is padded on its own, because the first ends in silence and the second starts in a new
    // buffer.
    std::string expected = padded(pcm.substr(88200)) + padded(pcm.substr(44100));
    std::string played = heard();
    ASSERT_EQ(played.size(), expected.size());
    EXPECT_TRUE(played == expected);
}

TEST_F(AudioSdlTest, PausedClockAgreesWithTheBytesTheDeviceWrote) {
    std::string pcm = loadSine(5.0);
    audio.pause(true);
    ASSERT_TRUE(audio.play());
    audio.pause(false);
    ASSERT_TRUE(waitFor([&] { return audio.getSamplePosition() > 0; }));
    audio.pause(true);
    const uint32_t position = audio.getSamplePosition();
    const double clock = audio.getTimeInSeconds();
    audio.stop();

    EXPECT_DOUBLE_EQ(clock, position / 44100.0 / 2.0);
    std::string played = heard();
    // The disk driver does not wait for real time, so the song may be over before the pause takes
    // hold. Caught midway, the buffers are full of music and the output ends exactly at the
    // position; at the end, the last buffer is filled up with silence.
    if (position < pcm.size() / 2) {
        EXPECT_EQ(played.size(), position * 2u);
        EXPECT_TRUE(played == pcm.substr(0, position * 2u));
    } else {
        EXPECT_TRUE(played == padded(pcm));
    }
}

TEST_F(AudioSdlTest, PositionIsWholeFramesAndWrapsWhenLooping) {
    loadSine(1.0, 48000);
    struct Case {
        double seconds;
        bool loop;
        uint32_t position;
    };
    // At 48000 Hz the song has 96000 positions. 1.5 seconds give 144000, kept past the end without
    // looping and reduced to 48000 with it. 0.00001 seconds is 0.48 of a frame and rounds down to
    // 0, while just over two frames gives 4. A negative time becomes 0, and a huge one the largest
    // even 32-bit number, still a whole frame.
    for (Case c : {Case{1.5, false, 144000}, Case{1.5, true, 48000}, Case{0.25, true, 24000}, Case{-3.0, false, 0},
                   Case{1e-5, false, 0}, Case{2.0 / 48000 + 1e-9, false, 4}, Case{1e12, false, 4294967294u}}) {
        Settings::demo.songLoop = c.loop;
        audio.setPosition(c.seconds);
        EXPECT_EQ(audio.getSamplePosition(), c.position) << c.seconds << (c.loop ? " looping" : "");
    }
    audio.pause(true);
    audio.setPosition(1.0);
    EXPECT_DOUBLE_EQ(audio.getTimeInSeconds(), 1.0);
    EXPECT_DOUBLE_EQ(audio.getSampleRate(), 48000.0);
}

TEST_F(AudioSdlTest, EndOfSongIsSilenceAndTheClockRestsThere) {
    std::string pcm = loadSine(1.0);
    ASSERT_TRUE(audio.play());
    ASSERT_TRUE(waitFor([&] { return audio.getSamplePosition() == endPosition(); }));
    // Still running: the position does not move, the wall clock adds at most one buffer.
    double running = audio.getTimeInSeconds();
    EXPECT_GE(running, 1.0);
    EXPECT_LE(running, 1.0 + 4096.0 / 44100.0);
    EXPECT_EQ(audio.getSamplePosition(), endPosition());
    audio.pause(true);
    EXPECT_DOUBLE_EQ(audio.getTimeInSeconds(), 1.0);
    audio.stop();
    EXPECT_TRUE(heard() == padded(pcm));
}

TEST_F(AudioSdlTest, LoopingSongContinuesFromItsStartInTheSameBuffer) {
    Settings::demo.songLoop = true;
    std::string pcm = loadSine(1.0);
    ASSERT_TRUE(audio.play());
    int wraps = 0;
    uint32_t last = 0;
    // Counts the falls of the position. Two of them mean that the song was read through twice,
    // hence at least twice its bytes in the output.
    ASSERT_TRUE(waitFor([&] {
        uint32_t now = audio.getSamplePosition();
        wraps += now < last ? 1 : 0;
        last = now;
        return wraps >= 2;
    }));
    audio.pause(true);
    EXPECT_LT(audio.getSamplePosition(), endPosition());
    audio.stop();
    std::string played = heard();
    ASSERT_GE(played.size(), 2 * pcm.size());
    EXPECT_TRUE(played == cyclic(pcm, played.size()));
}

TEST_F(AudioSdlTest, SongShorterThanOneBufferRepeatsWithinTheBuffer) {
    Settings::demo.songLoop = true;
    std::string pcm = loadSine(0.05);
    ASSERT_LT(pcm.size(), bufferSize);
    ASSERT_TRUE(audio.play());
    uint32_t last = 0;
    int wraps = 0;
    ASSERT_TRUE(waitFor([&] {
        uint32_t now = audio.getSamplePosition();
        // The song has 8820 bytes and a 4096-frame buffer 16384, so one buffer goes past the
        // song's end. The position lands on 3782, 3154 and 2526 after the first three: the first
        // step is a rise, so any change is counted here, not only a fall.
        wraps += now != last ? 1 : 0;
        last = now;
        return wraps >= 3;
    }));
    audio.stop();
    std::string played = heard();
    ASSERT_GE(played.size(), 3u * bufferSize);
    EXPECT_TRUE(played == cyclic(pcm, played.size()));
}

TEST_F(AudioSdlTest, SongShorterThanOneBufferPlaysOnceWithoutLooping) {
    std::string pcm = loadSine(0.05);
    ASSERT_TRUE(audio.play());
    ASSERT_TRUE(waitFor([&] { return audio.getSamplePosition() == endPosition(); }));
    audio.stop();
    EXPECT_TRUE(heard() == padded(pcm));
}

TEST_F(AudioSdlTest, MutedDeviceIsSilentWhileTheSpectrumFollowsTheMusic) {
    Settings::audio.mute = true;
    Settings::demo.songLoop = true;
    Settings::demo.fft.enable = true;
    loadSine(1.0, 44100, 3000.0);
    ASSERT_TRUE(audio.play());
    ASSERT_TRUE(waitForWrap());
    audio.pause(true);
    std::array<float, 32> bands = audio.getFftData();
    audio.stop();
    // One second takes 10.8 buffers, so a wrap needs at least 11. The raw size shows that the
    // device did write; without this check, the empty result below would also fit a device that
    // never ran.
    EXPECT_GE(test::readFile(output).size(), 11u * bufferSize);
    EXPECT_TRUE(heard().empty());
    EXPECT_GT(*std::max_element(bands.begin(), bands.end()), 0.0f);
}

// A song that does not loop ends in silence, and so does its spectrum: a shader reading "fft0"
// goes dark with the music rather than showing its last buffer for the rest of the demo.
TEST_F(AudioSdlTest, SpectrumFallsToSilenceAfterASongThatDoesNotLoopEnds) {
    // Looping keeps the buffers full of music, so the pause catches a spectrum of the tone with no
    // silence in it.
    Settings::demo.songLoop = true;
    Settings::demo.fft.enable = true;
    Settings::demo.fft.divisor = 100.0;
    loadSine(1.0, 44100, 3000.0);
    ASSERT_TRUE(audio.play());
    ASSERT_TRUE(waitForWrap());
    audio.pause(true);
    std::array<float, 32> playing = audio.getFftData();
    // 3000 Hz: bin 279 of 2048 over 22050 Hz, band 4.
    EXPECT_EQ(std::max_element(playing.begin(), playing.begin() + 16) - playing.begin(), 4);
    EXPECT_GT(playing[4], 0.1f);

    // The same song, now to its end and beyond.
    Settings::demo.songLoop = false;
    audio.pause(false);
    std::array<float, 32> after{};
    // The position reaches the end with the buffer that holds the song's last part, whose spectrum
    // can still show the tone. Both conditions must hold in one poll, so the wait goes on into the
    // silence. The bands are kept outside the lambda for the failure message.
    EXPECT_TRUE(waitFor([&] {
        after = audio.getFftData();
        return audio.getSamplePosition() == endPosition() && *std::max_element(after.begin(), after.end()) < 0.01f;
    })) << "band 4 stayed at " << after[4];
    audio.stop();
}

TEST_F(AudioSdlTest, SinePeaksInItsSpectrumBand) {
    Settings::demo.songLoop = true;
    Settings::demo.fft.enable = true;
    Settings::demo.fft.divisor = 100.0;
    // The analysis takes every second frame of a 4096-frame buffer: 2048 points over 22050 Hz,
    // 64 bins (689 Hz) per band, the upper half mirroring the lower.
    struct Case {
        double frequency;
        int band;
    };
    // 5000 Hz falls in bin 464, and 464 / 64 gives band 7, mirrored in band 31 - 7 = 24. 9000 Hz
    // is bin 836, just inside band 13, which starts at 832.
    for (Case c : {Case{440.0, 0}, Case{2000.0, 2}, Case{5000.0, 7}, Case{9000.0, 13}}) {
        SCOPED_TRACE(c.frequency);
        loadSine(1.0, 44100, c.frequency);
        ASSERT_TRUE(audio.play());
        ASSERT_TRUE(waitForWrap());
        audio.pause(true);
        std::array<float, 32> bands = audio.getFftData();
        audio.stop();
        // A pause set before play() stays in force, so left on it would keep the next round
        // waiting for a wrap that does not come.
        audio.pause(false);

        auto peak = std::max_element(bands.begin(), bands.begin() + 16);
        EXPECT_EQ(peak - bands.begin(), c.band);
        EXPECT_GT(*peak, 0.1f);
        auto mirror = std::max_element(bands.begin() + 16, bands.end());
        EXPECT_EQ(mirror - bands.begin(), 31 - c.band);
        for (float value : bands) {
            EXPECT_GE(value, 0.0f);
            EXPECT_LE(value, 1.0f);
        }
    }
}

TEST_F(AudioSdlTest, HeaderLongerThanTheAudioEndsQuietly) {
    std::string path = dir.file("music.ogg");
    audiotest::makeSine(path, 1.0);
    // The granule position counts frames, so 88200 claims two seconds for one second of audio.
    test::writeFile(path, audiotest::withLastGranule(test::readFile(path), 2 * 44100));
    ASSERT_TRUE(audio.load(path.c_str()));
    bufferSize = audio.getObtainedSpec().size;
    std::string pcm = song();
    ASSERT_LT(audio.getAudioFile()->getTotalTime(), 1.1);

    testing::internal::CaptureStdout();
    ASSERT_TRUE(audio.play());
    ASSERT_TRUE(waitFor([&] { return audio.getSamplePosition() == endPosition(); }));
    // Gives the disk driver time to ask for buffers beyond the end, so that a message printed
    // there is captured too.
    SDL_Delay(20);
    audio.stop();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("lagging"), std::string::npos) << log;
    EXPECT_TRUE(heard() == padded(pcm));
    // The demo's length comes from what decoded, so a demo timed by the music reaches its end.
    EXPECT_DOUBLE_EQ(Settings::demo.length, pcm.size() / 176400.0);
}

TEST_F(AudioSdlTest, PlayTakesTheDemoLengthFromTheSongOnlyWhenUnset) {
    loadSine(1.0);
    Settings::demo.length = 12.0;
    ASSERT_TRUE(audio.play());
    EXPECT_DOUBLE_EQ(Settings::demo.length, 12.0);
    // A negative length stands for unset: this play() takes the song's 1.0 seconds, where the one
    // before kept 12.0.
    Settings::demo.length = -1.0;
    ASSERT_TRUE(audio.play());
    EXPECT_DOUBLE_EQ(Settings::demo.length, 1.0);
}

TEST_F(AudioSdlTest, UnplayableMusicIsAnErrorAndLeavesTheDeviceClosed) {
    std::string broken = dir.write("broken.ogg", std::string(2000, 'b'));
    struct Case {
        std::string name;
        std::string message;
    };
    // A missing .ogg is reported with the place searched, a name with another ending with the
    // format that is wanted, and a file that exists but holds no Ogg data with its path. After
    // each of them the device must look as if nothing had been loaded.
    for (const Case& c : {Case{"missing.ogg", "File not found: 'missing.ogg' (looked for it at '" + File::placesLookedIn("missing.ogg")[0]},
                          Case{"music.wav", "File not found: 'music.wav' (a song is an Ogg Vorbis file ending in .ogg"},
                          Case{broken, "Could not load audio: '" + broken + "'"}}) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(audio.load(c.name.c_str()));
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(test::logHeaders(log, "FATAL").size(), 0u) << log;
        EXPECT_EQ(audio.getAudioFile(), nullptr);
        EXPECT_EQ(audio.getDeviceId(), 0u);
        EXPECT_FALSE(audio.play());
        EXPECT_EQ(audio.getTimeInSeconds(), 0.0);
    }
}

TEST_F(AudioSdlTest, EmptySongNameMeansNoMusicAndIsNoError) {
    // load() returns false here as it does for a failure, so the log is what tells the two apart.
    // Level 0 lets the plain message through.
    Settings::logger.logLevel = 0;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(audio.load(""));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("No song to play"), std::string::npos) << log;
    EXPECT_EQ(test::logHeaders(log, "ERROR").size(), 0u) << log;
    EXPECT_EQ(test::logHeaders(log, "WARNING").size(), 0u) << log;
    EXPECT_EQ(audio.getAudioFile(), nullptr);
}

TEST_F(AudioSdlTest, TimerFollowsTheMusicWhenItIsTheTimeSource) {
    Settings::audio.timeSource = true;
    loadSine(2.0);
    uint64_t wall = 1'000'000;
    Timer timer([&] { return wall; });
    ASSERT_TRUE(audio.play());
    timer.synchronizeToAudio(&audio);
    timer.pause(true);
    EXPECT_TRUE(audio.isPaused());
    // The device may have played part of the song since play(), so position 0 shows that start()
    // rewinds it. The pause holds, which keeps the next position exact: 1.5 seconds * 44100 * 2 =
    // 132300.
    timer.start();
    EXPECT_EQ(audio.getSamplePosition(), 0u);
    timer.setTimeInSeconds(1.5);
    EXPECT_EQ(audio.getSamplePosition(), 132300u);
    EXPECT_EQ(timer.getTimeInMilliseconds(), 1500u);
    // The wall clock is not what moves the demo any more.
    wall += 10'000;
    timer.update();
    EXPECT_EQ(timer.getTimeInMilliseconds(), 1500u);
    timer.pause(false);
    EXPECT_FALSE(audio.isPaused());
    ASSERT_TRUE(waitFor([&] { return audio.getSamplePosition() == endPosition(); }));
    timer.update();
    EXPECT_GE(timer.getTimeInMilliseconds(), 2000u);
}

TEST_F(AudioSdlTest, ObtainedSpecMismatchesAreRefused) {
    SDL_AudioSpec desired{};
    desired.freq = 44100;
    desired.format = AUDIO_S16LSB;
    desired.channels = 2;
    desired.samples = 4096;
    desired.callback = AudioSdl::audioCallback;
    desired.userdata = &audio;
    int otherUser = 0;

    struct Case {
        const char* name;
        std::function<void(SDL_AudioSpec&)> change;
        bool accepted;
        std::string message;
        bool timeSourceAfter;
    };
    // Each case after the first alters one field of the spec that was asked for. Another format,
    // rate, channel count, callback or user data is refused. Another buffer size is accepted with
    // a message, but a larger one also turns the audio off as the time source.
    std::vector<Case> cases{
        {"same", [](SDL_AudioSpec&) {}, true, "", true},
        {"format", [](SDL_AudioSpec& s) { s.format = AUDIO_F32LSB; }, false, "Unsupported format: 33056. requestedFormat: 32784", true},
        {"rate", [](SDL_AudioSpec& s) { s.freq = 48000; }, false, "Unsupported frequency: 48000. requestedFrequency: 44100", true},
        {"channels", [](SDL_AudioSpec& s) { s.channels = 1; }, false, "Unsupported amount of channels: 1. requestedChannels: 2", true},
        {"callback", [](SDL_AudioSpec& s) { s.callback = nullptr; }, false, "Incorrect callback!", true},
        {"user data", [&](SDL_AudioSpec& s) { s.userdata = &otherUser; }, false, "Incorrect callback!", true},
        {"fewer samples", [](SDL_AudioSpec& s) { s.samples = 2048; }, true, "Did not receive requested sample amount. received: 2048. requested: 4096", true},
        {"more samples", [](SDL_AudioSpec& s) { s.samples = 8192; }, true, "can't synchronize timer to audio", false},
    };
    Settings::logger.logLevel = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again in each round, because an accepted larger buffer clears it.
        Settings::audio.timeSource = true;
        SDL_AudioSpec obtained = desired;
        c.change(obtained);
        testing::internal::CaptureStdout();
        EXPECT_EQ(AudioSdl::checkObtainedSpec(desired, obtained), c.accepted);
        std::string log = testing::internal::GetCapturedStdout();
        if (c.message.empty()) {
            EXPECT_TRUE(log.empty()) << log;
        } else {
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
        }
        EXPECT_EQ(Settings::audio.timeSource, c.timeSourceAfter);
    }
}

// Reloading the file that plays (the editor saved new music) goes through the audio service.
class PlayingSongReloadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(audio.init()); }
    void TearDown() override {
        audio.exit();
        MemoryManager<AudioFile>::getInstance().clear();
    }

    static std::string pcmOf(const AudioFile* file) {
        return std::string(reinterpret_cast<const char*>(file->getPcmData()), static_cast<size_t>(file->getPcmDataDecodedSize()));
    }

    test::SettingsGuard settings;
    test::TempDir dir;
    AudioDriver driver = AudioDriver::dummy();
    // The shared instance outlives the test, unlike the member object in the fixture above, so
    // TearDown must close it and empty the cache for the next test. The cast holds only while the
    // instance is an AudioSdl.
    AudioSdl& audio = static_cast<AudioSdl&>(Audio::getInstance());
};

TEST_F(PlayingSongReloadTest, NewMusicResumesAtTheSameTimeAndBrokenMusicKeepsTheOld) {
    std::string path = dir.file("music.ogg");
    audiotest::makeSine(path, 2.0, 44100, 2, 440.0);
    ASSERT_TRUE(audio.load(path.c_str()));
    AudioFile* file = audio.getAudioFile();
    audio.pause(true);
    ASSERT_TRUE(audio.play());
    audio.setPosition(0.5);

    // The new song is made under another name and copied over the old file, so the loaded
    // AudioFile keeps its path. The separate copy also stays readable as the reference after the
    // file is broken below.
    std::string edited = dir.file("edited.ogg");
    audiotest::makeSine(edited, 2.0, 44100, 2, 880.0);
    test::writeFile(path, test::readFile(edited));
    ASSERT_TRUE(file->load());
    EXPECT_EQ(audio.getAudioFile(), file);
    EXPECT_NE(audio.getDeviceId(), 0u);
    EXPECT_EQ(audio.getSamplePosition(), 44100u);
    EXPECT_TRUE(audio.isPaused());
    EXPECT_TRUE(pcmOf(file) == audiotest::decodeWithSox(edited));

    test::writeFile(path, std::string(3000, 'x'));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(file->load());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Error opening ogg vorbis file"), std::string::npos) << log;
    // The last good music goes on from where it was.
    EXPECT_EQ(audio.getAudioFile(), file);
    EXPECT_NE(audio.getDeviceId(), 0u);
    EXPECT_EQ(audio.getSamplePosition(), 44100u);
    EXPECT_TRUE(pcmOf(file) == audiotest::decodeWithSox(edited));
}

// The spectrum texture belongs to the audio service and needs an OpenGL context.
class SpectrumTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(glWindow.isOpen());
        ASSERT_TRUE(audio.init());
    }
    void TearDown() override {
        audio.exit();
        MemoryManager<AudioFile>::getInstance().clear();
    }

    test::SettingsGuard settings;
    test::TempDir dir;
    AudioDriver driver = AudioDriver::disk(dir.file("out.raw"));
    // Opened before SetUp and closed after TearDown, so a context is there both when the texture
    // is made and when audio.exit() drops it.
    test::GlWindow glWindow{32, 32};
    AudioSdl& audio = static_cast<AudioSdl&>(Audio::getInstance());
};

TEST_F(SpectrumTextureTest, SinePeaksInItsBandOfTheTexture) {
    Settings::logger.logLevel = 0;
    Settings::demo.songLoop = true;
    Settings::demo.fft.enable = true;
    Settings::demo.fft.divisor = 100.0;

    testing::internal::CaptureStdout();
    fftTextureInit();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("FFT texture created"), std::string::npos) << log;
    auto* texture = dynamic_cast<TextureOpenGl*>(getFftTexture());
    ASSERT_NE(texture, nullptr);
    fftTextureInit();
    EXPECT_EQ(getFftTexture(), texture);
    EXPECT_EQ(texture->getWidth(), 32);
    EXPECT_EQ(texture->getHeight(), 1);
    GLint internalFormat = 0;
    glBindTexture(GL_TEXTURE_2D, texture->getId());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
    // A 32-bit float channel stores the bands without rounding, which lets the texels be compared
    // for equality further down.
    EXPECT_EQ(internalFormat, GL_R32F);

    std::string path = dir.file("music.ogg");
    audiotest::makeSine(path, 1.0, 44100, 2, 5000.0);
    ASSERT_TRUE(audio.load(path.c_str()));
    ASSERT_TRUE(audio.play());
    uint32_t last = 0;
    bool wrapped = false;
    for (int i = 0; i < 30000 && !wrapped; i++) {
        uint32_t now = audio.getSamplePosition();
        wrapped = now < last;
        last = now;
        SDL_Delay(1);
    }
    ASSERT_TRUE(wrapped);
    // Paused first, so that no new buffer changes the spectrum between the read and the upload.
    audio.pause(true);
    std::array<float, 32> bands = audio.getFftData();
    fftTextureUpdate();

    // Bands lie between 0 and 1, so a texel that was never read back stands out as -1.
    std::vector<float> texels(32, -1.0f);
    glBindTexture(GL_TEXTURE_2D, texture->getId());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    for (size_t i = 0; i < 32; i++) {
        EXPECT_EQ(texels[i], bands[i]) << i;
    }
    // 5000 Hz: bin 464 of 2048 over 22050 Hz, in band 7, mirrored into band 24.
    EXPECT_EQ(std::max_element(texels.begin(), texels.begin() + 16) - texels.begin(), 7);
    EXPECT_EQ(std::max_element(texels.begin() + 16, texels.end()) - texels.begin(), 24);

    // TearDown calls exit() once more, so it must bear a second call.
    audio.exit();
    EXPECT_EQ(getFftTexture(), nullptr);
}

TEST(FftTest, MatchesTheDiscreteFourierTransform) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (size_t size : {2u, 8u, 64u}) {
        std::valarray<std::complex<double>> data(size);
        for (auto& x : data) {
            x = {value(random), value(random)};
        }
        // fft() overwrites its argument, so the input is kept for the direct sum. The fixed seed
        // gives the same numbers on each run.
        std::valarray<std::complex<double>> input = data;
        fft(data);
        for (size_t k = 0; k < size; k++) {
            std::complex<double> sum;
            for (size_t n = 0; n < size; n++) {
                // The transform by its definition: forward, with a negative exponent and no
                // scaling, so a factor of 1 / size in fft() would fail here.
                sum += input[n] * std::polar(1.0, -2.0 * M_PI * static_cast<double>(k * n) / static_cast<double>(size));
            }
            EXPECT_NEAR(std::abs(data[k] - sum), 0.0, 1e-9) << size << " " << k;
        }
    }
}

TEST(FftTest, ShortBuffersAreReadOnlyWithinTheirLength) {
    test::SettingsGuard settings;
    Settings::demo.fft.divisor = 1.0;
    for (int length : {2, 3, 2048, 4095, 4096}) {
        SCOPED_TRACE(length);
        // The vector holds exactly the given length, so a read past it leaves the allocation.
        // Length 2 is one 16-bit sample, less than a stereo frame, and the odd lengths end in half
        // a sample. Two bytes of 0x40 make the sample 0x4040, or 16448.
        std::vector<unsigned char> buffer(static_cast<size_t>(length), 0x40);
        float values[32];
        std::fill(values, values + 32, -1.0f);
        testFft(nullptr, buffer.data(), length, values, 32);
        // A constant signal: everything in the first band, which holds the zero frequency.
        EXPECT_GT(values[0], 0.0f);
        EXPECT_LE(values[0], 1.0f);
        EXPECT_NEAR(values[5], 0.0f, 1e-6);
    }
}

}  // namespace
