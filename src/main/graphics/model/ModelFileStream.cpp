/*
 * Serves reads and seeks from bytes held in memory; both keep position at or below the size, so
 * the subtractions of what remains cannot wrap.
 */
#include "graphics/model/ModelFileStream.h"

#include <algorithm>
#include <cstring>

ModelFileStream::ModelFileStream(std::string bytes_) : bytes(std::move(bytes_)) {}

size_t ModelFileStream::Read(void* buffer, size_t size, size_t count) {
    // Whole elements only, as fread counts them; a zero size reads nothing rather than dividing by it.
    if (buffer == nullptr || size == 0 || count == 0) {
        return 0;
    }
    // With 10 bytes, position 4 and three 4-byte elements wanted, 6 / 4 gives one; the last 2
    // bytes stay unread.
    size_t elements = std::min(count, (bytes.size() - position) / size);
    std::memcpy(buffer, bytes.data() + position, elements * size);
    position += elements * size;
    return elements;
}

size_t ModelFileStream::Write(const void*, size_t, size_t) {
    return 0;
}

aiReturn ModelFileStream::Seek(size_t offset, aiOrigin origin) {
    size_t base = origin == aiOrigin_CUR ? position : 0;
    if (origin == aiOrigin_END) {
        // Counts back from the end: 4 in a 10-byte file gives position 6.
        if (offset > bytes.size()) {
            return aiReturn_FAILURE;
        }
        position = bytes.size() - offset;
        return aiReturn_SUCCESS;
    }
    // Subtracting avoids base + offset wrapping on a huge offset.
    if (offset > bytes.size() - base) {
        return aiReturn_FAILURE;
    }
    position = base + offset;
    return aiReturn_SUCCESS;
}
