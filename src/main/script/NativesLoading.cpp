// Loading progress, further script files and the script error flag from scripts.

#include "Logger.h"
#include "io/MemoryManager.h"
#include "script/NativeFamilies.h"
#include "script/NativeHelpers.h"
#include "script/Script.h"
#include "script/ScriptEngineDuktape.h"
#include "script/ScriptHost.h"

#include <cstdint>
#include <limits>

namespace {

// The resources announced and those reported so far, for the current batch. Both are shared by all
// scripts and go back to 0 together.
int32_t resourceCount = 0;
int32_t resourceLoadCount = 0;
// Set while a redraw asked for by notifyResourceLoaded runs: the drawing may itself be script
// code that reports a resource, and redrawing from inside that draw would never end.
bool redrawing = false;

// The sum is made in 64 bits because signed 32-bit overflow is undefined in C++: 2147483647 plus 1
// stays 2147483647 instead of wrapping to a negative count.
int32_t saturatingAdd(int32_t value, int64_t increment) {
    int64_t sum = static_cast<int64_t>(value) + increment;
    if (sum > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (sum < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(sum);
}

// Adding lets several scripts announce their own resources: 3 and then 5 make the bar wait for 8.
// A value that is not a number adds 0.
duk_ret_t duk_setResourceCount(duk_context* ctx) {
    resourceCount = saturatingAdd(resourceCount, duk_get_int(ctx, 0));
    return 0;
}

duk_ret_t duk_notifyResourceLoaded(duk_context*) {
    resourceLoadCount = saturatingAdd(resourceLoadCount, 1);
    ScriptHost* host = ScriptHost::host();
    if (host != nullptr) {
        // Both counts are converted first, since an integer division would give 0 until the end; 1
        // of 4 is 0.25. A report made during a redraw still updates the progress, it only skips
        // the drawing below.
        host->setProgress(static_cast<double>(resourceLoadCount) / static_cast<double>(resourceCount));
    }
    if (host != nullptr && !redrawing) {
        redrawing = true;
        // The argument is true for the first resource of a batch only.
        host->drawLoadingProgress(resourceLoadCount == 1);
        redrawing = false;
    }
    // The reset comes after the drawing, so the last report is still drawn with its full count,
    // and the next batch starts from nothing. Reports beyond the announced number end the batch
    // too.
    if (resourceLoadCount >= resourceCount) {
        resourceCount = 0;
        resourceLoadCount = 0;
    }
    return 0;
}

// The script gets undefined whether the file was loaded, refused or not found, so it cannot tell
// these apart by the return value.
duk_ret_t duk_evalFile(duk_context* ctx) {
    const char* path = native::getFileName(ctx, 0, "evalFile");
    if (path == nullptr) {
        return 0;
    }
    Script* script = MemoryManager<Script>::getInstance().getResource(path, false);
    if (script == nullptr) {
        return 0;
    }
    // A file that (directly or through others) evaluates itself would recurse until the stack
    // runs out.
    if (ScriptEngineDuktape::getInstance().getHandles().isOwnerActive(script)) {
        LOG_ERROR("Script is already being loaded, not evaluating it again. file:'%s'", script->getFilePath().c_str());
        return 0;
    }
    script->load();
    return 0;
}

// As with other flags here, only the number 1 sets it; a script's true reads as 0 and clears it.
duk_ret_t duk_setScriptError(duk_context* ctx) {
    bool error = duk_get_uint(ctx, 0) == 1;
    for (Script* script : MemoryManager<Script>::getInstance().snapshot()) {
        // Scripts of any other scope keep their flag as it is.
        if (script->getFileScope() == FileScope::PROJECT) {
            script->setError(error);
        }
    }
    return 0;
}

const NativeFunction LOADING_FUNCTIONS[] = {
    {"setResourceCount", duk_setResourceCount, 1,
     "count",
     "nothing",
     "Adds count to the number of resources the loading bar waits for."},
    {"notifyResourceLoaded", duk_notifyResourceLoaded, 0,
     "",
     "nothing",
     "Counts one resource as loaded and redraws the loading bar; both counters return to 0 once all are loaded."},
    {"evalFile", duk_evalFile, 1,
     "fileName",
     "nothing",
     "Loads and runs another script file of the demo (a file already being loaded is refused)."},
    {"setScriptError", duk_setScriptError, 1,
     "error",
     "nothing",
     "Marks (1) or clears (any other value) the error flag of every project script."},
};

}  // namespace

void resetLoadingProgress() {
    resourceCount = 0;
    resourceLoadCount = 0;
}

// The counters are file-wide and outlive an engine, so a new binding clears what a load cut short
// may have left behind.
void bindLoadingFunctions(ScriptEngineDuktape& engine) {
    resetLoadingProgress();
    engine.registerFunctions(LOADING_FUNCTIONS);
}

NativeFamilyTables getLoadingTables() {
    return nativeFamilyTables("Loading progress and script files", LOADING_FUNCTIONS);
}
