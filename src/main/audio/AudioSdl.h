#pragma once
// Audio on SDL 2: one output device whose callback copies the decoded song into the device
// buffer and advances the sample position, which (refined by the wall clock since the last
// callback) is the audio clock. The callback can also feed a 32-band spectrum analysis.
//
// Threads: the callback runs on SDL's audio thread, everything else on the main thread.
// The position and callback time are atomics published together; the settings the callback
// needs are copied into atomics on the main thread; the band values are atomics. The main
// thread changes the position, the PCM pointer and the device only while holding the
// device's lock or while no device is open.

#include "audio/Audio.h"
#include "audio/ShadertoyMusic.h"

#include <SDL2/SDL.h>

#include <array>
#include <atomic>
#include <complex>
#include <cstdint>
#include <memory>
#include <valarray>

class Texture;

class AudioSdl : public Audio {
public:
    static constexpr unsigned BYTES_PER_SAMPLE = 2;
    static constexpr int fftDataLength = 32;
    static constexpr int FFT_WINDOW = 2048;
    static constexpr Uint16 REQUESTED_SAMPLES = 4096;

    AudioSdl();
    ~AudioSdl() override;

    bool init() override;
    bool exit() override;
    void pause(bool pause) override;
    bool load(const char* filename) override;
    bool play() override;
    void stop() override;
    void setPosition(double seconds) override;
    double getTimeInSeconds() override;
    double getSampleRate() override;
    AudioFile* getAudioFile() override { return audioFile; }

    bool isPaused() const { return paused.load(); }
    // Index of the next 16-bit value to play, counted over the interleaved channels.
    uint32_t getSamplePosition() const { return samplePosition.load(); }
    void resetSamplePosition();
    void incrementSamplePosition(unsigned samples);
    int32_t getAudioBufferDecodedSize() const;
    // The PCM at the sample position, or null when nothing is left to play there.
    const int16_t* getAudioBufferCurrentPosition() const;
    bool openAudioDevice();
    void closeAudioDevice();
    SDL_AudioDeviceID getDeviceId() const { return deviceId; }
    const SDL_AudioSpec& getObtainedSpec() const { return obtainedSpec; }

    // Checks what the device granted against the request; logs and returns false on a
    // mismatch the player cannot handle. May switch the timer off the audio clock.
    static bool checkObtainedSpec(const SDL_AudioSpec& desired, const SDL_AudioSpec& obtained);

    // The latest band values, each read whole.
    std::array<float, fftDataLength> getFftData() const;
    // Copies the settings the audio thread reads (mute, looping, spectrum) for it. Runs on the
    // main thread whenever the player talks to the audio, and once per frame.
    void publishSettings();

    // The device callback; `userData` is the AudioSdl.
    static void audioCallback(void* userData, Uint8* stream, int len);

private:
    friend void testFft(AudioSdl* sdl, unsigned char* buffer, int length, float* values, int count);

    void fillStream(Uint8* stream, int len);
    // A demo without a length of its own lasts as long as its song.
    void takeDemoLengthFromSong() const;
    // Publishes a new position (and callback time) so that readers never see a mix of two.
    void storeClock(uint32_t position, uint64_t callbackTime);
    void loadClock(uint32_t& position, uint64_t& callbackTime) const;
    // Writes the position while the callback cannot run.
    void setSamplePositionLocked(uint32_t position);

    std::atomic<uint64_t> lastCallbackTime{0};
    std::atomic<uint32_t> samplePosition{0};
    // Odd while the position and the callback time are being changed.
    std::atomic<uint32_t> clockSequence{0};
    SDL_AudioSpec obtainedSpec{};
    SDL_AudioDeviceID deviceId = 0;
    SDL_AudioSpec desiredSpec{};
    AudioFile* audioFile = nullptr;
    std::atomic<bool> paused{false};
    uint32_t pcmDataSize = 0;
    uint32_t decodedSizeAtLoad = 0;
    const int16_t* pcmData = nullptr;
    bool subsystemInitialized = false;

    // The audio thread's copies of the settings.
    std::atomic<bool> mute{false};
    std::atomic<bool> songLoop{false};
    std::atomic<bool> fftEnable{false};
    std::atomic<double> fftDivisor{25.0};
    std::atomic<double> fftClipMin{0.0};
    std::atomic<double> fftClipMax{1.0};

    std::array<std::atomic<float>, fftDataLength> fftData{};
    // The song as Shadertoy shaders read music ("music0"), analysed with the spectrum.
    ShadertoyMusic shadertoyMusic;
    // Work space of the analysis, allocated once so that the callback never allocates.
    std::valarray<std::complex<double>> fftWindow;

    // The spectrum texture "fft0": made when a demo loads, freed with the audio (while the
    // OpenGL context still exists). Main thread only.
    std::unique_ptr<Texture> fftTexture;
    friend void fftTextureInit();
    friend void fftTextureUpdate();
    friend Texture* getFftTexture();
    friend Texture* getShadertoyMusicTexture();
    friend void fftTextureFree();
};

// Creates the 32 x 1 float spectrum texture "fft0" (once, when the demo loads; needs the
// OpenGL context).
void fftTextureInit();
// Uploads the latest band values into the spectrum texture (once per frame, before presenting).
void fftTextureUpdate();
// The spectrum texture scripts draw as "fft0"; null until fftTextureInit() made it.
Texture* getFftTexture();
// Shadertoy's music texture, 512 x 2 (spectrum, then waveform), scripts draw as "music0"; made
// on first use, null without an OpenGL context.
Texture* getShadertoyMusicTexture();
// Frees the spectrum textures while the OpenGL context still exists (AudioSdl::exit()).
void fftTextureFree();
// The spectrum of a device buffer of `length` bytes as `count` band values.
void testFft(AudioSdl* sdl, unsigned char* buffer, int length, float* values, int count);
// In-place radix-2 transform; the size must be a power of two.
void fft(std::valarray<std::complex<double>>& data);
double clamp(double value, double minimum, double maximum);
