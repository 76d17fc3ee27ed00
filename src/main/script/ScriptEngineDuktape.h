#pragma once
// ScriptEngine on Duktape (ECMAScript 5.1). Owns the heap, the registration of native
// functions (see NativeFamilies.h) and the registry of handles that native objects travel
// through in scripts (see HandleRegistry.h).

#include "Logger.h"
#include "script/HandleRegistry.h"
#include "script/NativeFamilies.h"
#include "script/ScriptEngine.h"

#include <duktape.h>

#include <cstddef>
#include <set>
#include <string>

class ScriptEngineDuktape : public ScriptEngine {
public:
    static ScriptEngineDuktape& getInstance();
    // False once the singleton was destroyed at process exit; resources destroyed even later
    // (by other singletons) must not reach for it then.
    static bool isAlive() { return !destroyed; }

    bool init() override;
    bool exit() override;
    void garbageCollect() override;
    bool evalString(const char* code) override;
    bool evalString(const char* code, std::string& error) override;
    bool evalToString(const char* code, std::string& result) override;
    bool evalString(const char* code, const std::string& lineFile, std::string& error, int& line) override;
    // Evaluates the script's loaded text (reading the file first when nothing is loaded). A
    // failure is logged and recorded on the script with the line of that file it happened in.
    bool evalScript(Script& script) override;
    // Compiles the script's loaded text without running it: false, recorded on the script
    // like evalScript's failures, when it has a syntax error.
    bool checkScript(Script& script);
    // Compiles and runs `length` bytes of `code` as global eval code named `fileName` (in
    // error messages and stack traces); with `run` false it is only compiled. On failure
    // `error` gets the error as text and `line` the line of `lineFile` (`fileName` when empty)
    // it happened in, or 0 when it happened elsewhere.
    bool evaluateSource(const std::string& fileName, const char* code, size_t length, bool run, std::string& error, int& line,
                        const std::string& lineFile = "");
    void synchronizeSettings() override;

    // Calls className.method(argument) with a string argument. Always true; errors are logged.
    bool callClassMethod(const char* className, const char* method, const char* argument);

    bool isReady() const { return context != nullptr; }
    // The heap; null before init() and after exit().
    duk_context* getContext() const { return context; }

    // Registration, for the native families (and tests). Global functions and numbers.
    void registerFunction(const char* name, duk_c_function function, duk_idx_t argumentCount);
    void registerFunctions(const NativeFunction* functions, size_t count);
    template <size_t N>
    void registerFunctions(const NativeFunction (&functions)[N]) {
        registerFunctions(functions, N);
    }
    void registerConstant(const char* name, double value);
    void registerConstants(const NativeConstant* constants, size_t count);
    template <size_t N>
    void registerConstants(const NativeConstant (&constants)[N]) {
        registerConstants(constants, N);
    }

    HandleRegistry& getHandles() { return handles; }
    // The global functions registered so far, by script name.
    const std::set<std::string>& getRegisteredNames() const { return registeredNames; }

    // Pushes the handle of an object as a pointer value (null for a null object). For the `ptr`
    // property of the plain objects the script wrappers build.
    template <class T>
    static void pushHandle(duk_context* ctx, T* object, HandleRegistry::Ownership ownership) {
        HandleRegistry::Handle handle = getInstance().handles.add(object, ownership);
        duk_push_pointer(ctx, HandleRegistry::toPointer(handle));
    }

    // The object behind the handle at `index`. Null, quietly, for a non-pointer or the null
    // handle (bindings then do nothing); null with an error naming `caller` for a stale, forged
    // or foreign-typed handle.
    template <class T>
    static T* getHandleObject(duk_context* ctx, duk_idx_t index, const char* caller) {
        HandleRegistry::Handle handle = HandleRegistry::fromPointer(duk_get_pointer(ctx, index));
        HandleRegistry::Status status = HandleRegistry::Status::VALID;
        T* object = getInstance().handles.get<T>(handle, status);
        if (object == nullptr && status != HandleRegistry::Status::NULL_HANDLE) {
            LOG_ERROR("Invalid handle given to %s(): %s", caller, HandleRegistry::describe(status));
        }
        return object;
    }

    ScriptEngineDuktape(const ScriptEngineDuktape&) = delete;
    ScriptEngineDuktape& operator=(const ScriptEngineDuktape&) = delete;

private:
    ScriptEngineDuktape() = default;
    ~ScriptEngineDuktape() override;

    void bindFunctions();
    // Releases every handle, then the heap. Logs nothing itself: the destructor runs at process exit.
    void destroyHeap();
    // Evaluates code as global eval code; on failure `error` gets the error value as text.

    duk_context* context = nullptr;
    HandleRegistry handles;
    std::set<std::string> registeredNames;
    static inline bool destroyed = false;
};
