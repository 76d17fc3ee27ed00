// The audio clock against the samples the device actually consumed, over a long run.
//
// SDL's disk driver plays at its own real-time pace and writes every buffer it consumes to a
// file, so the file's size is the consumed audio. The song is a sine, so the silence the
// device writes before playback starts is told apart from music by content.
//
// Usage: audio_clock_bench [seconds]   (default 60)

#include "Settings.h"
#include "audio/AudioFile.h"
#include "audio/AudioSdl.h"
#include "io/ProcessRunner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Sample {
    double wall;      // seconds since play()
    double clock;     // the audio clock
    double position;  // the sample position alone, in seconds
    uint64_t fileSize;
};

uint64_t fileSize(const std::string& path) {
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<uint64_t>(size);
}

// Least-squares slope of y over x.
double slope(const std::vector<double>& x, const std::vector<double>& y) {
    double n = static_cast<double>(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); i++) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 60.0;
    Settings::logger.logLevel = 4;

    char pattern[] = "/tmp/audio-clock-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = pattern;
    const std::string song = dir + "/song.ogg";
    const std::string output = dir + "/out.raw";
    if (ProcessRunner::run({"sox", "-n", "-r", "44100", "-c", "2", song, "synth", std::to_string(seconds + 3.0), "sine", "440", "gain", "-6"}) != 0) {
        std::fprintf(stderr, "sox could not make the song\n");
        return 1;
    }
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    unsetenv("SDL_DISKAUDIODELAY");

    AudioSdl& audio = static_cast<AudioSdl&>(Audio::getInstance());
    if (!audio.init() || !audio.load(song.c_str())) {
        std::fprintf(stderr, "could not open the song on the disk audio device\n");
        return 1;
    }
    const SDL_AudioSpec obtained = audio.getObtainedSpec();
    const double bytesPerSecond = obtained.freq * obtained.channels * 2.0;
    const double bufferSeconds = obtained.samples / static_cast<double>(obtained.freq);

    std::vector<Sample> samples;
    samples.reserve(static_cast<size_t>(seconds * 1100));
    audio.play();
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (wall >= seconds) {
            break;
        }
        double clock = audio.getTimeInSeconds();
        double position = audio.getSamplePosition() / static_cast<double>(obtained.freq) / obtained.channels;
        samples.push_back(Sample{wall, clock, position, fileSize(output)});
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    audio.stop();
    audio.exit();

    // The silent buffers the device wrote before the first callback.
    std::ifstream in(output, std::ios::binary);
    std::vector<char> buffer(obtained.size);
    uint64_t silentBuffers = 0;
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()))) {
        if (std::any_of(buffer.begin(), buffer.end(), [](char c) { return c != 0; })) {
            break;
        }
        silentBuffers++;
    }
    std::filesystem::remove_all(dir);

    std::vector<double> wall, deviation, positionDeviation, clock;
    double minDeviation = 1e9, maxDeviation = -1e9, sum = 0, maxAbsolute = 0, maxPositionAbsolute = 0;
    double largestBackStep = 0, largestForwardJump = 0;
    size_t backSteps = 0;
    for (size_t i = 0; i < samples.size(); i++) {
        const Sample& s = samples[i];
        double consumedBuffers = std::floor(static_cast<double>(s.fileSize) / obtained.size) - static_cast<double>(silentBuffers);
        if (consumedBuffers < 1) {
            continue;  // playback has not reached the device yet
        }
        double consumed = consumedBuffers * obtained.size / bytesPerSecond;
        double d = s.clock - consumed;
        wall.push_back(s.wall);
        clock.push_back(s.clock);
        deviation.push_back(d);
        positionDeviation.push_back(s.position - consumed);
        minDeviation = std::min(minDeviation, d);
        maxDeviation = std::max(maxDeviation, d);
        maxAbsolute = std::max(maxAbsolute, std::fabs(d));
        maxPositionAbsolute = std::max(maxPositionAbsolute, std::fabs(s.position - consumed));
        sum += d;
        // The first callback hands a whole buffer at once; steadiness is judged after it.
        if (i > 0 && consumedBuffers >= 2) {
            double step = s.clock - samples[i - 1].clock;
            // Below a nanosecond is rounding between the two terms, not a step.
            if (step < -1e-9) {
                backSteps++;
                largestBackStep = std::max(largestBackStep, -step);
            }
            largestForwardJump = std::max(largestForwardJump, step - (s.wall - samples[i - 1].wall));
        }
    }
    if (deviation.size() < 2) {
        std::fprintf(stderr, "no playback was measured\n");
        return 1;
    }

    std::printf("Audio clock against consumed samples: %.1f s run, SDL disk driver at its own pace\n", seconds);
    std::printf("  device: %d Hz, %d channels, %u-frame buffers (%.2f ms)\n", obtained.freq, obtained.channels, static_cast<unsigned>(obtained.samples),
                bufferSeconds * 1000.0);
    std::printf("  readings: %zu (one per ms)\n", deviation.size());
    std::printf("  clock - consumed: min %.2f ms, max %.2f ms, mean %.2f ms\n", minDeviation * 1000.0, maxDeviation * 1000.0,
                sum / static_cast<double>(deviation.size()) * 1000.0);
    std::printf("  max deviation |clock - consumed|: %.2f ms (%.2f buffers)\n", maxAbsolute * 1000.0, maxAbsolute / bufferSeconds);
    std::printf("  max deviation without the wall-clock term: %.2f ms\n", maxPositionAbsolute * 1000.0);
    std::printf("  drift of clock - consumed: %.3f ms per minute\n", slope(wall, deviation) * 60000.0);
    std::printf("  clock pace against the wall clock: %.5f (device consumes %.3f%% %s than real time)\n", slope(wall, clock),
                std::fabs(slope(wall, clock) - 1.0) * 100.0, slope(wall, clock) >= 1.0 ? "faster" : "slower");
    std::printf("  after the first buffer: clock steps backwards %zu times (largest %.3f ms), largest jump ahead of the wall clock %.2f ms\n", backSteps,
                largestBackStep * 1000.0, largestForwardJump * 1000.0);
    return 0;
}
