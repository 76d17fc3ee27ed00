/*
 * Packs keys with shifts, so the integer byte order does not depend on the host; one key gives 4 +
 * 9 = 13 bytes.
 */
#include "support/SyncTrackBytes.h"

#include <cstdint>
#include <cstring>

namespace test {

std::string trackBytes(std::initializer_list<SyncKey> keys) {
    std::string bytes;
    // Lowest byte first: 258 becomes 02 01 00 00.
    auto put = [&bytes](uint32_t value) {
        for (int i = 0; i < 4; i++) {
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
        }
    };
    put(static_cast<uint32_t>(keys.size()));
    for (const SyncKey& key : keys) {
        uint32_t bits = 0;
        // Copies the float's bits unconverted: 1.0 becomes 0x3f800000.
        std::memcpy(&bits, &key.value, 4);
        put(static_cast<uint32_t>(key.row));
        put(bits);
        bytes.push_back(static_cast<char>(key.interpolation));
    }
    return bytes;
}

}  // namespace test
