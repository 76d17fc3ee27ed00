// GNU Rocket sync tracks from scripts, on the player's sync object. A track travels as a handle
// to the device's track: when the device goes away (the editor connection is switched off, the
// player exits) the handle goes stale and reads 0 instead of touching freed memory. Without a
// sync device (no sync directory) a track object comes back with a null `ptr`.

#include "Logger.h"
#include "script/NativeFamilies.h"
#include "script/NativeHelpers.h"
#include "script/ScriptEngineDuktape.h"
#include "sync/SyncRocket.h"

namespace {

duk_ret_t duk_syncEditorSetRowsPerBeat(duk_context* ctx) {
    SyncRocket::getInstance().setRowsPerBeat(duk_get_int(ctx, 0));
    return 0;
}

duk_ret_t duk_syncEditorGetRowsPerBeat(duk_context* ctx) {
    duk_push_int(ctx, native::truncateToInt(SyncRocket::getInstance().getRowsPerBeat()));
    return 1;
}

duk_ret_t duk_syncEditorGetTrack(duk_context* ctx) {
    const char* name = native::getString(ctx, 0, "syncEditorGetTrack");
    if (name == nullptr) {
        duk_push_object(ctx);
        return 1;
    }
    SyncTrack* track = SyncRocket::getInstance().getSyncTrack(name);
    duk_push_object(ctx);
    ScriptEngineDuktape::pushHandle(ctx, track, HandleRegistry::Ownership::BORROWED);
    duk_put_prop_string(ctx, -2, "ptr");
    duk_push_string(ctx, name);
    duk_put_prop_string(ctx, -2, "name");
    return 1;
}

duk_ret_t duk_syncEditorGetTrackCurrentValue(duk_context* ctx) {
    const SyncTrack* track = ScriptEngineDuktape::getHandleObject<SyncTrack>(ctx, 0, "syncEditorGetTrackCurrentValue");
    duk_push_number(ctx, SyncRocket::getInstance().getSyncTrackCurrentValue(track));
    return 1;
}

duk_ret_t duk_syncEditorGetTrackKeyedValue(duk_context* ctx) {
    const SyncTrack* track = ScriptEngineDuktape::getHandleObject<SyncTrack>(ctx, 0, "syncEditorGetTrackKeyedValue");
    const SyncRocket& sync = SyncRocket::getInstance();
    // The row as the device counts whole rows: a key on this row counts from its first moment.
    if (track == nullptr || track->getKeys().empty() || track->getKeys().front().row > sync.getRow() + 1e-6) {
        return 0;
    }
    duk_push_number(ctx, sync.getSyncTrackCurrentValue(track));
    return 1;
}

const NativeFunction SYNC_EDITOR_FUNCTIONS[] = {
    {"syncEditorSetRowsPerBeat", duk_syncEditorSetRowsPerBeat, 1,
     "rows",
     "nothing",
     "Sets the GNU Rocket rows per beat."},
    {"syncEditorGetRowsPerBeat", duk_syncEditorGetRowsPerBeat, 0,
     "",
     "the rows per beat",
     "Reads the GNU Rocket rows per beat."},
    {"syncEditorGetTrack", duk_syncEditorGetTrack, 1,
     "name",
     "a track object {ptr, name} ({} for a name that is not a string; ptr null without a sync device)",
     "Gets (making it when new) the sync track of that name."},
    {"syncEditorGetTrackCurrentValue", duk_syncEditorGetTrackCurrentValue, 1,
     "ptr",
     "the track's value at the current row, 0 for a stale or null track",
     "Reads a sync track's current value."},
    {"syncEditorGetTrackKeyedValue", duk_syncEditorGetTrackKeyedValue, 1,
     "ptr",
     "the track's value at the current row from its first key on; undefined before it, without keys, or for a stale or null track",
     "Reads a sync track's current value where its keys say something."},
};

}  // namespace

void bindJsSyncEditorFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(SYNC_EDITOR_FUNCTIONS);
}

NativeFamilyTables getSyncEditorTables() {
    return nativeFamilyTables("Sync tracks (GNU Rocket)", SYNC_EDITOR_FUNCTIONS);
}
