/*
 * Turns a compressed Ogg Vorbis file held in memory into one block of interleaved PCM. load()
 * reads the file, stops the audio if this song is playing, decodes, then restarts it at the saved
 * time. decodeMemory() hands libvorbisfile three callbacks over a MemorySource cursor, checks
 * format and length, and reads into a local buffer that grows on demand. The inherited PCM fields
 * are replaced together at the very end, so a failed decode leaves the earlier song in place. A
 * separate pass over the Ogg pages only decides whether to warn about a cut file.
 */
#include "audio/AudioFileOgg.h"

#include "Logger.h"
#include "audio/Audio.h"
#include "Settings.h"
#include "base/SystemTime.h"

#include <ogg/ogg.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

// How much a decoder read may produce at once.
constexpr int READ_SIZE = 4096;
// The first PCM buffer holds at most this many times the compressed size (Vorbis rarely
// compresses better); it grows while decoding up to the length the header gives.
constexpr int64_t INITIAL_EXPANSION = 32;
// With the factor of 32, this 1 MiB floor applies to compressed files smaller than 32 KiB.
constexpr int64_t MIN_INITIAL_CAPACITY = 1 << 20;
// The sample rates a song may have.
constexpr long MIN_SAMPLE_RATE = 1000;
constexpr long MAX_SAMPLE_RATE = 384000;

const char* openErrorText(int code) {
    switch (code) {
    case OV_EVERSION:
        return "vorbis version mismatch";
    case OV_EBADHEADER:
        return "corrupt or invalid stream header";
    case OV_ENOTVORBIS:
        return "file is not recognized as ogg vorbis file";
    case OV_EFAULT:
        return "internal logic fault";
    case OV_EREAD:
        return "read error";
    default:
        return "unknown error";
    }
}

// Returns null instead of throwing when memory runs out, so each caller must test the result. The
// bytes are left uninitialised.
std::unique_ptr<unsigned char[]> allocatePcm(int64_t size) {
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[static_cast<size_t>(size)]);
}

// Closes the stream on every way out of decodeMemory.
struct VorbisFileCloser {
    OggVorbis_File* file;
    // Frees the decoder's state only: the close callback is null, so the bytes being decoded stay
    // with the caller.
    ~VorbisFileCloser() { ov_clear(file); }
};

}  // namespace

AudioFileOgg::AudioFileOgg(std::string filename) : AudioFile(std::move(filename)) {}

AudioFileOgg::~AudioFileOgg() {
    freePcmData();
}

bool AudioFileOgg::isSupported() {
    return getFileExtensionLowerCase() == "ogg";
}

// Follows fread, but returns bytes rather than items. The two agree because libvorbisfile reads
// with an item size of 1.
size_t AudioFileOgg::read_func(void* destination, size_t size, size_t count, void* source) {
    auto* memory = static_cast<MemorySource*>(source);
    size_t left = memory->length - memory->cursor;
    // Dividing avoids overflow in size * count. With 10 bytes left, 3 items of 4 bytes give 4 > 10
    // / 3, so n is 10; 3 items of 3 bytes give n = 9.
    size_t n = (count != 0 && size > left / count) ? left : size * count;
    n = std::min(n, left);
    // Also keeps an empty source, whose data may be null, away from memcpy.
    if (n == 0) {
        return 0;
    }
    std::memcpy(destination, memory->data + memory->cursor, n);
    memory->cursor += n;
    return n;
}

// Keeps the cursor within 0..length, which read_func relies on when it subtracts it from the
// length. A refused seek returns -1 and leaves the cursor where it was.
int AudioFileOgg::seek_func(void* source, int64_t offset, int origin) {
    auto* memory = static_cast<MemorySource*>(source);
    int64_t base;
    switch (origin) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = static_cast<int64_t>(memory->cursor);
        break;
    case SEEK_END:
        base = static_cast<int64_t>(memory->length);
        break;
    default:
        return -1;
    }
    // The end itself is a valid target, since libvorbisfile seeks there and calls tell_func to
    // learn the size. With length 100 and cursor 40, SEEK_CUR accepts offsets from -40 to 60.
    const int64_t length = static_cast<int64_t>(memory->length);
    // Checked before adding so that an extreme offset cannot overflow.
    if (offset < -base || offset > length - base) {
        return -1;
    }
    memory->cursor = static_cast<size_t>(base + offset);
    return 0;
}

long AudioFileOgg::tell_func(void* source) {
    return static_cast<long>(static_cast<MemorySource*>(source)->cursor);
}

bool AudioFileOgg::isCompleteOggStream(const unsigned char* bytes, size_t size) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_page page;
    bool anyPage = false;
    bool lastPageEndsStream = false;
    size_t offset = 0;
    for (;;) {
        // Positive is the size of a complete page, negative is the number of bytes skipped while
        // searching for one, and 0 asks for more data. New bytes are therefore fed in only after
        // 0.
        long result = ogg_sync_pageseek(&sync, &page);
        if (result > 0) {
            anyPage = true;
            // Overwritten by each page, so the final page decides. In a chained file the earlier
            // streams also carry end marks, which say nothing about the end of the file.
            lastPageEndsStream = ogg_page_eos(&page) != 0;
            continue;
        }
        if (result < 0) {
            continue;
        }
        if (offset >= size) {
            break;
        }
        size_t chunk = std::min<size_t>(65536, size - offset);
        char* buffer = ogg_sync_buffer(&sync, static_cast<long>(chunk));
        if (buffer == nullptr) {
            break;
        }
        std::memcpy(buffer, bytes + offset, chunk);
        ogg_sync_wrote(&sync, static_cast<long>(chunk));
        offset += chunk;
    }
    // A page that began but never completed is what a cut in the middle of a page leaves.
    bool partialPage = sync.fill > sync.returned;
    // The fill and returned counters must be read before this call, which resets them.
    ogg_sync_clear(&sync);
    return anyPage && lastPageEndsStream && !partialPage;
}

bool AudioFileOgg::load() {
    setLoadedModifiedTime(lastModified());
    // Fails before the audio is touched, so an unreadable file does not stop the device.
    if (!loadSupportedFile()) {
        setFailure("could not read the file");
        return false;
    }
    const char* path = getFilePath().c_str();

    Audio& audio = Audio::getInstance();
    const bool playing = audio.getAudioFile() == this;
    double time = 0.0;
    if (playing) {
        // The time must be read before stop(), which resets the clock. stop() must come before
        // decode(), because the audio callback reads through a raw pointer into the buffer that a
        // successful decode frees.
        time = audio.getTimeInSeconds();
        audio.stop();
    }
    const bool decoded = decode();
    // A failed decode keeps the previous PCM, so the song that was playing goes on.
    if (playing && getPcmData() != nullptr && audio.load(path)) {
        // play() sets the clock to 0, so the saved time is applied after it. If the new version is
        // shorter and the song loops, setPosition() wraps the time into it.
        audio.play();
        audio.setPosition(time);
    }
    if (!decoded) {
        setFailure("not a playable Ogg Vorbis song (broken or cut short); the last good one plays on");
        return false;
    }
    setError(false);
    LOG_INFO("Loaded audio. file:'%s', length:%.2f, channels:%d, sampleRate:%.0f", path, totalTime, channels, sampleRate);
    return true;
}

bool AudioFileOgg::decode() {
    return decodeMemory(getData(), static_cast<size_t>(getDataLength()));
}

bool AudioFileOgg::decodeMemory(const unsigned char* bytes, size_t size) {
    const uint64_t startTime = SystemTime::getTimeInMillis();
    const char* path = getFilePath().c_str();

    MemorySource source;
    source.data = bytes;
    // A null pointer becomes an empty source, which fails at opening.
    source.length = bytes != nullptr ? size : 0;
    OggVorbis_File vorbisFile;
    ov_callbacks callbacks{read_func, seek_func, nullptr, tell_func};
    int openResult = ov_open_callbacks(&source, &vorbisFile, nullptr, 0, callbacks);
    if (openResult < 0) {
        LOG_ERROR("Error opening ogg vorbis file, %s. file:'%s'", openErrorText(openResult), path);
        return false;
    }
    // Created only after a successful open: when opening fails, libvorbisfile has already cleaned
    // up its own state.
    VorbisFileCloser closer{&vorbisFile};

    vorbis_info* info = ov_info(&vorbisFile, -1);
    if (info == nullptr) {
        LOG_ERROR("Could not read ogg vorbis file info header. file:'%s'", path);
        return false;
    }
    if (info->channels <= 0 || info->rate <= 0) {
        LOG_ERROR("Invalid ogg vorbis format, channels:%d, rate:%ld. file:'%s'", info->channels, info->rate, path);
        return false;
    }
    // Outside this range a header is broken or hostile: 1 Hz would make a short file a song of
    // days, and rates past what an int holds would overflow the audio device's settings.
    if (info->rate < MIN_SAMPLE_RATE || info->rate > MAX_SAMPLE_RATE) {
        LOG_ERROR("Ogg vorbis sample rate %ld Hz is outside %ld..%ld Hz. file:'%s'", info->rate, MIN_SAMPLE_RATE,
                  MAX_SAMPLE_RATE, path);
        return false;
    }
    // The first stream sets the format. Every later stream of a chained file is compared with
    // these two values in the decode loop.
    const int streamChannels = info->channels;
    const long streamRate = info->rate;

    if (pcmBitSize != 8 && pcmBitSize != 16) {
        LOG_WARNING("Defined bitsize(%d) not supported in ogg decoding, defaulting to 8", pcmBitSize);
        pcmBitSize = 8;
    }
    const int wordSize = pcmBitSize / 8;
    // Bytes for one sample of every channel: 16-bit stereo gives 2 * 2 = 4.
    const int64_t frameSize = static_cast<int64_t>(wordSize) * streamChannels;

    // The header's length decides the buffer, so it is checked before anything is allocated:
    // a broken or hostile file must not ask for a negative or enormous buffer.
    const int64_t frames = ov_pcm_total(&vorbisFile, -1);
    // Asking with -1 sums all chained streams; the result is negative when the length cannot be
    // determined.
    if (frames <= 0) {
        LOG_ERROR("Ogg vorbis file has no valid length (%lld samples), it is broken or truncated. file:'%s'", static_cast<long long>(frames), path);
        return false;
    }
    // The PCM sizes are stored as int32_t, so that range caps whatever the setting allows. For 100
    // MB of 16-bit stereo the limit is 104857600 / 4 = 26214400 frames, about 594 seconds at 44100
    // Hz.
    const int64_t maxBytes = std::min<int64_t>(std::numeric_limits<int32_t>::max(), int64_t{Settings::limits.maxSongMegabytes} << 20);
    // Dividing the limit, rather than multiplying the untrusted frame count, cannot overflow. Past
    // this check, frames * frameSize fits in maxBytes.
    if (frames > maxBytes / frameSize) {
        LOG_ERROR("Ogg vorbis header gives a length of %lld samples (%.0f seconds), more than the %lld MB of decoded sound a song may "
                  "have (limits.maxSongMegabytes). file:'%s'",
                  static_cast<long long>(frames), static_cast<double>(frames) / static_cast<double>(streamRate),
                  static_cast<long long>(maxBytes >> 20), path);
        return false;
    }
    const int64_t claimedBytes = frames * frameSize;

    // The buffer grows with what actually decodes, so a header that claims more than the file
    // holds costs no memory.
    int64_t capacity = std::min(claimedBytes, std::max(MIN_INITIAL_CAPACITY, static_cast<int64_t>(source.length) * INITIAL_EXPANSION));
    // ov_read delivers whole frames, so a tail smaller than a frame could never be filled and the
    // growth test below would never match. With 12-byte frames, 1048576 becomes 1048572.
    capacity -= capacity % frameSize;
    std::unique_ptr<unsigned char[]> buffer = allocatePcm(capacity);
    if (!buffer) {
        LOG_FATAL("Could not allocate memory for audio. file:'%s'", path);
        return false;
    }

    int64_t decoded = 0;
    // No stream has this number, so the first read counts as a change and the first stream is
    // checked too.
    int currentStream = -1;
    while (decoded < claimedBytes) {
        // Doubles up to the claimed size: 1 MiB with 3 MiB claimed grows to 2, then 3. Both
        // candidates are multiples of frameSize, so the buffer still ends on a frame.
        if (decoded == capacity) {
            int64_t grown = std::min(claimedBytes, capacity * 2);
            std::unique_ptr<unsigned char[]> larger = allocatePcm(grown);
            if (!larger) {
                LOG_FATAL("Could not allocate memory for audio. file:'%s'", path);
                return false;
            }
            std::memcpy(larger.get(), buffer.get(), static_cast<size_t>(decoded));
            buffer = std::move(larger);
            capacity = grown;
        }
        int stream = currentStream;
        int want = static_cast<int>(std::min<int64_t>(READ_SIZE, capacity - decoded));
        long result = ov_read(&vorbisFile, reinterpret_cast<char*>(buffer.get() + decoded), want, pcmBigEndian ? 1 : 0, wordSize,
                              pcmSigned ? 1 : 0, &stream);
        // The end of the data is not an error: what was decoded so far is kept. Negative results,
        // even a hole that libvorbisfile could read past, reject the whole song.
        if (result == 0) {
            break;
        }
        if (result < 0) {
            if (result == OV_EBADLINK) {
                LOG_ERROR("Could not decode ogg, corrupt or invalid stream section. errorCode: %ld, file:'%s'", result, path);
            } else if (result == OV_HOLE) {
                LOG_ERROR("Could not decode ogg, interruption in data. errorCode: %ld, file:'%s'", result, path);
            } else {
                LOG_ERROR("Could not decode ogg. errorCode: %ld, file:'%s'", result, path);
            }
            return false;
        }
        decoded += result;
        // The new stream's first samples are already in the buffer here, but a mismatch discards
        // that buffer with the return.
        if (stream != currentStream) {
            currentStream = stream;
            vorbis_info* linkInfo = ov_info(&vorbisFile, stream);
            if (linkInfo == nullptr) {
                LOG_ERROR("Could not read ogg vorbis file info header. file:'%s'", path);
                return false;
            }
            if (linkInfo->channels != streamChannels) {
                LOG_ERROR("Amount of channels (%d -> %d) has changed in the ogg. This is not supported, please re-encode the audio! rawPosition:%ld/%ld, file:'%s'",
                          streamChannels, linkInfo->channels, static_cast<long>(decoded), static_cast<long>(claimedBytes), path);
                return false;
            }
            if (linkInfo->rate != streamRate) {
                LOG_ERROR("Frequency (%ld -> %ld) has changed in the ogg. This is not supported, please re-encode the audio! rawPosition:%ld/%ld, file:'%s'",
                          streamRate, linkInfo->rate, static_cast<long>(decoded), static_cast<long>(claimedBytes), path);
                return false;
            }
        }
    }
    // A partial frame would shift the channels of everything after it when the song loops.
    decoded -= decoded % frameSize;
    if (decoded == 0) {
        LOG_ERROR("No audio could be decoded from the ogg vorbis file. file:'%s'", path);
        return false;
    }

    const double decodedSeconds = static_cast<double>(decoded / frameSize) / static_cast<double>(streamRate);
    // libvorbisfile takes the length from the last page it finds, so a cut file can still reach
    // claimedBytes. The page check in the other branch catches that case.
    if (decoded < claimedBytes) {
        // The song ends where the data ends; the player must not wait for bytes that never come.
        LOG_WARNING("Ogg vorbis stream ended early: decoded %.2f of %.2f seconds, playing what was decoded. file:'%s'", decodedSeconds,
                    static_cast<double>(frames) / static_cast<double>(streamRate), path);
    } else if (!isCompleteOggStream(source.data, source.length)) {
        LOG_WARNING("Ogg vorbis file is truncated, playing the %.2f seconds decoded. file:'%s'", decodedSeconds, path);
    }
    if (decoded < capacity) {
        std::unique_ptr<unsigned char[]> exact = allocatePcm(decoded);
        // Trimming is optional: if this allocation fails, the larger buffer stays, and the sizes
        // below still count only decoded bytes.
        if (exact) {
            std::memcpy(exact.get(), buffer.get(), static_cast<size_t>(decoded));
            buffer = std::move(exact);
        }
    }

    // Frees the previous PCM, so nothing may still be reading it. From here on nothing can fail,
    // which keeps the buffer, sizes, channels, rate and time in step.
    pcmData = std::move(buffer);
    pcmDataSize = static_cast<int32_t>(decoded);
    decodedSize = static_cast<int32_t>(decoded);
    channels = static_cast<unsigned>(streamChannels);
    sampleRate = static_cast<double>(streamRate);
    totalTime = decodedSeconds;
    LOG_DEBUG("Music decoded in %u ms. file:'%s'", static_cast<unsigned>(SystemTime::getTimeInMillis() - startTime), path);
    return true;
}
