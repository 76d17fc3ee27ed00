#pragma once
// A sync track's file on disk as a reloadable file: in tool mode, without the editor, the
// hot-reload watcher notices when a track file changes and load() reads it into its track
// again. A broken file (cut short, a count that does not fit, an interpolation above 3) keeps
// the keys the track had. Owned by SyncRocket; the track is the sync device's.

#include "io/File.h"

#include <string>

class SyncTrack;

class SyncTrackFileResource : public File {
public:
    SyncTrackFileResource(std::string path, SyncTrack& track);

    bool load() override;
    // The file was just written from the track's own keys: it counts as loaded as it is now.
    void markWritten() { setLoadedModifiedTime(lastModified()); }
    SyncTrack& getTrack() const { return track; }

private:
    SyncTrack& track;
};
