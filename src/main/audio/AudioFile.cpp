/*
 * Opens a song through the Ogg decoder and condenses its decoded PCM into an amplitude histogram.
 * The histogram reads the buffer and sizes that freePcmData clears, so decoding has to come first.
 * Without decoded data the output is all zeros.
 */
#include "audio/AudioFile.h"

#include "Logger.h"
#include "audio/AudioFileOgg.h"

#include <algorithm>
#include <new>

// The caller owns the returned object; null means the allocation failed or the file is
// unsupported.
AudioFile* AudioFile::newInstance(std::string filename) {
    AudioFile* file = new (std::nothrow) AudioFileOgg(filename);
    if (file == nullptr) {
        LOG_FATAL("Could not allocate memory for audio file:'%s'", filename.c_str());
        return nullptr;
    }
    if (!file->isSupported()) {
        delete file;
        return nullptr;
    }
    return file;
}

AudioFile::AudioFile(std::string filename) : File(std::move(filename)) {}

AudioFile::~AudioFile() = default;

void AudioFile::freePcmData() {
    // The sizes are cleared with the buffer, so calculateHistogram refuses freed data.
    pcmData.reset();
    pcmDataSize = 0;
    decodedSize = 0;
}

void AudioFile::calculateHistogram(float* values, unsigned long long count, float& min, float& max) {
    // This return leaves min and max unwritten; later ones leave them at 0.
    if (values == nullptr || count == 0) {
        LOG_ERROR("Invalid histogram input parameters");
        return;
    }
    min = 0.0f;
    max = 0.0f;
    std::fill(values, values + count, 0.0f);

    const int64_t bytesPerValue = pcmBitSize / 8;
    if (!pcmData || decodedSize <= 0 || channels == 0 || bytesPerValue == 0) {
        LOG_WARNING("File not decoded, can't calculate histogram");
        return;
    }
    const int64_t valueCount = decodedSize / bytesPerValue;
    // Compared unsigned: a count above 2^31 must not wrap to a negative number and slip through.
    if (count >= static_cast<unsigned long long>(valueCount)) {
        LOG_ERROR("Too many histogram values requested. histogramDataSize:%ld, pcmDataValueSize:%ld",
                  static_cast<long>(count), static_cast<long>(valueCount));
        return;
    }

    const double fullScale = static_cast<double>(1u << (pcmBitSize - 1));
    // Bytes per output pair: 48000 decoded bytes and a count of 100 give 960. Doubling after the
    // division keeps it even, so a chunk never starts inside a 16-bit value.
    const int64_t chunkSize = (decodedSize / static_cast<int64_t>(count)) * 2;
    const unsigned char* pcm = pcmData.get();
    // Pairs only: with an odd count the last value has no partner and stays 0.
    for (unsigned long long i = 0; i + 1 < count; i += 2) {
        const int64_t start = static_cast<int64_t>(i / 2) * chunkSize;
        if (start >= decodedSize) {
            break;
        }
        const int64_t end = std::min<int64_t>(start + chunkSize, decodedSize);
        double positive = 0.0;
        double negative = 0.0;
        int64_t summed = 0;
        for (int64_t offset = start; offset + bytesPerValue <= end; offset += bytesPerValue) {
            double value;
            if (bytesPerValue == 1) {
                value = pcm[offset];
            } else if (bytesPerValue == 2) {
                // Low byte first; the cast to int16_t restores the sign, so bytes 00 80 become
                // -32768, scaled to -1.0.
                value = static_cast<int16_t>(static_cast<uint16_t>(pcm[offset] | (pcm[offset + 1] << 8)));
            } else {
                LOG_WARNING("Bitsize %d not supported", pcmBitSize);
                break;
            }
            value = std::clamp(value / fullScale, -1.0, 1.0);
            if (value > 0.0) {
                positive += value;
            } else {
                negative += value;
            }
            summed++;
        }
        if (summed == 0) {
            continue;
        }
        // Both sums are divided by all values in the chunk, whatever their sign: 0.5, 0.5, -1.0
        // and 0.0 give 0.25 and -0.25.
        values[i] = static_cast<float>(positive / static_cast<double>(summed));
        values[i + 1] = static_cast<float>(negative / static_cast<double>(summed));
        min = std::min(min, values[i + 1]);
        max = std::max(max, values[i]);
    }
}
