#pragma once
// The song as the timeline draws it: for every column of pixels the lowest and highest value of
// the sound under it (channels mixed), so the loud parts and the beats show at any zoom. Built
// once per song from blocks of a few milliseconds; a column spans whole blocks.

#include <cstdint>
#include <vector>

class AudioFile;

struct EnvelopeColumn {
    float low = 0.0f;
    float high = 0.0f;
};

class WaveformEnvelope {
public:
    static constexpr int FRAMES_PER_BLOCK = 256;

    // Summarises the song again when it is another one than last time (or was reloaded).
    void update(AudioFile* song);
    bool isEmpty() const { return blocks.empty(); }
    // `count` columns over [startSeconds, endSeconds), each within -1...1.
    std::vector<EnvelopeColumn> columns(double startSeconds, double endSeconds, int count) const;

private:
    std::vector<EnvelopeColumn> blocks;
    double blocksPerSecond = 0.0;
    // What the blocks were made from: the song, its PCM and a fingerprint of the sound.
    AudioFile* song = nullptr;
    const unsigned char* pcm = nullptr;
    int32_t size = 0;
    uint64_t fingerprint = 0;
};
