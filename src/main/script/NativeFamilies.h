#pragma once
// Native functions reach scripts family by family (logging, settings, images, frame buffers,
// ...). A family is one function that registers its natives on the engine; getNativeFamilies()
// lists them, and the engine's init() calls each in turn. To add a family: write
// `void bindXxxFunctions(ScriptEngineDuktape& engine)` next to its natives (file-local functions
// named duk_<script name>) and `NativeFamilyTables getXxxTables()` that hands its tables to the
// script reference, and append both to the list in NativeFamilies.cpp.
//
// Each table row also documents its native as a script author sees it; the script reference
// (ScriptReference.h) is generated from these rows, and a row without its documentation fails
// the tests, so the reference cannot fall behind what is registered.

#include <duktape.h>

#include <cstddef>
#include <string>
#include <vector>

class ScriptEngineDuktape;

// One global function: its script name, the native, and its argument count (DUK_VARARGS for a
// variable count; with a fixed count missing arguments read as undefined, extras are dropped).
// Then its documentation: the arguments as a script passes them ("ptr, x, y, z", "" for none,
// "[seed]" for an optional one), what it returns ("nothing" when it returns nothing) and one line
// on what it does.
struct NativeFunction {
    const char* name;
    duk_c_function function;
    duk_idx_t argumentCount;
    const char* arguments;
    const char* returns;
    const char* summary;
};

// One global number, with the line that documents its group: the reference lists a run of
// constants sharing that line as one entry.
struct NativeConstant {
    const char* name;
    double value;
    const char* group;
};

// Documentation of what is reached through a module object rather than as globals of its own
// (the ImGui module's functions and numbers): `members` names them all, `summary` says what
// they do and where they differ from the library they stand for.
struct NativeGroup {
    const char* name;
    const char* members;
    const char* summary;
};

// What a family shows the script reference, read without a heap.
struct NativeFamilyTables {
    const char* title;
    const NativeFunction* functions;
    size_t functionCount;
    const NativeConstant* constants;
    size_t constantCount;
    const NativeGroup* groups;
    size_t groupCount;
};

template <size_t F>
NativeFamilyTables nativeFamilyTables(const char* title, const NativeFunction (&functions)[F]) {
    return {title, functions, F, nullptr, 0, nullptr, 0};
}

template <size_t F, size_t C>
NativeFamilyTables nativeFamilyTables(const char* title, const NativeFunction (&functions)[F], const NativeConstant (&constants)[C]) {
    return {title, functions, F, constants, C, nullptr, 0};
}

template <size_t G>
NativeFamilyTables nativeFamilyTables(const char* title, const NativeGroup (&groups)[G]) {
    return {title, nullptr, 0, nullptr, 0, groups, G};
}

struct NativeFamily {
    void (*bind)(ScriptEngineDuktape& engine);
    NativeFamilyTables (*tables)();
};

const std::vector<NativeFamily>& getNativeFamilies();

// The families, each in its own file (Natives<Family>.cpp).
void bindImGuiModule(ScriptEngineDuktape& engine);
void bindJsSyncEditorFunctions(ScriptEngineDuktape& engine);
void bindLoggingFunctions(ScriptEngineDuktape& engine);
void bindSettingsFunctions(ScriptEngineDuktape& engine);
void bindInputFunctions(ScriptEngineDuktape& engine);
void bindTimerFunctions(ScriptEngineDuktape& engine);
void bindLoadingFunctions(ScriptEngineDuktape& engine);
void bindScreenFunctions(ScriptEngineDuktape& engine);
void bindInterpolationFunctions(ScriptEngineDuktape& engine);
void bindShaderFunctions(ScriptEngineDuktape& engine);
void bindCameraFunctions(ScriptEngineDuktape& engine);
void bindLightFunctions(ScriptEngineDuktape& engine);
void bindOpenGlFunctions(ScriptEngineDuktape& engine);
void bindModelFunctions(ScriptEngineDuktape& engine);
void bindTextFunctions(ScriptEngineDuktape& engine);
void bindImageFunctions(ScriptEngineDuktape& engine);
void bindFboFunctions(ScriptEngineDuktape& engine);
void bindMeshFunctions(ScriptEngineDuktape& engine);
void bindSocketFunctions(ScriptEngineDuktape& engine);
void bindShadertoyFunctions(ScriptEngineDuktape& engine);

NativeFamilyTables getImGuiTables();
NativeFamilyTables getSyncEditorTables();
NativeFamilyTables getLoggingTables();
NativeFamilyTables getSettingsTables();
NativeFamilyTables getInputTables();
NativeFamilyTables getTimerTables();
NativeFamilyTables getLoadingTables();
NativeFamilyTables getScreenTables();
NativeFamilyTables getInterpolationTables();
NativeFamilyTables getShaderTables();
NativeFamilyTables getCameraTables();
NativeFamilyTables getLightTables();
NativeFamilyTables getOpenGlTables();
NativeFamilyTables getModelTables();
NativeFamilyTables getTextTables();
NativeFamilyTables getImageTables();
NativeFamilyTables getFboTables();
NativeFamilyTables getMeshTables();
NativeFamilyTables getSocketTables();
NativeFamilyTables getShadertoyTables();

// The functions of the `ImGui` module object (it is not a global of its own).
std::vector<std::string> getImGuiFunctionNames();
// Both loading progress counters back to 0 (done at every engine start).
void resetLoadingProgress();
