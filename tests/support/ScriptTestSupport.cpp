/*
 * Evaluates code in the shared Duktape heap and turns the outcome into text, a number or a flag.
 * log() and runs() build on value(), while number() evaluates by itself. Globals set by one call
 * are still there for the next.
 */
#include "support/ScriptTestSupport.h"

#include "Settings.h"

#include <gtest/gtest.h>

#include <limits>

namespace test {

ScriptRunner::ScriptRunner() : scriptEngine(ScriptEngineDuktape::getInstance()) {
    if (!scriptEngine.isReady()) {
        scriptEngine.init();
    }
}

std::string ScriptRunner::value(const std::string& code) {
    duk_context* ctx = scriptEngine.getContext();
    std::string result;
    // Success and failure both leave one value on the stack, the result or the error, so one pop
    // balances either.
    if (duk_peval_string(ctx, code.c_str()) == 0) {
        result = duk_safe_to_string(ctx, -1);
    } else {
        result = std::string("error: ") + duk_safe_to_string(ctx, -1);
    }
    duk_pop(ctx);
    return result;
}

double ScriptRunner::number(const std::string& code) {
    duk_context* ctx = scriptEngine.getContext();
    double result = std::numeric_limits<double>::quiet_NaN();
    // A numeric string such as "1" is not a number here: the test fails but goes on with NaN.
    if (duk_peval_string(ctx, code.c_str()) == 0 && duk_is_number(ctx, -1)) {
        result = duk_get_number(ctx, -1);
    } else {
        ADD_FAILURE() << "not a number: " << code << " -> " << duk_safe_to_string(ctx, -1);
    }
    duk_pop(ctx);
    return result;
}

std::string ScriptRunner::log(const std::string& code, std::string* result) {
    std::string text;
    std::string output = captureOutput([&]() { text = value(code); });
    if (result != nullptr) {
        *result = text;
    }
    return output;
}

bool ScriptRunner::runs(const std::string& code) {
    return value(code).rfind("error: ", 0) != 0;
}

}  // namespace test
