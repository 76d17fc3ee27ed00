#pragma once
// Music as a file resource: the whole song decoded into interleaved PCM in memory, with the
// description of that PCM (channels, rate, sample format) and a histogram for the editor's
// timeline. Decoded music is always signed 16-bit little-endian. AudioFileOgg decodes it;
// the AudioFile cache owns every instance.

#include "io/File.h"

#include <cstdint>
#include <memory>
#include <string>

class AudioFile : public File {
public:
    // The cache's factory: an AudioFileOgg, or null when the file type is not supported.
    static AudioFile* newInstance(std::string filename);

    explicit AudioFile(std::string filename);
    ~AudioFile() override;

    virtual unsigned getChannels() const { return channels; }
    virtual double getSampleRate() const { return sampleRate; }
    virtual double getTotalTime() const { return totalTime; }
    virtual bool isPcmBigEndian() const { return pcmBigEndian; }
    virtual bool isPcmSigned() const { return pcmSigned; }
    virtual uint8_t getPcmBitSize() const { return pcmBitSize; }
    // Fills `count` values with pairs (mean positive level, mean negative level), each pair
    // covering an equal share of the song, all channels mixed; reports their extremes.
    virtual void calculateHistogram(float* values, unsigned long long count, float& min, float& max);
    virtual const unsigned char* getPcmData() const { return pcmData.get(); }
    virtual int32_t getPcmDataSize() const { return pcmDataSize; }
    virtual int32_t getPcmDataDecodedSize() const { return decodedSize; }

protected:
    // Drops the PCM (both sizes become 0).
    void freePcmData();

    std::unique_ptr<unsigned char[]> pcmData;
    int32_t pcmDataSize = 0;
    int32_t decodedSize = 0;
    unsigned channels = 2;
    double sampleRate = 44100.0;
    double totalTime = 0.0;
    bool pcmBigEndian = false;
    bool pcmSigned = true;
    uint8_t pcmBitSize = 16;
};
