#include "audio/AudioFileOgg.h"

#include "Settings.h"
#include "io/MemoryManager.h"
#include "main/audio/AudioFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

class AudioFileOggTest : public ::testing::Test {
protected:
    void SetUp() override { Settings::logger.logLevel = 0; }
    void TearDown() override { MemoryManager<AudioFile>::getInstance().clear(); }

    std::string pcmOf(const AudioFile& file) {
        return std::string(reinterpret_cast<const char*>(file.getPcmData()), static_cast<size_t>(file.getPcmDataDecodedSize()));
    }

    // Loads `path` and returns what the log said meanwhile.
    std::string loadLogging(AudioFileOgg& file, bool& result) {
        testing::internal::CaptureStdout();
        result = file.load();
        return testing::internal::GetCapturedStdout();
    }

    test::SettingsGuard settings;
    test::TempDir dir;
};

TEST_F(AudioFileOggTest, DecodesTheWholeSongToTheSamePcmAsAReferenceDecoder) {
    std::string path = dir.file("music.ogg");
    audiotest::makeSine(path, 1.0);
    AudioFileOgg file(path);
    bool loaded = false;
    std::string log = loadLogging(file, loaded);
    ASSERT_TRUE(loaded) << log;

    EXPECT_EQ(file.getPcmDataSize(), 176400);
    EXPECT_EQ(file.getPcmDataDecodedSize(), 176400);
    EXPECT_EQ(file.getChannels(), 2u);
    EXPECT_DOUBLE_EQ(file.getSampleRate(), 44100.0);
    EXPECT_DOUBLE_EQ(file.getTotalTime(), 1.0);
    EXPECT_EQ(file.getPcmBitSize(), 16);
    EXPECT_TRUE(file.isPcmSigned());
    EXPECT_FALSE(file.isPcmBigEndian());
    EXPECT_TRUE(pcmOf(file) == audiotest::decodeWithSox(path));
    EXPECT_NE(log.find("Loaded audio. file:'" + path + "', length:1.00, channels:2, sampleRate:44100"), std::string::npos) << log;
    EXPECT_NE(log.find("Music decoded in "), std::string::npos) << log;
    EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
}

TEST_F(AudioFileOggTest, FactoryAcceptsOggInAnyCaseAndRefusesOtherTypes) {
    std::string upper = dir.file("song.OGG");
    audiotest::makeSine(upper, 0.2);
    dir.write("song.wav", "RIFF");

    AudioFile* ogg = MemoryManager<AudioFile>::getInstance().getResource(upper, false);
    ASSERT_NE(ogg, nullptr);
    EXPECT_TRUE(ogg->load());
    EXPECT_EQ(AudioFile::newInstance(dir.file("song.wav")), nullptr);
    EXPECT_EQ(MemoryManager<AudioFile>::getInstance().getResource(dir.file("song.wav"), false), nullptr);
}

// Files the decoder must refuse, each with its own message, leaving no PCM behind.
TEST_F(AudioFileOggTest, BrokenFilesFailWithTheirMessage) {
    std::string good = dir.file("good.ogg");
    audiotest::makeSine(good, 2.0);
    std::string goodBytes = test::readFile(good);
    std::string r44 = dir.file("r44.ogg");
    std::string r48 = dir.file("r48.ogg");
    std::string mono = dir.file("mono.ogg");
    audiotest::makeSine(r44, 2.0, 44100);
    audiotest::makeSine(r48, 2.0, 48000);
    audiotest::makeSine(mono, 2.0, 44100, 1);

    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    std::vector<Case> cases{
        {"empty.ogg", "", "Can't read '"},
        {"text.ogg", std::string(3000, 'x'), "Error opening ogg vorbis file, file is not recognized as ogg vorbis file. file:'"},
        {"cut-header.ogg", goodBytes.substr(0, 100), "Error opening ogg vorbis file, "},
        {"mixed-rate.ogg", test::readFile(r44) + test::readFile(r48),
         "Frequency (44100 -> 48000) has changed in the ogg. This is not supported, please re-encode the audio! rawPosition:"},
        {"mixed-channels.ogg", test::readFile(r44) + test::readFile(mono),
         "Amount of channels (2 -> 1) has changed in the ogg. This is not supported, please re-encode the audio! rawPosition:"},
        {"huge.ogg", audiotest::withLastGranule(goodBytes, int64_t(1) << 40),
         "more than the 2047 MB of decoded sound a song may have (limits.maxSongMegabytes)"},
        {"overflowing.ogg", audiotest::withLastGranule(goodBytes, std::numeric_limits<int64_t>::max()), "more than the 2047 MB"},
        {"negative.ogg", audiotest::withLastGranule(goodBytes, -1000), "Ogg vorbis file has no valid length (0 samples), it is broken or truncated."},
        // A 1 Hz header made two seconds a song of days; rates past an int overflowed the device's.
        {"one-hertz.ogg", audiotest::withSampleRate(goodBytes, 1), "Ogg vorbis sample rate 1 Hz is outside 1000..384000 Hz. file:"},
        {"huge-rate.ogg", audiotest::withSampleRate(goodBytes, 0x80000000u), "Hz is outside 1000..384000 Hz. file:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.write(c.name, c.bytes);
        AudioFileOgg file(path);
        bool loaded = true;
        std::string log = loadLogging(file, loaded);
        EXPECT_FALSE(loaded);
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(file.getPcmData(), nullptr);
        EXPECT_EQ(file.getPcmDataDecodedSize(), 0);
    }
}

TEST_F(AudioFileOggTest, ASongLongerThanTheUsersLimitIsRefused) {
    test::SettingsGuard settings;
    // Two seconds of 44.1 kHz stereo: 344 KB of decoded sound.
    std::string path = dir.file("two-seconds.ogg");
    audiotest::makeSine(path, 2.0, 44100);
    Settings::limits.maxSongMegabytes = 1;
    AudioFileOgg fits(path);
    bool loaded = false;
    loadLogging(fits, loaded);
    EXPECT_TRUE(loaded);
    // The header's length alone decides: one claiming an hour is refused before decoding.
    std::string hour = dir.write("hour.ogg", audiotest::withLastGranule(test::readFile(path), int64_t{44100} * 3600));
    AudioFileOgg tooLong(hour);
    std::string log = loadLogging(tooLong, loaded);
    EXPECT_FALSE(loaded);
    EXPECT_NE(log.find("(3600 seconds), more than the 1 MB of decoded sound a song may have (limits.maxSongMegabytes)"),
              std::string::npos)
        << log;
}

TEST_F(AudioFileOggTest, MixedRateErrorReportsBothRates) {
    std::string r44 = dir.file("r44.ogg");
    std::string r48 = dir.file("r48.ogg");
    audiotest::makeSine(r44, 2.0, 44100);
    audiotest::makeSine(r48, 2.0, 48000);
    std::string path = dir.write("chained.ogg", test::readFile(r44) + test::readFile(r48));
    AudioFileOgg file(path);
    bool loaded = true;
    std::string log = loadLogging(file, loaded);
    EXPECT_FALSE(loaded);
    // The error names the old and the new rate and where decoding stopped, out of the whole.
    EXPECT_NE(log.find("Frequency (44100 -> 48000) has changed in the ogg."), std::string::npos) << log;
    EXPECT_NE(log.find("/736800, file:'" + path + "'"), std::string::npos) << log;
}

TEST_F(AudioFileOggTest, HeaderLongerThanTheAudioPlaysWhatDecodesAndSaysSo) {
    std::string path = dir.file("music.ogg");
    audiotest::makeSine(path, 3.0);
    std::string reference = audiotest::decodeWithSox(path);
    // The header claims a fourth second that is not there.
    test::writeFile(path, audiotest::withLastGranule(test::readFile(path), 4 * 44100));

    AudioFileOgg file(path);
    bool loaded = false;
    std::string log = loadLogging(file, loaded);
    ASSERT_TRUE(loaded) << log;
    EXPECT_NE(log.find("Ogg vorbis stream ended early: decoded 3.01 of 4.00 seconds"), std::string::npos) << log;
    // The song is what decoded: sizes agree, and its length is the decoded length.
    EXPECT_EQ(file.getPcmDataSize(), file.getPcmDataDecodedSize());
    EXPECT_GE(static_cast<size_t>(file.getPcmDataDecodedSize()), reference.size());
    EXPECT_LT(file.getTotalTime(), 3.1);
    EXPECT_GT(file.getTotalTime(), 3.0);
    EXPECT_EQ(pcmOf(file).substr(0, reference.size()), reference);
}

TEST_F(AudioFileOggTest, TruncatedSongPlaysTheDecodedPartWithAWarning) {
    std::string path = dir.file("music.ogg");
    audiotest::makeSine(path, 5.0);
    std::string whole = test::readFile(path);
    std::string reference = audiotest::decodeWithSox(path);
    test::writeFile(path, whole.substr(0, whole.size() * 3 / 4));

    AudioFileOgg file(path);
    bool loaded = false;
    std::string log = loadLogging(file, loaded);
    ASSERT_TRUE(loaded) << log;
    EXPECT_NE(log.find("Ogg vorbis file is truncated, playing the "), std::string::npos) << log;
    EXPECT_GT(file.getPcmDataDecodedSize(), 0);
    EXPECT_LT(file.getTotalTime(), 5.0);
    EXPECT_EQ(file.getPcmDataSize(), file.getPcmDataDecodedSize());
    EXPECT_TRUE(AudioFileOgg::isCompleteOggStream(reinterpret_cast<const unsigned char*>(whole.data()), whole.size()));
    EXPECT_FALSE(AudioFileOgg::isCompleteOggStream(reinterpret_cast<const unsigned char*>(whole.data()), whole.size() * 3 / 4));
}

TEST_F(AudioFileOggTest, FailedDecodeKeepsTheSongDecodedBefore) {
    std::string path = dir.file("music.ogg");
    audiotest::makeSine(path, 1.0);
    AudioFileOgg file(path);
    ASSERT_TRUE(file.load());
    std::string before = pcmOf(file);

    std::string garbage(4000, 'g');
    testing::internal::CaptureStdout();
    EXPECT_FALSE(file.decodeMemory(reinterpret_cast<const unsigned char*>(garbage.data()), garbage.size()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(pcmOf(file), before);
    EXPECT_DOUBLE_EQ(file.getTotalTime(), 1.0);
}

TEST_F(AudioFileOggTest, ReaderCallbacksStayInsideTheBuffer) {
    const unsigned char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    AudioFileOgg::MemorySource source;
    source.data = bytes;
    source.length = sizeof(bytes);
    unsigned char out[16] = {};

    EXPECT_EQ(AudioFileOgg::read_func(out, 1, 4, &source), 4u);
    EXPECT_EQ(AudioFileOgg::tell_func(&source), 4);
    EXPECT_EQ(AudioFileOgg::seek_func(&source, 2, SEEK_CUR), 0);
    EXPECT_EQ(AudioFileOgg::tell_func(&source), 6);
    // More than is left: only the rest.
    EXPECT_EQ(AudioFileOgg::read_func(out, 1, 16, &source), 4u);
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(out[3], 9);

    EXPECT_EQ(AudioFileOgg::seek_func(&source, 0, SEEK_END), 0);
    EXPECT_EQ(AudioFileOgg::tell_func(&source), 10);
    EXPECT_EQ(AudioFileOgg::read_func(out, 1, 4, &source), 0u);

    struct Refused {
        int64_t offset;
        int origin;
    };
    for (Refused refused : {Refused{-1, SEEK_SET}, Refused{11, SEEK_SET}, Refused{1, SEEK_END}, Refused{-11, SEEK_END},
                            Refused{std::numeric_limits<int64_t>::max(), SEEK_CUR}, Refused{std::numeric_limits<int64_t>::min(), SEEK_CUR},
                            Refused{0, 42}}) {
        EXPECT_EQ(AudioFileOgg::seek_func(&source, refused.offset, refused.origin), -1) << refused.offset << " " << refused.origin;
        EXPECT_EQ(AudioFileOgg::tell_func(&source), 10);
    }
    EXPECT_EQ(AudioFileOgg::seek_func(&source, 3, SEEK_SET), 0);
    // An item count whose product with the size overflows reads what is left, no more.
    EXPECT_EQ(AudioFileOgg::read_func(out, 2, std::numeric_limits<size_t>::max() / 2 + 1, &source), 7u);
}

class HistogramTest : public AudioFileOggTest {
protected:
    AudioFileOgg& loadSox(const std::vector<std::string>& synth) {
        std::string path = dir.file("music.ogg");
        // Undithered, so that silence stays exactly zero.
        std::vector<std::string> arguments{"-D", "-n", "-r", "44100", "-c", "2", path, "synth"};
        arguments.insert(arguments.end(), synth.begin(), synth.end());
        audiotest::sox(arguments, "/");
        file = std::make_unique<AudioFileOgg>(path);
        EXPECT_TRUE(file->load());
        return *file;
    }
    std::unique_ptr<AudioFileOgg> file;
};

TEST_F(HistogramTest, SilenceGivesZeros) {
    AudioFileOgg& song = loadSox({"1", "sine", "440", "vol", "0"});
    std::vector<float> values(1000, 7.0f);
    float min = 5.0f;
    float max = 5.0f;
    song.calculateHistogram(values.data(), values.size(), min, max);
    EXPECT_EQ(min, 0.0f);
    EXPECT_EQ(max, 0.0f);
    for (float value : values) {
        ASSERT_EQ(value, 0.0f);
    }
}

TEST_F(HistogramTest, SquareWaveGivesSymmetricPairsOfMeanLevels) {
    AudioFileOgg& song = loadSox({"1", "square", "100"});
    std::string pcm = audiotest::decodeWithSox(dir.file("music.ogg"));
    // Each pair covers a tenth of a second: ten periods.
    std::vector<float> values(20, 7.0f);
    float min = 0.0f;
    float max = 0.0f;
    song.calculateHistogram(values.data(), values.size(), min, max);

    const size_t chunk = pcm.size() / 10;
    float expectedMin = 0.0f;
    float expectedMax = 0.0f;
    for (size_t pair = 0; pair < 10; pair++) {
        double positive = 0.0;
        double negative = 0.0;
        size_t count = 0;
        for (size_t offset = pair * chunk; offset + 1 < (pair + 1) * chunk; offset += 2) {
            int16_t sample = static_cast<int16_t>(static_cast<uint8_t>(pcm[offset]) | (static_cast<uint8_t>(pcm[offset + 1]) << 8));
            double value = sample / 32768.0;
            (value > 0.0 ? positive : negative) += value;
            count++;
        }
        SCOPED_TRACE(pair);
        EXPECT_NEAR(values[2 * pair], positive / count, 1e-4);
        EXPECT_NEAR(values[2 * pair + 1], negative / count, 1e-4);
        // Half of the values sit at each level, and the mean runs over all of them.
        EXPECT_NEAR(values[2 * pair], -values[2 * pair + 1], 0.05);
        EXPECT_GT(values[2 * pair], 0.3f);
        EXPECT_LE(values[2 * pair], 0.5f);
        expectedMax = std::max(expectedMax, values[2 * pair]);
        expectedMin = std::min(expectedMin, values[2 * pair + 1]);
    }
    EXPECT_EQ(max, expectedMax);
    EXPECT_EQ(min, expectedMin);
}

TEST_F(HistogramTest, OddCountFillsWholePairsAndNeverWritesPastTheArray) {
    AudioFileOgg& song = loadSox({"1", "square", "100"});
    const float canary = 42.0f;
    for (unsigned long long count : {1ull, 3ull, 21ull}) {
        SCOPED_TRACE(count);
        std::vector<float> values(count + 1, canary);
        float min = 0.0f;
        float max = 0.0f;
        song.calculateHistogram(values.data(), count, min, max);
        EXPECT_EQ(values[count], canary);
        // The last value has no partner and stays cleared.
        EXPECT_EQ(values[count - 1], 0.0f);
        if (count > 1) {
            EXPECT_GT(values[0], 0.0f);
            EXPECT_LT(values[1], 0.0f);
        }
    }
}

TEST_F(HistogramTest, RefusesBadRequests) {
    AudioFileOgg& song = loadSox({"0.01", "sine", "440"});
    // 441 frames of stereo: 882 values.
    std::vector<float> values(1000, 7.0f);
    float min = 3.0f;
    float max = 3.0f;

    testing::internal::CaptureStdout();
    song.calculateHistogram(nullptr, 10, min, max);
    song.calculateHistogram(values.data(), 0, min, max);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(test::logHeaders(log, "ERROR").size(), 2u) << log;
    EXPECT_NE(log.find("Invalid histogram input parameters"), std::string::npos);

    testing::internal::CaptureStdout();
    song.calculateHistogram(values.data(), 882, min, max);
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Too many histogram values requested. histogramDataSize:882, pcmDataValueSize:882"), std::string::npos) << log;
    EXPECT_EQ(values[0], 0.0f);

    AudioFileOgg undecoded(dir.file("none.ogg"));
    testing::internal::CaptureStdout();
    undecoded.calculateHistogram(values.data(), 10, min, max);
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("File not decoded, can't calculate histogram"), std::string::npos) << log;
}

}  // namespace
