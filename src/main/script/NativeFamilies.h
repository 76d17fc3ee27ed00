#pragma once
// Native functions reach scripts family by family (logging, settings, images, frame buffers,
// ...). A family is one function that registers its natives on the engine; getNativeFamilies()
// lists them, and the engine's init() calls each in turn. To add a family: write
// `void bindXxxFunctions(ScriptEngineDuktape& engine)` next to its natives (file-local functions
// named duk_<script name>) and append it to the list in NativeFamilies.cpp.

#include <duktape.h>

#include <string>
#include <vector>

class ScriptEngineDuktape;

// One global function: its script name, the native, and its argument count (DUK_VARARGS for a
// variable count; with a fixed count missing arguments read as undefined, extras are dropped).
struct NativeFunction {
    const char* name;
    duk_c_function function;
    duk_idx_t argumentCount;
};

// One global number.
struct NativeConstant {
    const char* name;
    double value;
};

using NativeFamily = void (*)(ScriptEngineDuktape& engine);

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

// The functions of the `ImGui` module object (it is not a global of its own).
std::vector<std::string> getImGuiFunctionNames();
// Both loading progress counters back to 0 (done at every engine start).
void resetLoadingProgress();
