// Logging from scripts. Each entry names this file and the binding (duk_loggerInfo, ...), not
// the script's location.

#include "Logger.h"
#include "base/NearestName.h"
#include "script/DefinitionPlaces.h"
#include "script/DefinitionProblems.h"
#include "script/NativeFamilies.h"
#include "script/NativeHelpers.h"
#include "script/ScriptEngineDuktape.h"

#include <set>
#include <string>
#include <vector>

namespace {

// Scripts log caught exceptions as they are (loggerError(e)); their text is what matters, so a
// value that is not a string is logged as the script would print it.
const char* message(duk_context* ctx) {
    if (duk_is_string(ctx, 0)) {
        return duk_get_string(ctx, 0);
    }
    return duk_safe_to_string(ctx, 0);
}

duk_ret_t duk_loggerTrace(duk_context* ctx) {
    LOG_TRACE("%s", message(ctx));
    return 0;
}

duk_ret_t duk_loggerDebug(duk_context* ctx) {
    LOG_DEBUG("%s", message(ctx));
    return 0;
}

duk_ret_t duk_loggerInfo(duk_context* ctx) {
    LOG_INFO("%s", message(ctx));
    return 0;
}

duk_ret_t duk_loggerWarning(duk_context* ctx) {
    LOG_WARNING("%s", message(ctx));
    return 0;
}

duk_ret_t duk_loggerError(duk_context* ctx) {
    LOG_ERROR("%s", message(ctx));
    return 0;
}

duk_ret_t duk_loggerFatal(duk_context* ctx) {
    LOG_FATAL("%s", message(ctx));
    return 0;
}

duk_ret_t duk_setLoggerPrintState(duk_context* ctx) {
    const char* state = native::getString(ctx, 0, "setLoggerPrintState");
    if (state == nullptr) {
        return 0;
    }
    // The logger keeps only the pointer, so each phase word lives as long as the process.
    static std::set<std::string> states;
    setLoggerPrintState(states.insert(state).first->c_str());
    return 0;
}

// nearestName(name, known): the entry of the array `known` that `name` most likely misspells,
// or undefined; for messages that suggest the right key.
duk_ret_t duk_nearestName(duk_context* ctx) {
    if (!duk_is_string(ctx, 0) || !duk_is_array(ctx, 1)) {
        return 0;
    }
    std::vector<std::string> known;
    duk_size_t count = duk_get_length(ctx, 1);
    // The framework's key lists are a few dozen names; a longer array is no key list.
    constexpr duk_size_t MOST = 1000;
    for (duk_size_t i = 0; i < count && i < MOST; i++) {
        duk_get_prop_index(ctx, 1, static_cast<duk_uarridx_t>(i));
        if (duk_is_string(ctx, -1)) {
            known.emplace_back(duk_get_string(ctx, -1));
        }
        duk_pop(ctx);
    }
    std::string nearest = NearestName::find(duk_get_string(ctx, 0), known);
    if (nearest.empty()) {
        return 0;
    }
    duk_push_string(ctx, nearest.c_str());
    return 1;
}

// scriptCallerPlace([index]): "data/Demo.js:12", where in the demo's own scripts this call was
// made from (the innermost such call), or "" when it comes from elsewhere. With an index, the
// place of that element of the addAnimation call made there. The framework keeps it with each
// definition, so a later message about the definition names the line it was written on.
duk_ret_t duk_scriptCallerPlace(duk_context* ctx) {
    std::string place = getLoggerPlace();
    if (!place.empty() && duk_is_number(ctx, 0)) {
        double index = duk_get_number(ctx, 0);
        if (index >= 0.0 && index < 1e6) {
            place = DefinitionPlaces::refine(place, static_cast<unsigned>(index));
        }
    }
    duk_push_string(ctx, place.c_str());
    return 1;
}

// reportDefinitionProblem(place, message, whileDrawing): puts a definition's problem on the
// tool's error overlay (the log has it already).
duk_ret_t duk_reportDefinitionProblem(duk_context* ctx) {
    const char* place = duk_is_string(ctx, 0) ? duk_get_string(ctx, 0) : "";
    const char* message = native::getString(ctx, 1, "reportDefinitionProblem");
    if (message != nullptr) {
        DefinitionProblems::getInstance().report(place, message, duk_to_boolean(ctx, 2) != 0);
    }
    return 0;
}

duk_ret_t duk_definitionProblemSolved(duk_context* ctx) {
    if (duk_is_string(ctx, 0)) {
        DefinitionProblems::getInstance().solved(duk_get_string(ctx, 0));
    }
    return 0;
}

const NativeFunction LOGGING_FUNCTIONS[] = {
    {"loggerTrace", duk_loggerTrace, 1,
     "message",
     "nothing",
     "Logs the message at trace level (a value that is not a string is logged as the script would print it)."},
    {"loggerDebug", duk_loggerDebug, 1,
     "message",
     "nothing",
     "Logs the message at debug level."},
    {"loggerInfo", duk_loggerInfo, 1,
     "message",
     "nothing",
     "Logs the message at info level."},
    {"loggerWarning", duk_loggerWarning, 1,
     "message",
     "nothing",
     "Logs the message as a warning."},
    {"loggerError", duk_loggerError, 1,
     "message",
     "nothing",
     "Logs the message as an error (scripts pass caught exceptions as they are)."},
    {"loggerFatal", duk_loggerFatal, 1,
     "message",
     "nothing",
     "Logs the message at fatal level; the player goes on."},
    {"setLoggerPrintState", duk_setLoggerPrintState, 1,
     "state",
     "nothing",
     "Sets the phase word the logger prints with each line (e.g. \"init\", \"run\")."},
    {"nearestName", duk_nearestName, 2,
     "name, known",
     "the entry of the array known that name most likely misspells, or undefined",
     "Finds the right key for a misspelt one, for messages that suggest it."},
    {"scriptCallerPlace", duk_scriptCallerPlace, 1,
     "[index]",
     "a place such as \"data/Demo.js:12\", or \"\" when the call does not come from the demo's scripts",
     "Where in the demo's scripts the current call was made; with an index, the place of that element of the addAnimation call there."},
    {"reportDefinitionProblem", duk_reportDefinitionProblem, 3,
     "place, message, whileDrawing",
     "nothing",
     "Shows a definition's problem on the tool's error overlay at its place (\"data/Demo.js:12\"); one found while drawing goes when the definition draws again."},
    {"definitionProblemSolved", duk_definitionProblemSolved, 1,
     "place",
     "nothing",
     "The definition at the place drew without failing: its drawing problems leave the error overlay."},
};

}  // namespace

void bindLoggingFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(LOGGING_FUNCTIONS);
}

NativeFamilyTables getLoggingTables() {
    return nativeFamilyTables("Logging", LOGGING_FUNCTIONS);
}
