// The `ImGui` script module the start menu is written with. Scripts see the enumeration values
// of the Dear ImGui version the menu script was written for (1.53); this build links 1.86,
// whose numbering differs (style variables, keys), so every value is translated here, and a
// value without a counterpart is refused with a warning instead of reaching the library.
//
// Dear ImGui asserts (aborts) on misuse: a call outside a frame, End() without Begin(), a pop
// of an empty stack, a float pushed into a two-component style variable, a condition that is
// not a single flag. Scripts are outside input, so each of those is checked before the call
// and refused with a warning; what a script leaves open is closed at End() and Render().

#include "Logger.h"
#include "ui/ImGuiRecovery.h"
#include "script/NativeFamilies.h"
#include "script/NativeHelpers.h"
#include "script/ScriptEngineDuktape.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Script-side (1.53) values.
constexpr int SCRIPT_KEY_COUNT = 19;
const ImGuiKey SCRIPT_KEYS[SCRIPT_KEY_COUNT] = {
    ImGuiKey_Tab,  ImGuiKey_LeftArrow, ImGuiKey_RightArrow, ImGuiKey_UpArrow,   ImGuiKey_DownArrow,
    ImGuiKey_PageUp, ImGuiKey_PageDown, ImGuiKey_Home,      ImGuiKey_End,       ImGuiKey_Delete,
    ImGuiKey_Backspace, ImGuiKey_Enter, ImGuiKey_Escape,    ImGuiKey_A,         ImGuiKey_C,
    ImGuiKey_V,    ImGuiKey_X,         ImGuiKey_Y,          ImGuiKey_Z,
};

struct FlagTranslation {
    int script;
    int library;
};

const FlagTranslation WINDOW_FLAGS[] = {
    {1, ImGuiWindowFlags_NoTitleBar},          {2, ImGuiWindowFlags_NoResize},
    {4, ImGuiWindowFlags_NoMove},              {8, ImGuiWindowFlags_NoScrollbar},
    {16, ImGuiWindowFlags_NoScrollWithMouse},  {32, ImGuiWindowFlags_NoCollapse},
    {64, ImGuiWindowFlags_AlwaysAutoResize},   {256, ImGuiWindowFlags_NoSavedSettings},
};

// Only single-float style variables can go through the float form of PushStyleVar.
const FlagTranslation STYLE_VARS[] = {
    {0, ImGuiStyleVar_Alpha},
    {2, ImGuiStyleVar_WindowRounding},
};

// Windows begun by scripts and not yet ended, in the current frame: a script may only end its
// own windows, never the editor's.
int scriptWindowFrame = -1;
int scriptWindows = 0;

bool hasContext(const char* caller) {
    if (ImGui::GetCurrentContext() == nullptr) {
        native::reportUnavailable(caller, "a Dear ImGui context is");
        return false;
    }
    return true;
}

// Widgets and windows are only valid between the start and the end of a frame.
bool inFrame(const char* caller) {
    if (!hasContext(caller)) {
        return false;
    }
    ImGuiContext& g = *GImGui;
    if (!g.WithinFrameScope || g.CurrentWindow == nullptr) {
        LOG_WARNING("ImGui.%s(): called outside a Dear ImGui frame, ignored", caller);
        return false;
    }
    if (scriptWindowFrame != g.FrameCount) {
        scriptWindowFrame = g.FrameCount;
        scriptWindows = 0;
    }
    return true;
}

bool translateCondition(duk_context* ctx, duk_idx_t index, const char* caller, ImGuiCond& condition) {
    unsigned value = duk_get_uint(ctx, index);
    // The library takes 0 or exactly one of its four condition flags, the same in both versions.
    if (value == 0 || value == ImGuiCond_Always || value == ImGuiCond_Once || value == ImGuiCond_FirstUseEver ||
        value == ImGuiCond_Appearing) {
        condition = static_cast<ImGuiCond>(value);
        return true;
    }
    LOG_WARNING("ImGui.%s(): unknown condition %u, ignored", caller, value);
    return false;
}

ImGuiWindowFlags translateWindowFlags(int flags) {
    ImGuiWindowFlags translated = 0;
    int known = 0;
    for (const FlagTranslation& flag : WINDOW_FLAGS) {
        if ((flags & flag.script) != 0) {
            translated |= flag.library;
        }
        known |= flag.script;
    }
    if ((flags & ~known) != 0) {
        LOG_WARNING("ImGui.Begin(): unsupported window flags 0x%x ignored", static_cast<unsigned>(flags & ~known));
    }
    return translated;
}

// A script's number as a float ImGui can take: finite and within [low, high], or false. Past a
// float's range the conversion itself is undefined, and ImGui indexes its tables with sizes
// and radii (a negative window rounding read outside one and crashed).
bool toFloatWithin(double value, double low, double high, float& result) {
    if (!std::isfinite(value) || value < low || value > high) {
        return false;
    }
    result = static_cast<float>(value);
    return true;
}

// Positions, sizes and widths: far beyond any screen, well inside a float.
constexpr double MAX_EXTENT = 1e6;

// Reads {x, y} at `index`; false (nothing read) for a non-object or numbers that are not finite or
// beyond MAX_EXTENT.
bool readVector(duk_context* ctx, duk_idx_t index, const char* caller, ImVec2& vector) {
    if (!duk_is_object(ctx, index)) {
        LOG_WARNING("ImGui.%s(): argument %d is not an {x, y} object, ignored", caller, static_cast<int>(index) + 1);
        return false;
    }
    duk_get_prop_string(ctx, index, "x");
    double x = duk_to_number(ctx, -1);
    duk_get_prop_string(ctx, index, "y");
    double y = duk_to_number(ctx, -1);
    duk_pop_2(ctx);
    float fx = 0.0f;
    float fy = 0.0f;
    if (!toFloatWithin(x, -MAX_EXTENT, MAX_EXTENT, fx) || !toFloatWithin(y, -MAX_EXTENT, MAX_EXTENT, fy)) {
        LOG_WARNING("ImGui.%s(): x and y must be finite numbers from -1e6 to 1e6, ignored", caller);
        return false;
    }
    vector = ImVec2(fx, fy);
    return true;
}

// The library asserts on a widget whose label hashes to its window's own ID ("", "###").
bool isLabel(const char* label, const char* caller) {
    ImGuiWindow* window = GImGui->CurrentWindow;
    if (window->GetID(label) == window->ID) {
        LOG_WARNING("ImGui.%s(): label '%s' gives the widget no ID of its own, ignored", caller, label);
        return false;
    }
    return true;
}

bool isHolder(duk_context* ctx, duk_idx_t index, const char* caller) {
    if (!duk_is_object(ctx, index)) {
        LOG_WARNING("ImGui.%s(): argument %d is not a value holder {v}, ignored", caller, static_cast<int>(index) + 1);
        return false;
    }
    return true;
}

duk_ret_t duk_SetNextWindowPos(duk_context* ctx) {
    ImVec2 position;
    ImGuiCond condition = 0;
    if (!inFrame("SetNextWindowPos") || !readVector(ctx, 0, "SetNextWindowPos", position) ||
        !translateCondition(ctx, 1, "SetNextWindowPos", condition)) {
        return 0;
    }
    ImGui::SetNextWindowPos(position, condition, ImVec2(0.0f, 0.0f));
    return 0;
}

duk_ret_t duk_SetNextWindowSize(duk_context* ctx) {
    ImVec2 size;
    ImGuiCond condition = 0;
    if (!inFrame("SetNextWindowSize") || !readVector(ctx, 0, "SetNextWindowSize", size) ||
        !translateCondition(ctx, 1, "SetNextWindowSize", condition)) {
        return 0;
    }
    ImGui::SetNextWindowSize(size, condition);
    return 0;
}

duk_ret_t duk_PushItemWidth(duk_context* ctx) {
    double width = duk_get_number(ctx, 0);
    if (!inFrame("PushItemWidth")) {
        return 0;
    }
    float itemWidth = 0.0f;
    if (!toFloatWithin(width, -MAX_EXTENT, MAX_EXTENT, itemWidth)) {
        LOG_WARNING("ImGui.PushItemWidth(): width must be a finite number from -1e6 to 1e6, ignored");
        return 0;
    }
    ImGui::PushItemWidth(itemWidth);
    return 0;
}

duk_ret_t duk_PopItemWidth(duk_context*) {
    if (!inFrame("PopItemWidth")) {
        return 0;
    }
    if (GImGui->CurrentWindow->DC.ItemWidthStack.Size <= 0) {
        LOG_WARNING("ImGui.PopItemWidth(): no item width pushed in this window, ignored");
        return 0;
    }
    ImGui::PopItemWidth();
    return 0;
}

duk_ret_t duk_BeginGroup(duk_context*) {
    if (inFrame("BeginGroup")) {
        ImGui::BeginGroup();
    }
    return 0;
}

duk_ret_t duk_EndGroup(duk_context*) {
    if (!inFrame("EndGroup")) {
        return 0;
    }
    ImGuiContext& g = *GImGui;
    if (g.GroupStack.Size <= g.CurrentWindowStack.back().StackSizesOnBegin.SizeOfGroupStack) {
        LOG_WARNING("ImGui.EndGroup(): no group begun in this window, ignored");
        return 0;
    }
    ImGui::EndGroup();
    return 0;
}

duk_ret_t duk_Separator(duk_context*) {
    if (inFrame("Separator")) {
        ImGui::Separator();
    }
    return 0;
}

duk_ret_t duk_PushStyleVar(duk_context* ctx) {
    int variable = duk_get_int(ctx, 0);
    double value = duk_get_number(ctx, 1);
    if (!inFrame("PushStyleVar")) {
        return 0;
    }
    for (const FlagTranslation& entry : STYLE_VARS) {
        if (entry.script == variable) {
            // Alpha is a fraction; a rounding is a radius in pixels.
            const double high = entry.library == ImGuiStyleVar_Alpha ? 1.0 : 1000.0;
            float styleValue = 0.0f;
            if (!toFloatWithin(value, 0.0, high, styleValue)) {
                LOG_WARNING("ImGui.PushStyleVar(): value must be a number from 0 to %g, ignored", high);
                return 0;
            }
            ImGui::PushStyleVar(entry.library, styleValue);
            return 0;
        }
    }
    LOG_WARNING("ImGui.PushStyleVar(): unsupported style variable %d, ignored", variable);
    return 0;
}

duk_ret_t duk_PopStyleVar(duk_context*) {
    if (!inFrame("PopStyleVar")) {
        return 0;
    }
    if (GImGui->StyleVarStack.Size <= 0) {
        LOG_WARNING("ImGui.PopStyleVar(): no style variable pushed, ignored");
        return 0;
    }
    ImGui::PopStyleVar();
    return 0;
}

duk_ret_t duk_SetWindowFontScale(duk_context* ctx) {
    double scale = duk_get_number(ctx, 0);
    if (!inFrame("SetWindowFontScale")) {
        return 0;
    }
    float fontScale = 0.0f;
    if (!toFloatWithin(scale, 0.01, 100.0, fontScale)) {
        LOG_WARNING("ImGui.SetWindowFontScale(): scale must be a number from 0.01 to 100, ignored");
        return 0;
    }
    ImGui::SetWindowFontScale(fontScale);
    return 0;
}

duk_ret_t duk_Button(duk_context* ctx) {
    const char* label = native::getString(ctx, 0, "ImGui.Button");
    bool clicked = label != nullptr && inFrame("Button") && isLabel(label, "Button") && ImGui::Button(label, ImVec2(0.0f, 0.0f));
    duk_push_boolean(ctx, clicked);
    return 1;
}

// Shown as it is: a script's text is never a format string.
duk_ret_t duk_Text(duk_context* ctx) {
    const char* text = native::getString(ctx, 0, "ImGui.Text");
    if (text != nullptr && inFrame("Text")) {
        ImGui::TextUnformatted(text);
    }
    return 0;
}

// The largest text capacity a script may ask for.
constexpr duk_uint_t MAX_TEXT_SIZE = 1u << 20;

duk_ret_t duk_InputText(duk_context* ctx) {
    const char* label = native::getString(ctx, 0, "ImGui.InputText");
    if (label == nullptr || !isHolder(ctx, 1, "InputText") || !inFrame("InputText") || !isLabel(label, "InputText")) {
        return 0;
    }
    duk_get_prop_string(ctx, 1, "v");
    duk_size_t length = 0;
    const char* text = duk_safe_to_lstring(ctx, -1, &length);
    duk_get_prop_string(ctx, 1, "size");
    duk_uint_t size = duk_get_uint(ctx, -1);
    duk_pop(ctx);
    if (size > MAX_TEXT_SIZE) {
        LOG_WARNING("ImGui.InputText(): size %u too large, using %u", static_cast<unsigned>(size),
                    static_cast<unsigned>(MAX_TEXT_SIZE));
        size = MAX_TEXT_SIZE;
    }
    // A buffer on the script heap: it is collected even if writing the result back throws.
    auto* buffer = static_cast<char*>(duk_push_fixed_buffer(ctx, size + 1));
    size_t copied = length < size ? length : size;
    std::memcpy(buffer, text, copied);
    buffer[copied] = '\0';
    ImGui::InputText(label, buffer, size + 1, 0);
    buffer[size] = '\0';
    duk_push_string(ctx, buffer);
    duk_put_prop_string(ctx, 1, "v");
    return 0;
}

duk_ret_t duk_Checkbox(duk_context* ctx) {
    const char* label = native::getString(ctx, 0, "ImGui.Checkbox");
    if (label == nullptr || !isHolder(ctx, 1, "Checkbox") || !inFrame("Checkbox") || !isLabel(label, "Checkbox")) {
        return 0;
    }
    duk_get_prop_string(ctx, 1, "v");
    bool value = duk_to_boolean(ctx, -1) != 0;
    ImGui::Checkbox(label, &value);
    duk_push_boolean(ctx, value);
    duk_put_prop_string(ctx, 1, "v");
    return 0;
}

duk_ret_t duk_Begin(duk_context* ctx) {
    const char* name = native::getString(ctx, 0, "ImGui.Begin");
    int flags = duk_get_int(ctx, 2);
    if (name == nullptr || !inFrame("Begin")) {
        return 0;
    }
    if (name[0] == '\0') {
        LOG_WARNING("ImGui.Begin(): a window needs a name, ignored");
        return 0;
    }
    bool holder = duk_is_object(ctx, 1);
    bool open = true;
    if (holder) {
        duk_get_prop_string(ctx, 1, "v");
        open = duk_to_boolean(ctx, -1) != 0;
    }
    ImGui::Begin(name, holder ? &open : nullptr, translateWindowFlags(flags));
    scriptWindows++;
    if (holder) {
        duk_push_boolean(ctx, open);
        duk_put_prop_string(ctx, 1, "v");
    }
    return 0;
}

// Ends the innermost script window, closing what the script left open inside it.
void endScriptWindow() {
    ImGui::ErrorCheckEndWindowRecover(logImGuiRecovery, imGuiRecoveryPrefix("ImGui"));
    ImGui::End();
    scriptWindows--;
}

duk_ret_t duk_End(duk_context*) {
    if (!inFrame("End")) {
        return 0;
    }
    ImGuiContext& g = *GImGui;
    if (scriptWindows <= 0 || g.CurrentWindowStack.Size <= 1 ||
        (g.CurrentWindow->Flags & ImGuiWindowFlags_ChildWindow) != 0) {
        LOG_WARNING("ImGui.End(): no window begun by a script is open, ignored");
        return 0;
    }
    endScriptWindow();
    return 0;
}

duk_ret_t duk_Combo(duk_context* ctx) {
    const char* label = native::getString(ctx, 0, "ImGui.Combo");
    duk_size_t length = 0;
    const char* items = duk_get_lstring(ctx, 2, &length);
    if (label == nullptr || !isHolder(ctx, 1, "Combo") || !inFrame("Combo") || !isLabel(label, "Combo")) {
        return 0;
    }
    if (items == nullptr) {
        LOG_WARNING("ImGui.Combo(): argument 3 is not a string, ignored");
        return 0;
    }
    duk_get_prop_string(ctx, 1, "v");
    int current = duk_to_int(ctx, -1);
    // The library reads entries up to an empty one; two more NULs end the list whatever the
    // script's string holds.
    auto* list = static_cast<char*>(duk_push_fixed_buffer(ctx, length + 2));
    std::memcpy(list, items, length);
    ImGui::Combo(label, &current, list, -1);
    duk_push_int(ctx, current);
    duk_put_prop_string(ctx, 1, "v");
    return 0;
}

duk_ret_t duk_GetKeyIndex(duk_context* ctx) {
    int key = duk_get_int(ctx, 0);
    int index = -1;
    if (hasContext("GetKeyIndex")) {
        if (key >= 0 && key < SCRIPT_KEY_COUNT) {
            index = ImGui::GetKeyIndex(SCRIPT_KEYS[key]);
        } else {
            LOG_WARNING("ImGui.GetKeyIndex(): unknown key %d", key);
        }
    }
    duk_push_int(ctx, index);
    return 1;
}

duk_ret_t duk_IsKeyPressed(duk_context* ctx) {
    int index = duk_get_int(ctx, 0);
    bool repeat = duk_get_boolean(ctx, 1) != 0;
    bool pressed = false;
    if (hasContext("IsKeyPressed") && index >= 0 && index < IM_ARRAYSIZE(ImGui::GetIO().KeysDown)) {
        pressed = ImGui::IsKeyPressed(index, repeat);
    }
    duk_push_boolean(ctx, pressed);
    return 1;
}

duk_ret_t duk_SameLine(duk_context*) {
    if (inFrame("SameLine")) {
        ImGui::SameLine(0.0f, -1.0f);
    }
    return 0;
}

duk_ret_t duk_Render(duk_context*) {
    if (!inFrame("Render")) {
        return 0;
    }
    while (scriptWindows > 0 && GImGui->CurrentWindowStack.Size > 1) {
        LOG_WARNING("ImGui.Render(): window '%s' was not ended, ending it", GImGui->CurrentWindow->Name);
        endScriptWindow();
    }
    ImGui::ErrorCheckEndFrameRecover(logImGuiRecovery, imGuiRecoveryPrefix("ImGui"));
    ImGui::Render();
    ImGuiIO& io = ImGui::GetIO();
    // Drawn through the OpenGL 3 back end when the menu installed it; without it the frame is
    // only ended.
    if (io.BackendRendererUserData != nullptr && io.BackendRendererName != nullptr &&
        std::strncmp(io.BackendRendererName, "imgui_impl_opengl3", 18) == 0 && native::hasGraphicsContext("ImGui.Render")) {
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }
    return 0;
}

const duk_function_list_entry IMGUI_FUNCTIONS[] = {
    {"SetNextWindowPos", duk_SetNextWindowPos, 2},
    {"SetNextWindowSize", duk_SetNextWindowSize, 2},
    {"PushItemWidth", duk_PushItemWidth, 1},
    {"PopItemWidth", duk_PopItemWidth, 0},
    {"BeginGroup", duk_BeginGroup, 0},
    {"EndGroup", duk_EndGroup, 0},
    {"Separator", duk_Separator, 0},
    {"PushStyleVar", duk_PushStyleVar, 2},
    {"SetWindowFontScale", duk_SetWindowFontScale, 1},
    {"Button", duk_Button, 1},
    {"Text", duk_Text, 1},
    {"InputText", duk_InputText, 2},
    {"Checkbox", duk_Checkbox, 2},
    {"Begin", duk_Begin, 3},
    {"Combo", duk_Combo, 3},
    {"GetKeyIndex", duk_GetKeyIndex, 1},
    {"IsKeyPressed", duk_IsKeyPressed, 2},
    {"SameLine", duk_SameLine, 0},
    {"End", duk_End, 0},
    {"PopStyleVar", duk_PopStyleVar, 0},
    {"Render", duk_Render, 0},
    {nullptr, nullptr, 0},
};

const duk_number_list_entry SET_COND[] = {{"Always", 1}, {nullptr, 0.0}};
const duk_number_list_entry STYLE_VAR[] = {{"WindowRounding", 2}, {nullptr, 0.0}};
const duk_number_list_entry WINDOW_FLAGS_CONSTANTS[] = {
    {"NoSavedSettings", 256}, {"NoTitleBar", 1}, {"NoResize", 2}, {"NoMove", 4}, {"NoCollapse", 32}, {nullptr, 0.0},
};
const duk_number_list_entry KEY[] = {
    {"Tab", 0},     {"LeftArrow", 1}, {"RightArrow", 2}, {"UpArrow", 3}, {"DownArrow", 4}, {"PageUp", 5},
    {"PageDown", 6}, {"Home", 7},     {"End", 8},        {"Delete", 9},  {"Backspace", 10}, {"Enter", 11},
    {"Escape", 12}, {"A", 13},        {"C", 14},         {"V", 15},      {"X", 16},         {"Y", 17},
    {"Z", 18},      {"COUNT", 19},    {nullptr, 0.0},
};

void putConstants(duk_context* ctx, const char* name, const duk_number_list_entry* constants) {
    duk_push_object(ctx);
    duk_put_number_list(ctx, -1, constants);
    duk_put_prop_string(ctx, -2, name);
}

const NativeGroup IMGUI_GROUPS[] = {
    {"ImGui functions",
     "ImGui.SetNextWindowPos, ImGui.SetNextWindowSize, ImGui.PushItemWidth, ImGui.PopItemWidth, ImGui.BeginGroup, "
     "ImGui.EndGroup, ImGui.Separator, ImGui.PushStyleVar, ImGui.PopStyleVar, ImGui.SetWindowFontScale, ImGui.Button, ImGui.Text, "
     "ImGui.InputText, ImGui.Checkbox, ImGui.Begin, ImGui.End, ImGui.Combo, ImGui.GetKeyIndex, ImGui.IsKeyPressed, "
     "ImGui.SameLine, ImGui.Render",
     "The same-named functions of Dear ImGui 1.86 (see its imgui.h), for the start menu. Differences: vectors are {x, y} "
     "objects; InputText, Checkbox, Combo and Begin's open flag take a holder {v} whose v the call updates (InputText "
     "also reads its capacity from size, at most 1 MiB), and they return nothing; Button returns true when clicked; Text shows its one argument as it is (no format); "
     "Combo takes its items as one string of NUL-separated entries; SetNextWindowPos and SetNextWindowSize take no "
     "pivot, SameLine no arguments, Button no size; a call outside a frame, a pop or End without its push or Begin, an "
     "unknown condition, flag or style variable is refused with a warning instead of asserting; Render ends what a "
     "script left open and draws through the OpenGL 3 back end when the menu installed it."},
    {"ImGui numbers",
     "ImGui.SetCond.Always, ImGui.StyleVar.WindowRounding, ImGui.WindowFlags.NoSavedSettings, "
     "ImGui.WindowFlags.NoTitleBar, ImGui.WindowFlags.NoResize, ImGui.WindowFlags.NoMove, ImGui.WindowFlags.NoCollapse, "
     "ImGui.Key.Tab ... ImGui.Key.Z, ImGui.Key.COUNT",
     "Dear ImGui 1.53's enumeration values, which the menu script was written for; each is translated to 1.86's. "
     "PushStyleVar also takes 0 (Alpha, 0 to 1); window rounding is 0 to 1000. GetKeyIndex takes a Key value and "
     "gives the index IsKeyPressed takes."},
};

}  // namespace

NativeFamilyTables getImGuiTables() {
    return nativeFamilyTables("ImGui module", IMGUI_GROUPS);
}

void bindImGuiModule(ScriptEngineDuktape& engine) {
    duk_context* ctx = engine.getContext();
    if (ctx == nullptr) {
        return;
    }
    scriptWindowFrame = -1;
    scriptWindows = 0;
    duk_push_global_object(ctx);
    duk_push_object(ctx);
    duk_put_function_list(ctx, -1, IMGUI_FUNCTIONS);
    putConstants(ctx, "SetCond", SET_COND);
    putConstants(ctx, "StyleVar", STYLE_VAR);
    putConstants(ctx, "WindowFlags", WINDOW_FLAGS_CONSTANTS);
    putConstants(ctx, "Key", KEY);
    duk_put_prop_string(ctx, -2, "ImGui");
    duk_pop(ctx);
}

// The functions of the module, for tests that call every native.
std::vector<std::string> getImGuiFunctionNames() {
    std::vector<std::string> names;
    for (const duk_function_list_entry* entry = IMGUI_FUNCTIONS; entry->key != nullptr; entry++) {
        names.push_back(entry->key);
    }
    return names;
}
