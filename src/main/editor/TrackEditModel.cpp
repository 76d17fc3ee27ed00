/*
 * Keeps sorted key lists for the sync tracks and turns each change into a before and after copy
 * that undo and redo put back. An edit copies the live track's keys, changes the copy and passes
 * it to apply(), which records the step and writes the result through setTrackKeys(). That write
 * also refreshes `known`, which is how follow() tells the model's own changes from foreign ones.
 * follow() has to run first, since it sets the device and reads each track's saved state. A drag
 * writes to the track without recording a step until endMove().
 */
#include "editor/TrackEditModel.h"

#include "Logger.h"
#include "io/File.h"
#include "io/FileContents.h"
#include "sync/rocket/SyncDevice.h"
#include "sync/rocket/SyncTrackFile.h"

#include <algorithm>
#include <cstring>

namespace {

// Bit for bit: a value typed again as the same float is no edit, and NaN equals itself.
bool sameKeys(const std::vector<SyncKey>& a, const std::vector<SyncKey>& b) {
    // Sizes are compared first because std::equal reads as many keys from `b` as `a` has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const SyncKey& x, const SyncKey& y) {
               // Comparing the bytes of the value makes 0 and -0 different, so changing one into
               // the other is an edit.
               return x.row == y.row && x.interpolation == y.interpolation && std::memcmp(&x.value, &y.value, sizeof(float)) == 0;
           });
}

// A binary search, so `keys` must be in row order. Gives end() when no key sits exactly on `row`;
// with keys on 0 and 8, asking for 5 finds the key on 8 and rejects it.
std::vector<SyncKey>::iterator keyAt(std::vector<SyncKey>& keys, int32_t row) {
    auto it = std::lower_bound(keys.begin(), keys.end(), row, [](const SyncKey& key, int32_t r) { return key.row < r; });
    return it != keys.end() && it->row == row ? it : keys.end();
}

// Puts the key at its row, replacing a key already there; keys stay in row order.
void putKey(std::vector<SyncKey>& keys, const SyncKey& key) {
    auto it = std::lower_bound(keys.begin(), keys.end(), key.row, [](const SyncKey& k, int32_t r) { return k.row < r; });
    if (it != keys.end() && it->row == key.row) {
        *it = key;
    } else {
        // lower_bound gave the first key with a higher row, or the end, so inserting here keeps
        // the order without a sort.
        keys.insert(it, key);
    }
}

// `keys` with the key at `fromRow` moved to `toRow`; false when there is no key at `fromRow`.
bool movedKeys(std::vector<SyncKey>& keys, int32_t fromRow, int32_t toRow) {
    auto it = keyAt(keys, fromRow);
    if (it == keys.end()) {
        return false;
    }
    // Copied before the erase, which invalidates the iterator. Because the old key is gone before
    // putKey() searches, moving to the same row gives back the same list, and a key already on
    // `toRow` is replaced.
    SyncKey key = *it;
    key.row = toRow;
    keys.erase(it);
    putKey(keys, key);
    return true;
}

}  // namespace

// Compares each track with what the model last knew of it and adopts those that are new or differ.
// A null device clears everything too, so steps recorded for one device cannot be undone on a
// later one.
void TrackEditModel::follow(SyncDevice* device_, bool editable_) {
    if (device_ != device || editable_ != editable || device_ == nullptr) {
        // Another device, or the tracks changing hands: nothing known about them still holds.
        tracks.clear();
        undoSteps.clear();
        redoSteps.clear();
        moving = false;
    }
    device = device_;
    editable = editable_;
    if (!isEditable()) {
        return;
    }
    for (const auto& track : device->getTracks()) {
        auto known = tracks.find(track->getTrackName());
        if (known == tracks.end()) {
            adopt(*track);
        } else if (!sameKeys(known->second.known, track->getKeys())) {
            // Worked out before adopt(), which overwrites both `known` and `saved`. A track
            // without edits is taken over without a warning.
            bool hadEdits = !sameKeys(known->second.known, known->second.saved);
            adopt(*track);
            if (hadEdits) {
                LOG_WARNING("GNU Rocket track '%s' was changed outside the track panel (its file reloaded): the panel's "
                            "unsaved edits of it are replaced, and its undo steps are gone",
                            track->getTrackName().c_str());
            }
        }
    }
}

// Takes the track's present keys as `known` and then tries its file for `saved`. The two may
// differ: keys that are not in the file show up at once as unsaved edits.
void TrackEditModel::adopt(const SyncTrack& track) {
    const std::string& name = track.getTrackName();
    Followed& followed = tracks[name];
    followed.known = track.getKeys();
    // Without a readable file the keys as they are count as saved: there is nothing better.
    followed.saved = track.getKeys();
    followed.hadFile = false;
    followed.loadedBytes.clear();
    // A name that could lead out of the sync folder is not turned into a path, not even for
    // reading.
    if (SyncDevice::isFileSafeTrackName(name)) {
        std::string bytes;
        std::string error;
        std::vector<SyncKey> fileKeys;
        if (readWholeFile(device->getTrackFilePath(name), bytes, error)) {
            if (SyncTrackFile::decode(bytes, fileKeys, error)) {
                // Copied here because `loaded` takes the same keys by move below. `saved` changes
                // with each save, while `loaded` stays paired with `loadedBytes`.
                followed.saved = fileKeys;
                followed.hadFile = true;
                followed.loadedBytes = std::move(bytes);
                followed.loaded = std::move(fileKeys);
            }
        } else if (error.empty()) {
            // A read that fails without a message leaves nothing saved, so a track that has keys
            // counts as unsaved and save() writes it. A read that fails with a message, or a file
            // that does not decode, keeps the track's own keys as saved.
            followed.saved.clear();
        }
    }
    dropSteps(name);
    // `moveStart` describes the keys from before the change; going on with the drag would write
    // them back over the new ones.
    if (moving && moveTrack == name) {
        moving = false;
    }
}

// Steps hold whole key lists, so undoing one recorded before an outside change would bring back
// keys that no longer belong to the track.
void TrackEditModel::dropSteps(const std::string& track) {
    // A step that touched the track goes whole: undoing only its other tracks would be half an edit.
    auto ofTrack = [&track](const Step& step) {
        return std::any_of(step.changes.begin(), step.changes.end(), [&track](const TrackChange& change) { return change.track == track; });
    };
    undoSteps.erase(std::remove_if(undoSteps.begin(), undoSteps.end(), ofTrack), undoSteps.end());
    redoSteps.erase(std::remove_if(redoSteps.begin(), redoSteps.end(), ofTrack), redoSteps.end());
}

SyncTrack* TrackEditModel::findTrack(const std::string& name) const {
    return device != nullptr ? device->findTrack(name) : nullptr;
}

// The write shared by edits, drags, undo and redo. A track that is gone is skipped quietly.
void TrackEditModel::setTrackKeys(const std::string& track, const std::vector<SyncKey>& keys) {
    SyncTrack* target = findTrack(track);
    if (target == nullptr) {
        return;
    }
    target->setKeys(keys);
    // Read back from the track, so `known` is exactly what follow() will compare against in the
    // next frame. Without this the model's own edit would look like an outside change and lose its
    // undo step.
    tracks[track].known = target->getKeys();
}

// The common end of the edits to a single track. Equal keys are refused before anything is
// recorded, so retyping the same value neither adds a step nor clears redo.
bool TrackEditModel::apply(const std::string& track, std::vector<SyncKey> keys) {
    SyncTrack* target = findTrack(track);
    if (!isEditable() || target == nullptr || sameKeys(target->getKeys(), keys)) {
        return false;
    }
    if (moving) {
        // Ending the drag takes the track's present keys as its result, so it must come before the
        // new keys are written. The drag then becomes its own step underneath this one.
        endMove();
    }
    TrackChange change{track, target->getKeys(), std::move(keys)};
    setTrackKeys(track, change.after);
    undoSteps.push_back(Step{{std::move(change)}});
    // Redo steps hold complete key lists from before this edit; replaying one would wipe the edit
    // out.
    redoSteps.clear();
    return true;
}

// Works on a copy so that apply() can still compare with the track and keep the old keys for undo.
bool TrackEditModel::setKey(const std::string& track, const SyncKey& key) {
    SyncTrack* target = findTrack(track);
    if (target == nullptr) {
        return false;
    }
    std::vector<SyncKey> keys = target->getKeys();
    putKey(keys, key);
    return apply(track, std::move(keys));
}

// `change` gets the copied list along with the iterator, so it can erase the key as well as alter
// it. It must leave the keys in row order, as the searches depend on that.
bool TrackEditModel::changeKeyAt(const std::string& track, int32_t row,
                                 const std::function<void(std::vector<SyncKey>&, std::vector<SyncKey>::iterator)>& change) {
    const SyncTrack* target = findTrack(track);
    if (target == nullptr) {
        return false;
    }
    std::vector<SyncKey> keys = target->getKeys();
    auto it = keyAt(keys, row);
    if (it == keys.end()) {
        return false;
    }
    change(keys, it);
    return apply(track, std::move(keys));
}

bool TrackEditModel::deleteKey(const std::string& track, int32_t row) {
    return changeKeyAt(track, row, [](std::vector<SyncKey>& keys, std::vector<SyncKey>::iterator key) { keys.erase(key); });
}

bool TrackEditModel::setValue(const std::string& track, int32_t row, float value) {
    return changeKeyAt(track, row, [value](std::vector<SyncKey>&, std::vector<SyncKey>::iterator key) { key->value = value; });
}

bool TrackEditModel::setInterpolation(const std::string& track, int32_t row, SyncInterpolation interpolation) {
    // Refuses a number outside the known kinds before it can reach a track.
    if (static_cast<uint8_t>(interpolation) > SyncTrack::MAX_INTERPOLATION) {
        return false;
    }
    return changeKeyAt(track, row, [interpolation](std::vector<SyncKey>&, std::vector<SyncKey>::iterator key) {
        key->interpolation = interpolation;
    });
}

bool TrackEditModel::moveKey(const std::string& track, int32_t fromRow, int32_t toRow) {
    SyncTrack* target = findTrack(track);
    if (target == nullptr) {
        return false;
    }
    std::vector<SyncKey> keys = target->getKeys();
    return movedKeys(keys, fromRow, toRow) && apply(track, std::move(keys));
}

// Works in two passes: first every change is computed, then all are applied. Nothing is written
// when no track would change, though tracks made on the way stay.
bool TrackEditModel::setKeys(const std::vector<std::pair<std::string, SyncKey>>& keys) {
    if (!isEditable()) {
        return false;
    }
    Step step;
    for (const auto& [name, key] : keys) {
        SyncTrack* target = findTrack(name);
        if (target == nullptr) {
            target = device->getTrack(name);
            // A new track must be adopted before its keys change, so that `saved` reflects its
            // file and not the edit.
            adopt(*target);
        }
        std::vector<SyncKey> after = target->getKeys();
        putKey(after, key);
        if (!sameKeys(target->getKeys(), after)) {
            step.changes.push_back(TrackChange{name, target->getKeys(), std::move(after)});
        }
    }
    if (step.changes.empty()) {
        return false;
    }
    if (moving) {
        // The drag goes on the undo stack before this step, so undo takes them back in the reverse
        // of the order they happened.
        endMove();
    }
    for (const TrackChange& change : step.changes) {
        setTrackKeys(change.track, change.after);
    }
    undoSteps.push_back(std::move(step));
    redoSteps.clear();
    return true;
}

// Records where the drag starts but changes no key. A drag still open is closed first and keeps
// its own undo step.
bool TrackEditModel::beginMove(const std::string& track, int32_t row) {
    if (moving) {
        endMove();
    }
    SyncTrack* target = findTrack(track);
    if (!isEditable() || target == nullptr) {
        return false;
    }
    std::vector<SyncKey> keys = target->getKeys();
    if (keyAt(keys, row) == keys.end()) {
        return false;
    }
    moving = true;
    moveTrack = track;
    moveFrom = row;
    moveRow = row;
    moveStart = std::move(keys);
    return true;
}

void TrackEditModel::moveTo(int32_t row) {
    if (!moving || !isEditable() || row == moveRow) {
        return;
    }
    // From where the drag began, so a key the dragged one passes over comes back.
    std::vector<SyncKey> keys = moveStart;
    // With keys on 0, 4 and 8, dragging 4 to 8 leaves 0 and 8, the old key on 8 being covered.
    // Dragging on to 9 starts again from the first list and gives 0, 8 and 9.
    movedKeys(keys, moveFrom, row);
    setTrackKeys(moveTrack, keys);
    moveRow = row;
}

// Harmless to call without a drag, which undo(), redo() and save() rely on. A key dragged away and
// back to its row leaves no step.
void TrackEditModel::endMove() {
    if (!moving) {
        return;
    }
    moving = false;
    SyncTrack* target = findTrack(moveTrack);
    if (target == nullptr || sameKeys(moveStart, target->getKeys())) {
        return;
    }
    undoSteps.push_back(Step{{TrackChange{moveTrack, std::move(moveStart), target->getKeys()}}});
    redoSteps.clear();
}

bool TrackEditModel::undo() {
    // An open drag becomes the newest step, so undoing in the middle of it takes back the drag.
    endMove();
    if (!isEditable() || undoSteps.empty()) {
        return false;
    }
    Step step = std::move(undoSteps.back());
    undoSteps.pop_back();
    for (const TrackChange& change : step.changes) {
        setTrackKeys(change.track, change.before);
    }
    redoSteps.push_back(std::move(step));
    return true;
}

bool TrackEditModel::redo() {
    // If the open drag changed anything, closing it clears the redo steps and there is nothing
    // left to redo.
    endMove();
    if (!isEditable() || redoSteps.empty()) {
        return false;
    }
    Step step = std::move(redoSteps.back());
    redoSteps.pop_back();
    for (const TrackChange& change : step.changes) {
        setTrackKeys(change.track, change.after);
    }
    undoSteps.push_back(std::move(step));
    return true;
}

// Compares the keys themselves and keeps no dirty flag, so undoing back to the saved keys makes
// the track count as saved again.
bool TrackEditModel::hasUnsavedEdits() const {
    if (!isEditable()) {
        return false;
    }
    for (const auto& track : device->getTracks()) {
        auto followed = tracks.find(track->getTrackName());
        if (followed != tracks.end() && !sameKeys(track->getKeys(), followed->second.saved)) {
            return true;
        }
    }
    return false;
}

// A track that fails is logged and skipped, and the others are still written. `saved` moves
// forward only after a successful write, so a failed track stays unsaved and is tried again next
// time.
bool TrackEditModel::save(std::vector<std::string>& written) {
    if (!isEditable()) {
        return false;
    }
    endMove();
    bool allWritten = true;
    for (const auto& track : device->getTracks()) {
        const std::string& name = track->getTrackName();
        auto followed = tracks.find(name);
        if (followed == tracks.end() || sameKeys(track->getKeys(), followed->second.saved)) {
            continue;
        }
        if (!SyncDevice::isFileSafeTrackName(name)) {
            LOG_ERROR("Not saving GNU Rocket track '%s': a track name with '/' or '..' would lead outside the sync "
                      "directory; name the track without them",
                      name.c_str());
            allWritten = false;
            continue;
        }
        std::string path = device->getTrackFilePath(name);
        if (!File::staysInsideDemoFolders(path)) {
            LOG_ERROR("Not saving GNU Rocket track file '%s': it leads outside the project folder (a link?); put a "
                      "plain file or nothing in its place",
                      path.c_str());
            allWritten = false;
            continue;
        }
        std::string error;
        const Followed& state = followed->second;
        // After load, edit, save and undo, the keys are the loaded ones again but differ from
        // `saved`: the file is written once more, this time with its original bytes.
        bool asLoaded = state.hadFile && sameKeys(track->getKeys(), state.loaded);
        if (!SyncTrackFile::writeBytes(path, asLoaded ? state.loadedBytes : SyncTrackFile::encode(track->getKeys()), error)) {
            LOG_ERROR("Could not save GNU Rocket track file '%s': %s; check that the sync folder is writable", path.c_str(),
                      error.c_str());
            allWritten = false;
            continue;
        }
        followed->second.saved = track->getKeys();
        written.push_back(path);
        LOG_INFO("Saved GNU Rocket track file '%s', keys:%d", path.c_str(), static_cast<int>(track->getKeys().size()));
    }
    return allWritten;
}
