#include "audio/AudioSdl.h"

#include "Logger.h"
#include "Settings.h"
#include "audio/AudioFile.h"
#include "graphics/Texture.h"
#include "io/File.h"
#include "io/MemoryManager.h"
#include "base/SystemTime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <limits>

namespace {

AudioSdl& audioSdl() {
    return static_cast<AudioSdl&>(Audio::getInstance());
}

// Holds the device's lock: the callback neither runs nor starts while it is held.
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID id) : id(id) {
        if (id != 0) {
            SDL_LockAudioDevice(id);
        }
    }
    ~DeviceLock() {
        if (id != 0) {
            SDL_UnlockAudioDevice(id);
        }
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID id;
};

}  // namespace

AudioSdl::AudioSdl() : fftWindow(FFT_WINDOW) {
    for (auto& value : fftData) {
        value.store(0.0f, std::memory_order_relaxed);
    }
}

AudioSdl::~AudioSdl() {
    // Normally closed by exit(); a device left open must not call back into a dead object.
    if (deviceId != 0 && SDL_WasInit(SDL_INIT_AUDIO) != 0) {
        SDL_CloseAudioDevice(deviceId);
    }
    // Freed by exit() while the OpenGL context exists; at process exit without exit() the
    // context is gone, and deleting the texture then would call into a dead driver.
    (void)fftTexture.release();
}

bool AudioSdl::init() {
    // A machine without a sound card (or a driver named in SDL_AUDIODRIVER that is not there)
    // plays the demo silent, its picture timed by the system clock: the show goes on.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LOG_WARNING("No audio device (%s): the demo plays silent, timed by the system clock. Check the sound card, or "
                    "set SDL_AUDIODRIVER to one that works (pulseaudio, pipewire, alsa)",
                    SDL_GetError());
        publishSettings();
        return true;
    }
    subsystemInitialized = true;
    publishSettings();
    return true;
}

bool AudioSdl::exit() {
    stop();
    fftTextureFree();
    if (subsystemInitialized) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemInitialized = false;
    }
    return true;
}

void AudioSdl::publishSettings() {
    mute.store(Settings::audio.mute);
    songLoop.store(Settings::demo.songLoop);
    fftEnable.store(Settings::demo.fft.enable);
    fftDivisor.store(Settings::demo.fft.divisor);
    fftClipMin.store(Settings::demo.fft.clipMin);
    fftClipMax.store(Settings::demo.fft.clipMax);
}

void AudioSdl::storeClock(uint32_t position, uint64_t callbackTime) {
    uint32_t sequence = clockSequence.load(std::memory_order_relaxed);
    clockSequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    samplePosition.store(position, std::memory_order_relaxed);
    lastCallbackTime.store(callbackTime, std::memory_order_relaxed);
    clockSequence.store(sequence + 2, std::memory_order_release);
}

void AudioSdl::loadClock(uint32_t& position, uint64_t& callbackTime) const {
    for (;;) {
        uint32_t before = clockSequence.load(std::memory_order_acquire);
        if ((before & 1u) != 0) {
            continue;
        }
        position = samplePosition.load(std::memory_order_relaxed);
        callbackTime = lastCallbackTime.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (clockSequence.load(std::memory_order_relaxed) == before) {
            return;
        }
    }
}

void AudioSdl::setSamplePositionLocked(uint32_t position) {
    DeviceLock lock(deviceId);
    storeClock(position, lastCallbackTime.load(std::memory_order_relaxed));
}

void AudioSdl::resetSamplePosition() {
    setSamplePositionLocked(0);
}

void AudioSdl::incrementSamplePosition(unsigned samples) {
    DeviceLock lock(deviceId);
    uint64_t position = static_cast<uint64_t>(samplePosition.load()) + samples;
    if (pcmData == nullptr || position * BYTES_PER_SAMPLE >= decodedSizeAtLoad) {
        position = 0;
    }
    storeClock(static_cast<uint32_t>(position), lastCallbackTime.load(std::memory_order_relaxed));
}

int32_t AudioSdl::getAudioBufferDecodedSize() const {
    if (audioFile != nullptr) {
        return audioFile->getPcmDataDecodedSize();
    }
    return static_cast<int32_t>(decodedSizeAtLoad);
}

const int16_t* AudioSdl::getAudioBufferCurrentPosition() const {
    // The sizes taken at load() describe exactly the PCM this object plays; the whole song is
    // decoded by then, so reaching the end is the end of the song, never a lagging decoder.
    uint64_t position = samplePosition.load(std::memory_order_relaxed);
    if (pcmData != nullptr && position * BYTES_PER_SAMPLE < decodedSizeAtLoad) {
        return pcmData + position;
    }
    return nullptr;
}

void AudioSdl::pause(bool pause) {
    publishSettings();
    paused.store(pause);
    if (deviceId == 0) {
        return;
    }
    if (pause) {
        SDL_PauseAudioDevice(deviceId, 1);
        return;
    }
    // The clock starts again from the position; the time spent paused is no playback.
    {
        DeviceLock lock(deviceId);
        storeClock(samplePosition.load(), SystemTime::getTimeInMillis());
    }
    SDL_PauseAudioDevice(deviceId, 0);
}

bool AudioSdl::load(const char* filename) {
    publishSettings();
    // The callback reads the PCM of the current file: no device may run while it changes.
    closeAudioDevice();
    audioFile = nullptr;
    pcmData = nullptr;
    pcmDataSize = 0;
    decodedSizeAtLoad = 0;

    const std::string name = filename != nullptr ? filename : "";
    // An empty song name is a demo without music, not a missing file.
    if (name.empty()) {
        LOG_DEBUG("No song to play");
        return false;
    }
    AudioFile* file = MemoryManager<AudioFile>::getInstance().getResource(name, false);
    // A demo without playable music still runs, silent and on the wall clock.
    bool oggName = name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".ogg") == 0;
    if (!oggName) {
        LOG_ERROR("File not found: '%s' (a song is an Ogg Vorbis file ending in .ogg; set \"song\" in script.json)", name.c_str());
        return false;
    }
    if (file == nullptr || !file->exists()) {
        LOG_ERROR("File not found: '%s' (looked for it at %s; set \"song\" in script.json, or \"\" for no music)", name.c_str(),
                  File::describePlacesLookedIn(name).c_str());
        return false;
    }
    if (!file->isLoaded() && !file->load()) {
        LOG_ERROR("Could not load audio: '%s'", file->getFilePath().c_str());
        return false;
    }
    audioFile = file;
    pcmData = reinterpret_cast<const int16_t*>(file->getPcmData());
    pcmDataSize = static_cast<uint32_t>(std::max<int32_t>(file->getPcmDataSize(), 0));
    decodedSizeAtLoad = static_cast<uint32_t>(std::max<int32_t>(file->getPcmDataDecodedSize(), 0));
    // The song's length is the demo's whether or not a device plays it.
    takeDemoLengthFromSong();
    return openAudioDevice();
}

bool AudioSdl::openAudioDevice() {
    closeAudioDevice();
    desiredSpec = SDL_AudioSpec{};
    if (audioFile == nullptr) {
        LOG_ERROR("Audio file must not be NULL, is it loaded?");
        return false;
    }
    if (!audioFile->isLoaded() || pcmData == nullptr || decodedSizeAtLoad == 0) {
        LOG_ERROR("Audio file not loaded. file:'%s'", audioFile->getFilePath().c_str());
        return false;
    }
    if (!subsystemInitialized) {
        LOG_DEBUG("No audio device to play '%s' on", audioFile->getFilePath().c_str());
        return false;
    }

    Uint16 format = audioFile->getPcmBitSize();
    if (audioFile->isPcmSigned()) {
        format |= 0x8000;
    }
    if (audioFile->isPcmBigEndian()) {
        format |= 0x1000;
    }
    desiredSpec.freq = static_cast<int>(audioFile->getSampleRate());
    desiredSpec.format = format;
    desiredSpec.channels = static_cast<Uint8>(std::min(audioFile->getChannels(), 255u));
    desiredSpec.samples = REQUESTED_SAMPLES;
    desiredSpec.callback = audioCallback;
    desiredSpec.userdata = this;

    SDL_AudioSpec obtained{};
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &desiredSpec, &obtained, 0);
    if (id == 0) {
        LOG_ERROR("Could not initialize SDL Audio: %s\n", SDL_GetError());
        return false;
    }
    if (!checkObtainedSpec(desiredSpec, obtained)) {
        SDL_CloseAudioDevice(id);
        return false;
    }
    deviceId = id;
    obtainedSpec = obtained;
    const char* deviceName = SDL_GetAudioDeviceName(0, 0);
    LOG_DEBUG("Audio initialized successfully! device:'%s', rate:%d, format:%d, channels:%d, samples:%u", deviceName != nullptr ? deviceName : "",
              obtainedSpec.freq, obtainedSpec.format, obtainedSpec.channels, static_cast<unsigned>(obtainedSpec.samples));
    return true;
}

bool AudioSdl::checkObtainedSpec(const SDL_AudioSpec& desired, const SDL_AudioSpec& obtained) {
    if (obtained.format != desired.format) {
        LOG_ERROR("Could not initialize audio. Unsupported format: %d. requestedFormat: %d", obtained.format, desired.format);
        return false;
    }
    if (obtained.freq != desired.freq) {
        LOG_ERROR("Could not initialize audio. Unsupported frequency: %d. requestedFrequency: %d", obtained.freq, desired.freq);
        return false;
    }
    if (obtained.channels != desired.channels) {
        LOG_ERROR("Could not initialize audio. Unsupported amount of channels: %d. requestedChannels: %d", obtained.channels, desired.channels);
        return false;
    }
    if (obtained.callback != desired.callback) {
        LOG_ERROR("Could not initialize audio. Incorrect callback! requested: 0x%p. received: 0x%p", reinterpret_cast<void*>(desired.callback),
                  reinterpret_cast<void*>(obtained.callback));
        return false;
    }
    if (obtained.userdata != desired.userdata) {
        LOG_ERROR("Could not initialize audio. Incorrect callback! requested: 0x%p. received: 0x%p", desired.userdata, obtained.userdata);
        return false;
    }
    if (obtained.samples != desired.samples) {
        LOG_WARNING("Did not receive requested sample amount. received: %d. requested: %d", obtained.samples, desired.samples);
        if (Settings::audio.timeSource && obtained.samples > desired.samples) {
            LOG_DEBUG("Too large requested/received sample discrepancy, can't synchronize timer to audio");
            Settings::audio.timeSource = false;
        }
    }
    return true;
}

void AudioSdl::closeAudioDevice() {
    if (deviceId != 0) {
        // Returns after the audio thread has finished its last callback.
        SDL_CloseAudioDevice(deviceId);
        deviceId = 0;
    }
    obtainedSpec = SDL_AudioSpec{};
    storeClock(0, lastCallbackTime.load(std::memory_order_relaxed));
}

bool AudioSdl::play() {
    publishSettings();
    if (deviceId == 0 || audioFile == nullptr) {
        return false;
    }
    {
        DeviceLock lock(deviceId);
        storeClock(0, SystemTime::getTimeInMillis());
    }
    SDL_PauseAudioDevice(deviceId, 0);
    takeDemoLengthFromSong();
    return true;
}

void AudioSdl::takeDemoLengthFromSong() const {
    if (Settings::demo.length < 0.0 && audioFile != nullptr && audioFile->getTotalTime() > 0.0) {
        Settings::demo.length = audioFile->getTotalTime();
    }
}

void AudioSdl::stop() {
    if (deviceId != 0) {
        SDL_PauseAudioDevice(deviceId, 1);
        closeAudioDevice();
        setPosition(0.0);
    }
    audioFile = nullptr;
    pcmData = nullptr;
}

void AudioSdl::setPosition(double seconds) {
    publishSettings();
    const double rate = obtainedSpec.freq;
    const unsigned channelCount = obtainedSpec.channels;
    // Whole frames: a position inside a frame would swap the channels.
    double frames = seconds > 0.0 ? std::floor(rate * seconds) : 0.0;
    const double maxFrames = static_cast<double>(std::numeric_limits<uint32_t>::max() / std::max(channelCount, 1u));
    frames = std::min(frames, maxFrames);
    uint32_t position = static_cast<uint32_t>(frames) * channelCount;
    const uint32_t values = decodedSizeAtLoad / BYTES_PER_SAMPLE;
    if (songLoop.load() && values > 0) {
        position %= values;
    }
    setSamplePositionLocked(position);
}

double AudioSdl::getTimeInSeconds() {
    uint32_t position;
    uint64_t callbackTime;
    loadClock(position, callbackTime);
    const double rate = obtainedSpec.freq;
    const double channelCount = obtainedSpec.channels;
    if (rate <= 0.0 || channelCount <= 0.0) {
        return 0.0;
    }
    double seconds = static_cast<double>(position) / rate / channelCount;
    if (!paused.load()) {
        // Between callbacks the wall clock moves the time on, by at most one device buffer: the
        // next callback advances the position by exactly that much, so the clock never steps
        // back, and a device that stops calling does not let the clock run away.
        const uint64_t now = SystemTime::getTimeInMillis();
        if (now > callbackTime) {
            const double bufferSeconds = static_cast<double>(obtainedSpec.samples) / rate;
            seconds += std::min(static_cast<double>(now - callbackTime) / 1000.0, bufferSeconds);
        }
    }
    return std::max(seconds, 0.0);
}

double AudioSdl::getSampleRate() {
    return obtainedSpec.freq;
}

std::array<float, AudioSdl::fftDataLength> AudioSdl::getFftData() const {
    std::array<float, fftDataLength> values{};
    for (int i = 0; i < fftDataLength; i++) {
        values[i] = fftData[i].load(std::memory_order_relaxed);
    }
    return values;
}

void AudioSdl::audioCallback(void* userData, Uint8* stream, int len) {
    static_cast<AudioSdl*>(userData)->fillStream(stream, len);
}

void AudioSdl::fillStream(Uint8* stream, int len) {
    const uint64_t now = SystemTime::getTimeInMillis();
    uint32_t position = samplePosition.load(std::memory_order_relaxed);
    if (len <= 0) {
        storeClock(position, now);
        return;
    }
    const size_t length = static_cast<size_t>(len);
    const int16_t* source = getAudioBufferCurrentPosition();
    if (paused.load() || (source == nullptr && pcmData == nullptr)) {
        std::memset(stream, 0, length);
        storeClock(position, now);
        return;
    }

    const size_t decoded = decodedSizeAtLoad;
    const size_t offset = static_cast<size_t>(position) * BYTES_PER_SAMPLE;
    if (source == nullptr) {
        // Past the end of a song that does not loop: silence, still analysed, so the spectrum
        // falls to nothing with the music instead of freezing at its last buffer.
        std::memset(stream, 0, length);
    } else if (offset + length < decoded) {
        std::memcpy(stream, source, length);
        position += static_cast<uint32_t>(length / BYTES_PER_SAMPLE);
    } else {
        std::memset(stream, 0, length);
        const size_t remaining = decoded - offset;
        std::memcpy(stream, source, remaining);
        if (songLoop.load()) {
            // A song shorter than the buffer repeats as often as it takes to fill it.
            const auto* start = reinterpret_cast<const Uint8*>(pcmData);
            size_t filled = remaining;
            size_t next = 0;
            while (filled < length) {
                size_t chunk = std::min(length - filled, decoded);
                std::memcpy(stream + filled, start, chunk);
                filled += chunk;
                next = chunk;
            }
            position = static_cast<uint32_t>((next % decoded) / BYTES_PER_SAMPLE);
        } else {
            // The last bytes play, then silence; the clock rests at the end of the song.
            position = static_cast<uint32_t>(decoded / BYTES_PER_SAMPLE);
        }
    }
    storeClock(position, now);

    if (fftEnable.load()) {
        float values[fftDataLength];
        testFft(this, stream, len, values, fftDataLength);
        for (int i = 0; i < fftDataLength; i++) {
            fftData[i].store(values[i], std::memory_order_relaxed);
        }
        shadertoyMusic.analyse(reinterpret_cast<const int16_t*>(stream), length / BYTES_PER_SAMPLE, obtainedSpec.channels);
    }
    // After the analysis, so that the spectrum keeps moving while muted.
    if (mute.load()) {
        std::memset(stream, 0, length);
    }
}

double clamp(double value, double minimum, double maximum) {
    if (!(value >= minimum)) {
        return minimum;
    }
    return value > maximum ? maximum : value;
}

namespace {

std::complex<double> twiddleFactor(size_t k, size_t size) {
    return std::polar(1.0, -2.0 * M_PI * static_cast<double>(k) / static_cast<double>(size));
}

// The factors of a transform of the spectrum window's length, computed once before any audio
// runs: the callback transforms every buffer. A shorter transform uses every (window / size)th
// entry, which equals its own factor to the bit (the sizes differ by a power of two).
const std::array<std::complex<double>, AudioSdl::FFT_WINDOW / 2> windowTwiddles = [] {
    std::array<std::complex<double>, AudioSdl::FFT_WINDOW / 2> factors;
    for (size_t k = 0; k < factors.size(); k++) {
        factors[k] = twiddleFactor(k, AudioSdl::FFT_WINDOW);
    }
    return factors;
}();

}  // namespace

void fft(std::valarray<std::complex<double>>& data) {
    const size_t n = data.size();
    if (n < 2 || (n & (n - 1)) != 0) {
        return;
    }
    // Iterative decimation in time: same result as splitting recursively into even and odd
    // halves, without allocating (it runs on the audio thread).
    for (size_t i = 1, j = 0; i < n; i++) {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(data[i], data[j]);
        }
    }
    const bool fromTable = n <= static_cast<size_t>(AudioSdl::FFT_WINDOW);
    for (size_t size = 2; size <= n; size <<= 1) {
        const size_t half = size / 2;
        const size_t step = fromTable ? AudioSdl::FFT_WINDOW / size : 0;
        for (size_t k = 0; k < half; k++) {
            const std::complex<double> twiddle = fromTable ? windowTwiddles[k * step] : twiddleFactor(k, size);
            for (size_t i = 0; i < n; i += size) {
                const std::complex<double> even = data[i + k];
                const std::complex<double> odd = twiddle * data[i + k + half];
                data[i + k] = even + odd;
                data[i + k + half] = even - odd;
            }
        }
    }
}

void testFft(AudioSdl* sdl, unsigned char* buffer, int length, float* values, int count) {
    if (buffer == nullptr || values == nullptr || count <= 0 || length < 2) {
        return;
    }
    constexpr int points = AudioSdl::FFT_WINDOW;
    std::valarray<std::complex<double>> ownWindow;
    if (sdl == nullptr) {
        ownWindow.resize(points);
    }
    std::valarray<std::complex<double>>& window = sdl != nullptr ? sdl->fftWindow : ownWindow;

    const int stride = length / points;
    for (int j = 0; j < points; j++) {
        // A short buffer must not be read past its end: its last value stands in.
        const int offset = std::min(j * stride, length - 2);
        const auto sample = static_cast<int16_t>(static_cast<uint16_t>(buffer[offset] | (buffer[offset + 1] << 8)));
        window[j] = std::complex<double>(clamp(sample / 32768.0, -1.0, 1.0), 0.0);
    }
    fft(window);

    const double divisor = sdl != nullptr ? sdl->fftDivisor.load() : Settings::demo.fft.divisor;
    const double clipMin = sdl != nullptr ? sdl->fftClipMin.load() : Settings::demo.fft.clipMin;
    const double clipMax = sdl != nullptr ? sdl->fftClipMax.load() : Settings::demo.fft.clipMax;
    const int bandWidth = std::max(points / count, 1);
    for (int band = 0; band < count; band++) {
        float sum = 0.0f;
        const int first = band * bandWidth;
        for (int bin = first; bin < first + bandWidth && bin < points; bin++) {
            sum += static_cast<float>(std::abs(window[bin]));
        }
        double value = clamp(sum / bandWidth / divisor, clipMin, clipMax);
        values[band] = static_cast<float>(std::min(value, 1.0));
    }
}

void fftTextureInit() {
    AudioSdl& audio = audioSdl();
    if (audio.fftTexture) {
        return;
    }
    std::unique_ptr<Texture> texture(Texture::newInstance());
    texture->setFormat(TextureFormat::RED);
    texture->setDataType(TextureDataType::FLOAT);
    texture->setTargetType(TextureTargetType::TEXTURE_2D);
    if (!texture->create(AudioSdl::fftDataLength, 1, nullptr)) {
        return;
    }
    audio.fftTexture = std::move(texture);
    LOG_DEBUG("FFT texture created");
}

void fftTextureUpdate() {
    AudioSdl& audio = audioSdl();
    // Once per frame, so that changes to mute, looping and the spectrum settings reach the
    // audio thread even when nothing else talks to the audio.
    audio.publishSettings();
    if (audio.fftTexture) {
        std::array<float, AudioSdl::fftDataLength> values = audio.getFftData();
        audio.fftTexture->update(values.data());
    }
    audio.shadertoyMusic.updateTexture();
}

Texture* getFftTexture() {
    return audioSdl().fftTexture.get();
}

Texture* getShadertoyMusicTexture() {
    return audioSdl().shadertoyMusic.getTexture();
}

void fftTextureFree() {
    audioSdl().fftTexture.reset();
    audioSdl().shadertoyMusic.freeTexture();
}
