/*
 * Boils a song's PCM down to one lowest and highest mixed value per block of frames, then answers
 * drawing queries from those blocks alone. update() must run first and again whenever the song may
 * have changed; it rebuilds only when pointer, buffer, size or fingerprint differ. columns() turns
 * seconds into block positions and merges the blocks each column touches.
 */
#include "editor/WaveformEnvelope.h"

#include "audio/AudioFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A fingerprint of the PCM from bytes spread over all of it: a reloaded song whose sound
// changed differs here even when its buffer lands at the same address with the same size.
uint64_t fingerprintOf(const unsigned char* pcm, int32_t size) {
    uint64_t hash = 1469598103934665603ull;
    // Caps the cost on long songs: 1,000,000 bytes give a step of 244, so about 4,100 bytes are
    // read.
    const int32_t step = size > 4096 ? size / 4096 : 1;
    for (int32_t i = 0; i < size; i += step) {
        hash = (hash ^ pcm[i]) * 1099511628211ull;
    }
    return hash;
}

// One signed little-endian sample of `bytes` bytes, as -1...1.
float sampleAt(const unsigned char* at, int bytes) {
    if (bytes == 2) {
        int16_t value = 0;
        std::memcpy(&value, at, 2);
        return static_cast<float>(value) / 32768.0f;
    }
    // 8-bit samples are unsigned with silence at 128: 0 becomes -1 and 255 about 0.992.
    if (bytes == 1) {
        return (static_cast<float>(at[0]) - 128.0f) / 128.0f;
    }
    int32_t value = 0;
    std::memcpy(&value, at, 4);
    return static_cast<float>(static_cast<double>(value) / 2147483648.0);
}

}  // namespace

void WaveformEnvelope::update(AudioFile* next) {
    if (next == nullptr || next->getPcmData() == nullptr || next->getPcmDataDecodedSize() <= 0 || next->getChannels() == 0 ||
        !(next->getSampleRate() > 0.0)) {
        // Forgetting the song makes the next usable one rebuild, even if it is the same object.
        blocks.clear();
        song = nullptr;
        return;
    }
    uint64_t print = fingerprintOf(next->getPcmData(), next->getPcmDataDecodedSize());
    if (next == song && next->getPcmData() == pcm && next->getPcmDataDecodedSize() == size && print == fingerprint) {
        return;
    }
    song = next;
    pcm = next->getPcmData();
    size = next->getPcmDataDecodedSize();
    fingerprint = print;

    int bytes = next->getPcmBitSize() / 8;
    // The song is already remembered here, so an unsupported sample size leaves the envelope empty
    // without another attempt each call.
    if (bytes != 1 && bytes != 2 && bytes != 4) {
        blocks.clear();
        return;
    }
    const int channels = static_cast<int>(next->getChannels());
    const int64_t frameBytes = static_cast<int64_t>(bytes) * channels;
    const int64_t frames = size / frameBytes;
    blocksPerSecond = next->getSampleRate() / FRAMES_PER_BLOCK;
    // Rounds up so a partial last block counts: 1000 frames make 4 blocks, the last holding 232.
    // Blocks start at 0/0, so each range includes zero.
    blocks.assign(static_cast<size_t>((frames + FRAMES_PER_BLOCK - 1) / FRAMES_PER_BLOCK), EnvelopeColumn{});
    for (int64_t frame = 0; frame < frames; frame++) {
        const unsigned char* at = pcm + frame * frameBytes;
        float mixed = 0.0f;
        for (int channel = 0; channel < channels; channel++) {
            mixed += sampleAt(at + channel * bytes, bytes);
        }
        mixed /= static_cast<float>(channels);
        EnvelopeColumn& block = blocks[static_cast<size_t>(frame / FRAMES_PER_BLOCK)];
        block.low = std::min(block.low, mixed);
        block.high = std::max(block.high, mixed);
    }
}

std::vector<EnvelopeColumn> WaveformEnvelope::columns(double startSeconds, double endSeconds, int count) const {
    std::vector<EnvelopeColumn> result(static_cast<size_t>(std::max(count, 0)));
    if (blocks.empty() || count <= 0 || !(endSeconds > startSeconds)) {
        return result;
    }
    const double blocksPerColumn = (endSeconds - startSeconds) * blocksPerSecond / count;
    const double total = static_cast<double>(blocks.size());
    for (int column = 0; column < count; column++) {
        double first = startSeconds * blocksPerSecond + column * blocksPerColumn;
        double last = first + blocksPerColumn;
        // Columns wholly before or after the song stay flat at zero; a negative start is clamped
        // below.
        if (last <= 0.0 || first >= total) {
            continue;
        }
        size_t from = static_cast<size_t>(std::max(0.0, std::floor(first)));
        // At least one block per column, however far zoomed in: 2.3 to 2.6 reads block 2, while
        // 2.9 to 3.1 reads blocks 2 and 3.
        size_t to = std::min(blocks.size(), static_cast<size_t>(std::max(std::ceil(last), std::floor(first) + 1.0)));
        EnvelopeColumn& out = result[static_cast<size_t>(column)];
        for (size_t block = from; block < to; block++) {
            out.low = std::min(out.low, blocks[block].low);
            out.high = std::max(out.high, blocks[block].high);
        }
    }
    return result;
}
