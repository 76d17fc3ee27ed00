/*
 * Decodes a track file into a local key list and hands it to the track only once that succeeded,
 * so a failed load leaves the old keys alone. The track is held by reference and must outlive this
 * object.
 */
#include "sync/SyncTrackFileResource.h"

#include "Logger.h"
#include "sync/rocket/SyncTrack.h"
#include "sync/rocket/SyncTrackFile.h"

#include <vector>

SyncTrackFileResource::SyncTrackFileResource(std::string path, SyncTrack& track_) : File(std::move(path)), track(track_) {
}

bool SyncTrackFileResource::load() {
    // Taken before the read, so a write landing during it still shows as a newer time.
    setLoadedModifiedTime(lastModified());
    const char* path = getFilePath().c_str();
    if (!loadRaw()) {
        setFailure("could not read the track file");
        return false;
    }
    std::string bytes(reinterpret_cast<const char*>(getData()), static_cast<size_t>(getDataLength()));
    std::vector<SyncKey> keys;
    std::string error;
    if (!SyncTrackFile::decode(bytes, keys, error)) {
        LOG_ERROR("Broken GNU Rocket track file '%s', keeping the track's keys: %s", path, error.c_str());
        setFailure(error);
        return false;
    }
    size_t count = keys.size();
    track.setKeys(std::move(keys));
    setError(false);
    LOG_INFO("Loaded GNU Rocket track file '%s', keys:%d", path, static_cast<int>(count));
    return true;
}
