// The song as Shadertoy's music input: which bins light up for a tone, the waveform row, and
// only the first channel of interleaved samples counting.

#include "audio/ShadertoyMusic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int WIDTH = ShadertoyMusic::WIDTH;

// `frames` stereo frames: a tone of `leftBin` cycles per 1024 frames on the left, `rightBin`
// on the right (0: silence).
std::vector<int16_t> stereo(size_t frames, int leftBin, int rightBin, double amplitude = 0.5) {
    const double pi = std::acos(-1.0);
    std::vector<int16_t> samples(frames * 2);
    for (size_t i = 0; i < frames; i++) {
        auto tone = [&](int bin) { return bin == 0 ? 0.0 : amplitude * std::sin(2.0 * pi * bin * static_cast<double>(i) / 1024.0); };
        samples[i * 2] = static_cast<int16_t>(tone(leftBin) * 32767.0);
        samples[i * 2 + 1] = static_cast<int16_t>(tone(rightBin) * 32767.0);
    }
    return samples;
}

TEST(ShadertoyMusicTest, AToneLightsItsBinAndTheWaveformRowFollowsTheFirstChannel) {
    ShadertoyMusic music;
    std::array<float, WIDTH * 2> values = music.getValues();
    EXPECT_EQ(values[0], 0.0f) << "silent before anything played";
    EXPECT_EQ(values[WIDTH], 0.5f);

    std::vector<int16_t> samples = stereo(4096, 64, 200);
    music.analyse(samples.data(), samples.size(), 2);
    values = music.getValues();
    EXPECT_GT(values[64], 0.9f) << "the left channel's tone";
    EXPECT_LT(values[200], 0.2f) << "the right channel is not analysed";
    EXPECT_LT(values[400], 0.2f);
    for (int bin = 0; bin < WIDTH; bin++) {
        ASSERT_TRUE(values[bin] >= 0.0f && values[bin] <= 1.0f) << bin;
    }
    // The waveform row: the latest 1024 frames' first half, 0.5 + half the sample.
    const size_t first = 4096 - 1024;
    for (int i : {0, 5, 100, 511}) {
        float expected = 0.5f + 0.5f * static_cast<float>(samples[(first + static_cast<size_t>(i)) * 2]) / 32768.0f;
        EXPECT_NEAR(values[WIDTH + i], expected, 1e-4f) << i;
    }
}

TEST(ShadertoyMusicTest, ShortSilentAndEmptyBuffersStayInRange) {
    ShadertoyMusic music;
    std::vector<int16_t> shortTone = stereo(100, 64, 0);
    music.analyse(shortTone.data(), shortTone.size(), 2);
    music.analyse(nullptr, 10, 2);
    music.analyse(shortTone.data(), 1, 2);
    music.analyse(shortTone.data(), shortTone.size(), 0);
    std::vector<int16_t> silence(8192, 0);
    music.analyse(silence.data(), silence.size(), 2);
    std::array<float, WIDTH * 2> values = music.getValues();
    for (int i = 0; i < WIDTH; i++) {
        ASSERT_EQ(values[i], 0.0f) << i;
        ASSERT_EQ(values[WIDTH + i], 0.5f) << i;
    }
}

}  // namespace
