#pragma once
// Ogg Vorbis music: the compressed file is read whole into memory and decoded completely with
// libvorbisfile, so playback never waits for the decoder. Chained streams must keep one
// channel count and one rate.

#include "audio/AudioFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

class AudioFileOgg : public AudioFile {
public:
    explicit AudioFileOgg(std::string filename);
    ~AudioFileOgg() override;

    bool isSupported() override;
    // Reads and decodes the file. Reloading the song that is playing resumes it at the same time.
    bool load() override;
    // Decodes the file's bytes as loaded into memory.
    bool decode();
    // Decodes a whole Ogg Vorbis file held in `bytes`, which need only live during the call.
    // On failure the PCM of an earlier successful decode is kept.
    bool decodeMemory(const unsigned char* bytes, size_t size);

    // libvorbisfile's reader over a file in memory; `source` is a MemorySource.
    struct MemorySource {
        const unsigned char* data = nullptr;
        size_t length = 0;
        size_t cursor = 0;
    };
    static size_t read_func(void* destination, size_t size, size_t count, void* source);
    static int seek_func(void* source, int64_t offset, int origin);
    static long tell_func(void* source);

    // Whether the Ogg pages end cleanly: the last page closes its stream and no partial page
    // follows. A file cut short fails this while still decoding up to the cut.
    static bool isCompleteOggStream(const unsigned char* bytes, size_t size);
};
