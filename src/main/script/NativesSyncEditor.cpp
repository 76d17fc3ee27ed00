// GNU Rocket sync tracks from scripts. This build has no sync device yet: a track object comes
// back with a null `ptr`, a null track reads 0, and the rows per beat are those of the demo
// settings (what the sync device takes from "script.json").

#include "Logger.h"
#include "Settings.h"
#include "script/NativeFamilies.h"
#include "script/NativeHelpers.h"
#include "script/ScriptEngineDuktape.h"

namespace {

duk_ret_t duk_syncEditorSetRowsPerBeat(duk_context*) {
    native::reportUnavailable("syncEditorSetRowsPerBeat", "GNU Rocket sync is");
    return 0;
}

duk_ret_t duk_syncEditorGetRowsPerBeat(duk_context* ctx) {
    duk_push_int(ctx, native::truncateToInt(Settings::demo.rowsPerBeat));
    return 1;
}

duk_ret_t duk_syncEditorGetTrack(duk_context* ctx) {
    const char* name = native::getString(ctx, 0, "syncEditorGetTrack");
    if (name == nullptr) {
        duk_push_object(ctx);
        return 1;
    }
    native::reportUnavailable("syncEditorGetTrack", "GNU Rocket sync is");
    duk_push_object(ctx);
    duk_push_pointer(ctx, nullptr);
    duk_put_prop_string(ctx, -2, "ptr");
    duk_push_string(ctx, name);
    duk_put_prop_string(ctx, -2, "name");
    return 1;
}

duk_ret_t duk_syncEditorGetTrackCurrentValue(duk_context* ctx) {
    duk_push_number(ctx, 0.0);
    return 1;
}

const NativeFunction SYNC_EDITOR_FUNCTIONS[] = {
    {"syncEditorSetRowsPerBeat", duk_syncEditorSetRowsPerBeat, 1},
    {"syncEditorGetRowsPerBeat", duk_syncEditorGetRowsPerBeat, 0},
    {"syncEditorGetTrack", duk_syncEditorGetTrack, 1},
    {"syncEditorGetTrackCurrentValue", duk_syncEditorGetTrackCurrentValue, 1},
};

}  // namespace

void bindJsSyncEditorFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(SYNC_EDITOR_FUNCTIONS);
}
