/*
 * Turns sync keys into the bytes of a track file and back, and moves those bytes to and from disk.
 * read checks the size before it allocates, then hands the content to decode, which fills the
 * caller's keys only once each key has passed its checks. write goes through encode to writeBytes,
 * which fills a temporary file beside the target and renames it into place. No state is kept
 * between calls.
 */
#include "sync/rocket/SyncTrackFile.h"

#include "io/FileContents.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shifts out the lowest byte first, so the result does not depend on the machine's byte order: 258
// becomes 02 01 00 00.
void putU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; i++) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

// The caller makes sure that four bytes exist from offset on.
uint32_t getU32(const std::string& in, size_t offset) {
    uint32_t value = 0;
    for (int i = 0; i < 4; i++) {
        // Through unsigned char first: where char is signed, 0xff would otherwise widen to
        // 0xffffffff and set the higher bytes too.
        value |= static_cast<uint32_t>(static_cast<unsigned char>(in[offset + i])) << (8 * i);
    }
    return value;
}

// Reads errno as it stands, so failed reads and writes build their message before close or unlink
// can change it.
std::string systemError() {
    return std::strerror(errno);
}

}  // namespace

std::string SyncTrackFile::encode(const std::vector<SyncKey>& keys) {
    std::string out;
    out.reserve(HEADER_SIZE + KEY_SIZE * keys.size());
    putU32(out, static_cast<uint32_t>(keys.size()));
    for (const SyncKey& key : keys) {
        putU32(out, static_cast<uint32_t>(key.row));
        uint32_t bits = 0;
        // Copies the float's bit pattern; a cast would convert the number and lose its fraction.
        std::memcpy(&bits, &key.value, sizeof(bits));
        putU32(out, bits);
        out.push_back(static_cast<char>(key.interpolation));
    }
    return out;
}

bool SyncTrackFile::decode(const std::string& bytes, std::vector<SyncKey>& keys, std::string& error) {
    if (bytes.size() < HEADER_SIZE) {
        error = "file of " + std::to_string(bytes.size()) + " bytes is shorter than its key count";
        return false;
    }
    int32_t count = static_cast<int32_t>(getU32(bytes, 0));
    // A count with the top bit set, such as 0xffffffff, is negative here and refused.
    if (count < 0 || count > MAX_KEYS) {
        error = "key count " + std::to_string(count) + " is out of range";
        return false;
    }
    size_t expected = HEADER_SIZE + KEY_SIZE * static_cast<size_t>(count);
    // Both a cut-off file and trailing bytes are refused: 2 keys need 4 + 9 x 2 = 22 bytes. After
    // this check the offsets below stay inside bytes.
    if (bytes.size() != expected) {
        error = "file is " + std::to_string(bytes.size()) + " bytes long, but " + std::to_string(count) + " keys take " +
                std::to_string(expected);
        return false;
    }
    std::vector<SyncKey> parsed;
    parsed.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; i++) {
        size_t offset = HEADER_SIZE + KEY_SIZE * static_cast<size_t>(i);
        SyncKey key;
        key.row = static_cast<int32_t>(getU32(bytes, offset));
        uint32_t bits = getU32(bytes, offset + 4);
        std::memcpy(&key.value, &bits, sizeof(bits));
        uint8_t interpolation = static_cast<uint8_t>(bytes[offset + 8]);
        if (interpolation > SyncTrack::MAX_INTERPOLATION) {
            error = "key " + std::to_string(i) + " has interpolation " + std::to_string(interpolation) + " (0 to 3 allowed)";
            return false;
        }
        key.interpolation = static_cast<SyncInterpolation>(interpolation);
        parsed.push_back(key);
    }
    // Lookups search by row; files written by other tools are not trusted to be in order.
    SyncTrack sorter("");
    sorter.setKeys(std::move(parsed));
    keys = sorter.getKeys();
    return true;
}

SyncTrackFile::Result SyncTrackFile::read(const std::string& path, std::vector<SyncKey>& keys, std::string& error) {
    uint64_t size = 0;
    std::string reason;
    int fd = openRegularFile(path, size, reason);
    if (fd < 0) {
        // An empty reason is taken as no file at all, and error is left untouched.
        if (reason.empty()) {
            return Result::MISSING;
        }
        error = reason;
        return Result::BROKEN;
    }
    // The limit is 4 + 9 x 4194304 = 37748740 bytes, checked before the buffer is allocated.
    if (size > HEADER_SIZE + KEY_SIZE * static_cast<uint64_t>(MAX_KEYS)) {
        error = "file of " + std::to_string(size) + " bytes is too large for a track";
        ::close(fd);
        return Result::BROKEN;
    }
    // One byte more than the size stat gave, so a file that grew meanwhile is seen as such.
    std::string bytes(static_cast<size_t>(size) + 1, '\0');
    size_t total = 0;
    // read may return less than asked for, so this goes on until end of file or a full buffer.
    while (total < bytes.size()) {
        ssize_t got = ::read(fd, &bytes[total], bytes.size() - total);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = "read failed: " + systemError();
            ::close(fd);
            return Result::BROKEN;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<size_t>(got);
    }
    ::close(fd);
    // A file that grew from 22 to 31 bytes leaves 23 here, a length decode refuses.
    bytes.resize(total);
    return decode(bytes, keys, error) ? Result::OK : Result::BROKEN;
}

bool SyncTrackFile::write(const std::string& path, const std::vector<SyncKey>& keys, std::string& error) {
    return writeBytes(path, encode(keys), error);
}

bool SyncTrackFile::writeBytes(const std::string& path, const std::string& bytes, std::string& error) {
    std::string temporary = path + ".tmp";
    // Made afresh, never opened through what lies there: a left-over name could be a link (or a
    // hard link) a demo folder carries, and writing through it would write outside the project.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(temporary.c_str(), flags, 0644);
    // O_EXCL fails on a left-over name. unlink removes the name itself, not what a link points to,
    // and creation is tried once more.
    if (fd < 0 && errno == EEXIST && ::unlink(temporary.c_str()) == 0) {
        fd = ::open(temporary.c_str(), flags, 0644);
    }
    if (fd < 0) {
        error = "cannot create '" + temporary + "': " + systemError();
        return false;
    }
    size_t total = 0;
    while (total < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + total, bytes.size() - total);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = "cannot write '" + temporary + "': " + systemError();
            ::close(fd);
            ::unlink(temporary.c_str());
            return false;
        }
        total += static_cast<size_t>(written);
    }
    // The bytes must be on disk before the rename makes them the track.
    bool synced = ::fsync(fd) == 0;
    // Closed even after a failed sync, so the descriptor is released; close can report a write
    // error too.
    bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        error = "cannot write '" + temporary + "': " + systemError();
        ::unlink(temporary.c_str());
        return false;
    }
    // Both names share a directory, so the rename replaces the track in one step.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot rename '" + temporary + "' to '" + path + "': " + systemError();
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
