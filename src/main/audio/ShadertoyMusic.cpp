/*
 * Turns each played buffer into 512 spectrum and 512 waveform values, kept in one array of relaxed
 * atomics that analyse() writes and getValues() copies. A copy taken during an analysis can
 * therefore mix two buffers. updateTexture() does nothing until getTexture() has made the texture,
 * and again after freeTexture().
 */
#include "audio/ShadertoyMusic.h"

#include "audio/AudioSdl.h"
#include "graphics/Texture.h"

#include <algorithm>
#include <cmath>

namespace {

// Twice the spectrum's width: the transform's upper half mirrors the lower.
constexpr int POINTS = ShadertoyMusic::WIDTH * 2;

}  // namespace

ShadertoyMusic::ShadertoyMusic() : window(POINTS) {
    for (int i = 0; i < WIDTH; i++) {
        values[static_cast<size_t>(WIDTH + i)].store(0.5f);
    }
}

ShadertoyMusic::~ShadertoyMusic() = default;

void ShadertoyMusic::analyse(const int16_t* samples, size_t count, int channels) {
    if (samples == nullptr || channels <= 0) {
        return;
    }
    const size_t frames = count / static_cast<size_t>(channels);
    if (frames == 0) {
        return;
    }
    const double pi = std::acos(-1.0);
    for (int i = 0; i < POINTS; i++) {
        // The latest frames of the buffer; a short buffer is padded with silence.
        double sample = 0.0;
        if (static_cast<size_t>(i) < frames) {
            // With 4096 frames, i = 0 reads frame 3072; with 300 frames, i = 0 to 299 read frames
            // 0 to 299 and the rest stay 0.
            size_t frame = frames >= static_cast<size_t>(POINTS) ? frames - POINTS + static_cast<size_t>(i) : static_cast<size_t>(i);
            sample = samples[frame * static_cast<size_t>(channels)] / 32768.0;
        }
        // The waveform row takes the first 512 of the 1024 points, before the window weight is
        // applied.
        if (i < WIDTH) {
            values[static_cast<size_t>(WIDTH + i)].store(static_cast<float>(0.5 + 0.5 * sample), std::memory_order_relaxed);
        }
        // A Blackman window, as Shadertoy's analyser uses, keeps one tone in a few bins.
        double weight = 0.42 - 0.5 * std::cos(2.0 * pi * i / (POINTS - 1)) + 0.08 * std::cos(4.0 * pi * i / (POINTS - 1));
        window[static_cast<size_t>(i)] = std::complex<double>(sample * weight, 0.0);
    }
    // Works in place and needs a power of two, which POINTS (1024) is; changing WIDTH must keep
    // that.
    fft(window);
    for (int i = 0; i < WIDTH; i++) {
        double magnitude = std::abs(window[static_cast<size_t>(i)]) / POINTS;
        // The floor of 1e-10 keeps silence away from log10(0): it gives -200 dB, which clamps to
        // 0. A magnitude of 0.001 is -60 dB and becomes 40 / 70, about 0.57.
        double decibels = 20.0 * std::log10(std::max(magnitude, 1e-10));
        double value = std::clamp((decibels + 100.0) / 70.0, 0.0, 1.0);
        values[static_cast<size_t>(i)].store(static_cast<float>(value), std::memory_order_relaxed);
    }
}

std::array<float, ShadertoyMusic::WIDTH * 2> ShadertoyMusic::getValues() const {
    std::array<float, WIDTH * 2> copy{};
    for (size_t i = 0; i < copy.size(); i++) {
        copy[i] = values[i].load(std::memory_order_relaxed);
    }
    return copy;
}

Texture* ShadertoyMusic::getTexture() {
    if (!texture) {
        std::unique_ptr<Texture> made(Texture::newInstance());
        made->setFormat(TextureFormat::RED);
        made->setDataType(TextureDataType::FLOAT);
        made->setTargetType(TextureTargetType::TEXTURE_2D);
        std::array<float, WIDTH * 2> current = getValues();
        // The member is set only after success, so a failed creation is tried again on the next
        // call.
        if (!made->create(WIDTH, 2, current.data())) {
            return nullptr;
        }
        texture = std::move(made);
    }
    return texture.get();
}

void ShadertoyMusic::updateTexture() {
    if (texture) {
        std::array<float, WIDTH * 2> current = getValues();
        texture->update(current.data());
    }
}

void ShadertoyMusic::freeTexture() {
    texture.reset();
}
