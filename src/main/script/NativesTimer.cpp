// The player's demo timer and demo time (seconds) from scripts.

#include "Settings.h"
#include "script/NativeFamilies.h"
#include "script/ScriptHost.h"
#include "time/Timer.h"
#include "script/ScriptEngineDuktape.h"

namespace {

// The natives below fetch the timer here on each call and keep no reference of their own between
// calls.
Timer& timer() {
    return ScriptHost::timer();
}

duk_ret_t duk_timerSetBeatsPerMinute(duk_context* ctx) {
    // The argument must be a number: duk_get_number converts nothing and gives NaN for a string
    // such as "120".
    timer().setBeatsPerMinute(duk_get_number(ctx, 0));
    return 0;
}

duk_ret_t duk_timerGetBeatsPerMinute(duk_context* ctx) {
    duk_push_number(ctx, timer().getBeatsPerMinute());
    return 1;
}

duk_ret_t duk_timerGetBeatInSeconds(duk_context* ctx) {
    // At 120 beats per minute a beat lasts 0.5 seconds.
    duk_push_number(ctx, timer().getSecondsPerBeat());
    return 1;
}

duk_ret_t duk_getSceneStartTime(duk_context* ctx) {
    duk_push_number(ctx, 0.0);
    return 1;
}

duk_ret_t duk_getSceneEndTime(duk_context* ctx) {
    // Read from the settings at each call, so a changed length shows at the next one.
    duk_push_number(ctx, Settings::demo.length);
    return 1;
}

duk_ret_t duk_getSceneTimeFromStart(duk_context* ctx) {
    duk_push_number(ctx, timer().getTimeInSeconds());
    return 1;
}

// A fraction of the demo length, 1.0 at the end.
duk_ret_t duk_getSceneProgressPercent(duk_context* ctx) {
    // With a length of 120, second 30 gives 0.25; the quotient is not clamped here.
    duk_push_number(ctx, timer().getTimeInSeconds() / Settings::demo.length);
    return 1;
}

// The number in each row is the argument count: Duktape fills missing arguments with undefined and
// drops extra ones, so index 0 exists in the tempo setter even when a script passes nothing.
const NativeFunction TIMER_FUNCTIONS[] = {
    {"timerSetBeatsPerMinute", duk_timerSetBeatsPerMinute, 1,
     "bpm",
     "nothing",
     "Sets the demo timer's tempo."},
    {"timerGetBeatsPerMinute", duk_timerGetBeatsPerMinute, 0,
     "",
     "the tempo in beats per minute",
     "Reads the demo timer's tempo."},
    {"timerGetBeatInSeconds", duk_timerGetBeatInSeconds, 0,
     "",
     "the length of one beat in seconds",
     "Reads the beat length the tempo gives."},
    {"getSceneStartTime", duk_getSceneStartTime, 0,
     "",
     "always 0",
     "The demo's start time in seconds; the demo always starts at 0."},
    {"getSceneEndTime", duk_getSceneEndTime, 0,
     "",
     "the demo's length in seconds",
     "Reads the demo length from the demo settings."},
    {"getSceneTimeFromStart", duk_getSceneTimeFromStart, 0,
     "",
     "the demo time in seconds",
     "Reads the player's current demo time."},
    {"getSceneProgressPercent", duk_getSceneProgressPercent, 0,
     "",
     "the demo time as a fraction of the length (0 to 1, not a percentage)",
     "How far the demo has played."},
};

}  // namespace

void bindTimerFunctions(ScriptEngineDuktape& engine) {
    // The functions become globals of the current heap and vanish with it, so a new heap needs
    // this call again.
    engine.registerFunctions(TIMER_FUNCTIONS);
}

NativeFamilyTables getTimerTables() {
    // The same table as the binding uses, so descriptions and registered functions stay in step.
    return nativeFamilyTables("Timer and demo time", TIMER_FUNCTIONS);
}
