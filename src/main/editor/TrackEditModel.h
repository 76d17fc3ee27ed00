#pragma once
// The track panel's edits, apart from drawing them: adding, moving and deleting keys of the sync
// tracks, typing their values and setting their interpolation, each edit one undo step, and
// saving the tracks that differ from their files. Edits go straight into the sync device's
// tracks, so the next frame's scripts and shaders read them.
//
// It follows the device once a frame (follow): a track it has not seen, or one changed from
// outside (a track file reloaded, an editor's keys, the device made anew), takes what its file
// holds as its saved state, and the undo steps of that track go. While someone else owns the
// tracks (a connected sync editor, the editor's project file) every edit is refused and save()
// writes nothing. Tracks are named, never held by pointer: the device may go away between
// frames. Main thread only.

#include "sync/rocket/SyncTrack.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class SyncDevice;

class TrackEditModel {
public:
    // Called once a frame before any edit; null when there are no tracks. `editable` is false
    // while someone else owns them.
    void follow(SyncDevice* device, bool editable);
    bool isEditable() const { return device != nullptr && editable; }
    // The followed device's track of that name; null when there is none.
    SyncTrack* findTrack(const std::string& name) const;

    // Each edit is one undo step and false when nothing changed (no such track or key, a row
    // taken, the tracks not editable). A key set on a row that has one replaces it.
    bool setKey(const std::string& track, const SyncKey& key);
    bool deleteKey(const std::string& track, int32_t row);
    bool setValue(const std::string& track, int32_t row, float value);
    bool setInterpolation(const std::string& track, int32_t row, SyncInterpolation interpolation);
    bool moveKey(const std::string& track, int32_t fromRow, int32_t toRow);
    // One key on each of several tracks, as one undo step; a track that does not exist is made
    // first (read from its file when it has one). False when nothing changed.
    bool setKeys(const std::vector<std::pair<std::string, SyncKey>>& keys);

    // A drag: the key follows every moveTo (seen by the next frame), a key it passes over
    // stays, and endMove() makes the whole drag one undo step.
    bool beginMove(const std::string& track, int32_t row);
    void moveTo(int32_t row);
    void endMove();
    bool isMoving() const { return moving; }
    // The row the dragged key is on now.
    int32_t movingRow() const { return moveRow; }

    bool canUndo() const { return !undoSteps.empty(); }
    bool canRedo() const { return !redoSteps.empty(); }
    bool undo();
    bool redo();

    // Some track holds keys other than its file's.
    bool hasUnsavedEdits() const;
    // Writes each track whose keys differ from its file's (and only those), adding each file
    // written to `written`; false when any could not be written, each named in the log.
    bool save(std::vector<std::string>& written);

private:
    struct TrackChange {
        std::string track;
        std::vector<SyncKey> before;
        std::vector<SyncKey> after;
    };
    // What one undo takes back: most edits change one track, a kept camera shot several.
    struct Step {
        std::vector<TrackChange> changes;
    };
    struct Followed {
        // What the track held when the model last looked or changed it.
        std::vector<SyncKey> known;
        // What its file holds: loaded or last saved.
        std::vector<SyncKey> saved;
        // The file as it was first read, written back byte for byte when the keys are those
        // again (a file from another tool may list its keys in another order).
        bool hadFile = false;
        std::string loadedBytes;
        std::vector<SyncKey> loaded;
    };

    // Replaces the track's keys as one undo step; false when they are the same.
    bool apply(const std::string& track, std::vector<SyncKey> keys);
    // Applies `change` to a copy of the track's keys at the key on `row`; false without one.
    bool changeKeyAt(const std::string& track, int32_t row,
                     const std::function<void(std::vector<SyncKey>&, std::vector<SyncKey>::iterator)>& change);
    void setTrackKeys(const std::string& track, const std::vector<SyncKey>& keys);
    // A track seen for the first time or changed from outside: its file's keys are its saved
    // state and its undo steps go.
    void adopt(const SyncTrack& track);
    void dropSteps(const std::string& track);

    SyncDevice* device = nullptr;
    bool editable = false;
    std::map<std::string, Followed> tracks;
    std::vector<Step> undoSteps;
    std::vector<Step> redoSteps;
    bool moving = false;
    std::string moveTrack;
    int32_t moveFrom = 0;
    int32_t moveRow = 0;
    std::vector<SyncKey> moveStart;
};
