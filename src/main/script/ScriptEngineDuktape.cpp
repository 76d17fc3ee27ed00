#include "script/ScriptEngineDuktape.h"

#include "Settings.h"
#include "io/FileContents.h"
#include "io/ManagedMemoryObject.h"
#include "script/JsonToScript.h"
#include "script/Script.h"
#include "time/Watchdog.h"

#include <cstring>
#include <exception>
#include <string>

namespace {

// Without a handler Duktape aborts on an error it cannot throw, leaving nothing in the log.
void fatalHandler(void*, const char* message) {
    LOG_FATAL("Script engine fatal error: %s", message != nullptr ? message : "unknown");
    std::abort();
}

struct ClassMethodCall {
    const char* className;
    const char* method;
    const char* argument;
};

// Looking the class and method up can itself throw (a missing class has no properties), so the
// whole call runs protected.
duk_ret_t callClassMethodProtected(duk_context* ctx, void* udata) {
    const ClassMethodCall* call = static_cast<const ClassMethodCall*>(udata);
    duk_push_global_object(ctx);
    duk_get_prop_string(ctx, -1, call->className);
    duk_get_prop_string(ctx, -1, call->method);
    duk_push_string(ctx, call->argument);
    duk_call(ctx, 1);
    return 0;
}

// The name of the file a function was compiled from, or empty; leaves the stack as it was.
std::string functionFileName(duk_context* ctx, duk_idx_t function) {
    std::string name;
    if (duk_is_function(ctx, function) && !duk_is_c_function(ctx, function)) {
        duk_get_prop_string(ctx, function, "fileName");
        if (duk_is_string(ctx, -1)) {
            name = duk_get_string(ctx, -1);
        }
        duk_pop(ctx);
    }
    return name;
}

// While a native function runs: "file:line" of the innermost call made from a demo's own script
// file (not the built-in framework, not a code string), e.g. "data/Demo.js:12"; empty otherwise.
std::string placeOfNativeCall(duk_context* ctx) {
    if (ctx == nullptr) {
        return "";
    }
    duk_inspect_callstack_entry(ctx, -1);
    bool inNative = false;
    if (duk_is_object(ctx, -1)) {
        duk_get_prop_string(ctx, -1, "function");
        inNative = duk_is_c_function(ctx, -1) != 0;
        duk_pop(ctx);
    }
    duk_pop(ctx);
    if (!inNative) {
        return "";
    }
    const std::string builtIn = "_embedded/";
    for (duk_int_t level = -2; level > -1000; level--) {
        duk_inspect_callstack_entry(ctx, level);
        if (!duk_is_object(ctx, -1)) {
            duk_pop(ctx);
            break;
        }
        duk_get_prop_string(ctx, -1, "function");
        std::string file = functionFileName(ctx, -1);
        duk_pop(ctx);
        duk_get_prop_string(ctx, -1, "lineNumber");
        int line = duk_is_number(ctx, -1) ? duk_get_int(ctx, -1) : 0;
        duk_pop_2(ctx);
        bool scriptFile = file.size() > 3 && file.compare(file.size() - 3, 3, ".js") == 0 && file.compare(0, builtIn.size(), builtIn) != 0;
        if (scriptFile && line > 0) {
            return file + ":" + std::to_string(line);
        }
    }
    return "";
}

}  // namespace

ScriptEngineDuktape& ScriptEngineDuktape::getInstance() {
    // The logger's statics must outlive the engine.
    static const bool loggerReady = (getLoggerPrintState(), true);
    (void)loggerReady;
    static ScriptEngineDuktape scriptEngine;
    return scriptEngine;
}

ScriptEngineDuktape::~ScriptEngineDuktape() {
    ManagedMemoryObject::setDestroyListener(nullptr);
    destroyHeap();
    destroyed = true;
}

void ScriptEngineDuktape::destroyHeap() {
    handles.releaseAll();
    if (context != nullptr) {
        setLoggerPlaceFunction(nullptr);
        duk_destroy_heap(context);
        context = nullptr;
    }
}

bool ScriptEngineDuktape::init() {
    LOG_DEBUG("Initializing scripting.");
    if (context != nullptr) {
        // A second init starts over with a fresh heap.
        exit();
    }
    context = duk_create_heap(nullptr, nullptr, nullptr, nullptr, fatalHandler);
    if (context == nullptr) {
        LOG_FATAL("Failed to create heap.");
        return false;
    }
    bindFunctions();
    setLoggerPlaceFunction([this]() { return placeOfNativeCall(context); });
    // Resources are owned by their caches; a script's handle to one that is destroyed must fail
    // its lookup, not reach freed memory.
    ManagedMemoryObject::setDestroyListener([](const ManagedMemoryObject* object) {
        if (isAlive()) {
            getInstance().handles.forgetResource(object);
        }
    });
    return true;
}

bool ScriptEngineDuktape::exit() {
    LOG_DEBUG("Deinitializing scripting.");
    destroyHeap();
    registeredNames.clear();
    return true;
}

void ScriptEngineDuktape::garbageCollect() {
    handles.releaseUnowned();
    if (context == nullptr) {
        return;
    }
    // Twice: the first pass may only run finalizers that free more.
    duk_gc(context, 0);
    duk_gc(context, 0);
}

void ScriptEngineDuktape::bindFunctions() {
    for (const NativeFamily& family : getNativeFamilies()) {
        family.bind(*this);
    }
}

void ScriptEngineDuktape::registerFunction(const char* name, duk_c_function function, duk_idx_t argumentCount) {
    if (context == nullptr || name == nullptr || function == nullptr) {
        return;
    }
    if (!registeredNames.insert(name).second) {
        LOG_WARNING("Native function '%s' registered twice. Replacing.", name);
    }
    duk_push_global_object(context);
    duk_push_c_function(context, function, argumentCount);
    duk_put_prop_string(context, -2, name);
    duk_pop(context);
}

void ScriptEngineDuktape::registerFunctions(const NativeFunction* functions, size_t count) {
    for (size_t i = 0; i < count; i++) {
        registerFunction(functions[i].name, functions[i].function, functions[i].argumentCount);
    }
}

void ScriptEngineDuktape::registerConstant(const char* name, double value) {
    if (context == nullptr || name == nullptr) {
        return;
    }
    duk_push_global_object(context);
    duk_push_number(context, value);
    duk_put_prop_string(context, -2, name);
    duk_pop(context);
}

void ScriptEngineDuktape::registerConstants(const NativeConstant* constants, size_t count) {
    for (size_t i = 0; i < count; i++) {
        registerConstant(constants[i].name, constants[i].value);
    }
}

bool ScriptEngineDuktape::evalString(const char* code, std::string& error) {
    if (context == nullptr) {
        error = "script engine not initialized";
        return false;
    }
    Watchdog::Scope watched(Watchdog::getInstance().isWatching() ? "script call '" + std::string(code).substr(0, 80) + "'" : std::string(),
                            Watchdog::ENDS_PROCESS);
    bool result = duk_peval_string(context, code) == 0;
    if (!result) {
        error = duk_safe_to_string(context, -1);
    }
    duk_pop(context);
    return result;
}

bool ScriptEngineDuktape::evalToString(const char* code, std::string& result) {
    if (context == nullptr) {
        result = "script engine not initialized";
        return false;
    }
    Watchdog::Scope watched(Watchdog::getInstance().isWatching() ? "script call '" + std::string(code).substr(0, 80) + "'" : std::string(),
                            Watchdog::ENDS_PROCESS);
    bool evaluated = duk_peval_string(context, code) == 0;
    result = duk_safe_to_string(context, -1);
    duk_pop(context);
    return evaluated;
}

bool ScriptEngineDuktape::evalString(const char* code) {
    if (code == nullptr) {
        return false;
    }
    std::string error;
    if (!evalString(code, error)) {
        // The code may be a whole document: the message shows its start.
        std::string shown(code, strnlen(code, 201));
        if (shown.size() > 200) {
            shown.replace(197, std::string::npos, "...");
        }
        LOG_ERROR("eval failed for '%s': %s\n", shown.c_str(), error.c_str());
        return false;
    }
    return true;
}

namespace {

// The line of the innermost call in `fileName` named by a stack trace ("at f (file:12)"), or 0.
int lineInStack(const std::string& stack, const std::string& fileName) {
    std::string marker = "(" + fileName + ":";
    size_t at = stack.find(marker);
    if (at == std::string::npos) {
        return 0;
    }
    int line = 0;
    for (size_t i = at + marker.size(); i < stack.size() && stack[i] >= '0' && stack[i] <= '9' && line < 100000000; i++) {
        line = line * 10 + (stack[i] - '0');
    }
    return line;
}

// Duktape gives a call of something that is not a function ("undefined not callable
// (property 'addAnimations' of ...)") the line of the statement before the call. The call is
// the first use of that name from there on, within a few lines; 0 when the text does not show
// it.
int lineOfMissingMethodCall(const std::string& path, int namedLine, const std::string& message) {
    const std::string marker = "not callable (property '";
    size_t at = message.find(marker);
    if (at == std::string::npos || namedLine <= 0) {
        return 0;
    }
    size_t nameStart = at + marker.size();
    size_t nameEnd = message.find('\'', nameStart);
    if (nameEnd == std::string::npos || nameEnd == nameStart) {
        return 0;
    }
    std::string name = message.substr(nameStart, nameEnd - nameStart);
    std::string text;
    if (!readWholeFile(path, text)) {
        return 0;
    }
    constexpr int LINES_AFTER = 20;
    int line = 1;
    size_t position = 0;
    while (line < namedLine && position < text.size()) {
        position = text.find('\n', position);
        if (position == std::string::npos) {
            return 0;
        }
        position++;
        line++;
    }
    for (; line < namedLine + LINES_AFTER && position < text.size(); line++) {
        size_t end = text.find('\n', position);
        std::string lineText = text.substr(position, end == std::string::npos ? std::string::npos : end - position);
        if (lineText.find("." + name + "(") != std::string::npos || lineText.find("." + name + " (") != std::string::npos) {
            return line;
        }
        if (end == std::string::npos) {
            break;
        }
        position = end + 1;
    }
    return 0;
}

// The error value on top of the stack as text, and its line in `fileName`: where it was
// raised, or, when it was raised in a file the script called (the framework, a native), the
// line of the script's call found in the stack trace.
void describeError(duk_context* ctx, const std::string& fileName, std::string& error, int& line) {
    line = 0;
    if (duk_is_object(ctx, -1)) {
        duk_get_prop_string(ctx, -1, "fileName");
        bool inFile = duk_is_string(ctx, -1) && fileName == duk_get_string(ctx, -1);
        duk_pop(ctx);
        duk_get_prop_string(ctx, -1, "lineNumber");
        if (inFile && duk_is_number(ctx, -1)) {
            line = duk_get_int(ctx, -1);
        }
        duk_pop(ctx);
        if (line == 0) {
            duk_get_prop_string(ctx, -1, "stack");
            if (duk_is_string(ctx, -1)) {
                line = lineInStack(duk_get_string(ctx, -1), fileName);
            }
            duk_pop(ctx);
        }
    }
    error = duk_safe_to_string(ctx, -1);
    int call = lineOfMissingMethodCall(fileName, line, error);
    if (call > 0) {
        line = call;
    }
}

}  // namespace

bool ScriptEngineDuktape::evaluateSource(const std::string& fileName, const char* code, size_t length, bool run, std::string& error,
                                         int& line, const std::string& lineFile) {
    line = 0;
    const std::string& owner = lineFile.empty() ? fileName : lineFile;
    // The demo's frame call comes through here every frame: the text only when it is watched.
    Watchdog::Scope watched(!Watchdog::getInstance().isWatching() ? std::string()
                            : lineFile.empty()                    ? "script '" + fileName + "'"
                                                                  : "script '" + lineFile + "', call '" + fileName + "'",
                            Watchdog::ENDS_PROCESS);
    if (context == nullptr) {
        error = "script engine not initialized";
        return false;
    }
    duk_push_string(context, fileName.c_str());
    if (duk_pcompile_lstring_filename(context, DUK_COMPILE_EVAL, code, length) != 0) {
        describeError(context, owner, error, line);
        duk_pop(context);
        return false;
    }
    if (!run) {
        duk_pop(context);
        return true;
    }
    // As eval does: global code with the global object as `this`.
    duk_push_global_object(context);
    if (duk_pcall_method(context, 0) != DUK_EXEC_SUCCESS) {
        describeError(context, owner, error, line);
        duk_pop(context);
        return false;
    }
    duk_pop(context);
    return true;
}

bool ScriptEngineDuktape::evalString(const char* code, const std::string& lineFile, std::string& error, int& line) {
    line = 0;
    if (code == nullptr) {
        error = "no code";
        return false;
    }
    return evaluateSource(code, code, strlen(code), true, error, line, lineFile);
}

bool ScriptEngineDuktape::evalScript(Script& script) {
    if (script.getData() == nullptr && !script.loadSupportedFile()) {
        return false;
    }
    const std::string& path = script.getFilePath();
    std::string error;
    int line = 0;
    bool result = evaluateSource(path, reinterpret_cast<const char*>(script.getData()), static_cast<size_t>(script.getDataLength()),
                                 true, error, line);
    if (!result) {
        LOG_ERROR("Error in '%s': %s\n", path.c_str(), error.c_str());
        script.setFailure(error, line);
    } else {
        script.setError(false);
    }
    return result;
}

bool ScriptEngineDuktape::checkScript(Script& script) {
    if (script.getData() == nullptr) {
        return false;
    }
    const std::string& path = script.getFilePath();
    std::string error;
    int line = 0;
    if (evaluateSource(path, reinterpret_cast<const char*>(script.getData()), static_cast<size_t>(script.getDataLength()), false,
                       error, line)) {
        return true;
    }
    LOG_ERROR("Error in '%s': %s\n", path.c_str(), error.c_str());
    script.setFailure(error, line);
    return false;
}

void ScriptEngineDuktape::synchronizeSettings() {
    if (context == nullptr) {
        return;
    }
    struct Documents {
        nlohmann::json settings;
        nlohmann::json demo;
        bool replaced = false;
    } documents{Settings::document(), DemoSettings::document()};
    // Built from the parsed documents, never compiled as code nor decoded from text again: a
    // demo's "custom" part may be megabytes (see JsonToScript.h).
    auto publish = [](duk_context* ctx, void* udata) -> duk_ret_t {
        Documents* documents = static_cast<Documents*>(udata);
        duk_push_global_object(ctx);
        documents->replaced = pushJsonToScript(ctx, documents->settings);
        documents->replaced = pushJsonToScript(ctx, documents->demo) || documents->replaced;
        duk_put_prop_string(ctx, -2, "demo");
        duk_put_prop_string(ctx, -2, "Settings");
        duk_pop(ctx);
        return 0;
    };
    if (duk_safe_call(context, publish, &documents, 0, 1) != DUK_EXEC_SUCCESS) {
        LOG_ERROR("Could not give the settings to the scripts: %s", duk_safe_to_string(context, -1));
    }
    duk_pop(context);
    // A project folder named in another encoding on the command line, say: said once.
    static bool told = false;
    if (documents.replaced && !told) {
        told = true;
        LOG_WARNING("A setting holds text that is not UTF-8; scripts see it with replacement characters");
    }
}

bool ScriptEngineDuktape::callClassMethod(const char* className, const char* method, const char* argument) {
    if (context == nullptr || className == nullptr || method == nullptr) {
        return true;
    }
    ClassMethodCall call{className, method, argument != nullptr ? argument : ""};
    Watchdog::Scope watched(Watchdog::getInstance().isWatching()
                                ? std::string("script call '") + className + "." + method + "(\"" + call.argument + "\")'"
                                : std::string(),
                            Watchdog::ENDS_PROCESS);
    if (duk_safe_call(context, callClassMethodProtected, &call, 0, 1) != DUK_EXEC_SUCCESS) {
        LOG_ERROR("eval failed for '%s.%s(\"%s\")': %s\n", className, method, call.argument,
                  duk_safe_to_string(context, -1));
    }
    duk_pop(context);
    return true;
}
