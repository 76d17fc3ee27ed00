#pragma once
// The song as Shadertoy offers music to a shader: a 512 x 2 texture, the spectrum in the first
// row (low frequencies on the left, 0...1 over a -100...-30 dB range) and the waveform in the
// second (0.5 is silence). The audio thread analyses each buffer it plays; the main thread
// uploads the latest values once per frame. Scripts draw it as "music0".

#include <array>
#include <atomic>
#include <complex>
#include <cstdint>
#include <memory>
#include <valarray>

class Texture;

class ShadertoyMusic {
public:
    static constexpr int WIDTH = 512;

    ShadertoyMusic();
    ~ShadertoyMusic();
    ShadertoyMusic(const ShadertoyMusic&) = delete;
    ShadertoyMusic& operator=(const ShadertoyMusic&) = delete;

    // Audio thread: the spectrum and waveform of interleaved 16-bit samples (`channels` per
    // frame; the first channel is analysed). Never allocates.
    void analyse(const int16_t* samples, size_t count, int channels);
    // Both rows, spectrum first, each value read whole.
    std::array<float, WIDTH * 2> getValues() const;

    // Main thread, with the OpenGL context: the texture is made on first use.
    Texture* getTexture();
    void updateTexture();
    void freeTexture();

private:
    std::array<std::atomic<float>, WIDTH * 2> values{};
    // Work space of the analysis, allocated once.
    std::valarray<std::complex<double>> window;
    std::unique_ptr<Texture> texture;
};
