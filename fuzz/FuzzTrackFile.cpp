// Sync track files from any bytes: keys read in row order or the file refused with a reason; a
// file read back encodes to the same keys.
#include "FuzzTarget.h"
#include "sync/rocket/SyncTrackFile.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<SyncKey> keys;
    std::string error;
    if (!SyncTrackFile::decode(bytes, keys, error)) {
        return 0;
    }
    std::vector<SyncKey> again;
    if (!SyncTrackFile::decode(SyncTrackFile::encode(keys), again, error) || again.size() != keys.size()) {
        std::abort();
    }
    for (size_t i = 0; i < keys.size(); i++) {
        if (again[i].row != keys[i].row || again[i].interpolation != keys[i].interpolation ||
            std::memcmp(&again[i].value, &keys[i].value, sizeof(float)) != 0) {
            std::abort();
        }
    }
    return 0;
}
