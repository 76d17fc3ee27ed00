/*
 * Ties the abstract engine to its single Duktape implementation.
 */
#include "script/ScriptEngine.h"

#include "script/ScriptEngineDuktape.h"

ScriptEngine& ScriptEngine::getInstance() {
    return ScriptEngineDuktape::getInstance();
}
