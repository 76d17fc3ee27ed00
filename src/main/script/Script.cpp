/*
 * Creates the Duktape script object for a path, giving null for an unsupported file.
 */
#include "script/Script.h"

#include "Logger.h"
#include "script/ScriptDuktape.h"

#include <new>

Script* Script::newInstance(std::string path) {
    ScriptDuktape* script = new (std::nothrow) ScriptDuktape(path);
    if (script == nullptr) {
        LOG_FATAL("Could not allocate memory for script file:'%s'", path.c_str());
        return nullptr;
    }
    if (!script->isSupported()) {
        // Not loaded yet, so the destructor runs no exit calls.
        delete script;
        return nullptr;
    }
    return script;
}
