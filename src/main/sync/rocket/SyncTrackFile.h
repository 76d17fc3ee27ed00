#pragma once
// The GNU Rocket track file: a 32-bit key count, then per key a 32-bit row, a 32-bit float and
// one byte of interpolation, little-endian, so exactly 4 + 9 x count bytes. Files are read
// whole after their size is checked against the count they claim (never allocating by an
// untrusted count) and written whole to a temporary file that is then renamed over the track,
// so a crash mid-save leaves either the old or the new track, never a truncated one.

#include "sync/rocket/SyncTrack.h"

#include <string>
#include <vector>

class SyncTrackFile {
public:
    enum class Result { OK, MISSING, BROKEN };

    static constexpr size_t HEADER_SIZE = 4;
    static constexpr size_t KEY_SIZE = 9;
    // Far beyond any hand-keyed track; a larger file is taken as broken, not read into memory.
    static constexpr int32_t MAX_KEYS = 1 << 22;

    // Fills `keys` (sorted by row) on OK; on BROKEN, `error` says what is wrong with the file.
    static Result read(const std::string& path, std::vector<SyncKey>& keys, std::string& error);
    // The bytes of a track file holding `keys` in the order given.
    static std::string encode(const std::vector<SyncKey>& keys);
    // Parses the bytes of a whole track file; false with `error` set when they are not one.
    static bool decode(const std::string& bytes, std::vector<SyncKey>& keys, std::string& error);
    // False with `error` set when the file could not be written; the old file is then untouched.
    static bool write(const std::string& path, const std::vector<SyncKey>& keys, std::string& error);
    // The same for bytes already encoded (a file's own bytes, written back as they were read).
    static bool writeBytes(const std::string& path, const std::string& bytes, std::string& error);
};
