// Settings records from scripts. The external command templates, the log file and the project
// folder (which bounds every file a demo may read) belong to the user who runs the player, not
// to the demo: a script can neither change them in memory nor write them into the user's
// settings file.

#include "Logger.h"
#include "Settings.h"
#include "script/NativeFamilies.h"
#include "script/NativeHelpers.h"
#include "script/ScriptEngineDuktape.h"

#include <string>
#include <vector>

namespace {

// The "gui" keys a script must not touch, with their field.
struct ProtectedKey {
    const char* key;
    std::string GuiSettings::*field;
};

const ProtectedKey PROTECTED_KEYS[] = {
    {"glslValidatorCommand", &GuiSettings::glslValidatorCommand},
    {"glslValidatorHealthCommand", &GuiSettings::glslValidatorHealthCommand},
    {"logFile", &GuiSettings::logFile},
    {"projectPath", &GuiSettings::projectPath},
};

duk_ret_t duk_settingsLoadSettingsFromString(duk_context* ctx) {
    const char* json = native::getString(ctx, 0, "settingsLoadSettingsFromString");
    if (json == nullptr) {
        return 0;
    }
    GuiSettings before = Settings::gui;
    LimitsSettings limitsBefore = Settings::limits;
    Settings::loadSettingsFromString(json);
    if (Settings::limits != limitsBefore) {
        LOG_WARNING("Scripts cannot change the setting 'limits', keeping the user's");
        Settings::limits = limitsBefore;
    }
    for (const ProtectedKey& entry : PROTECTED_KEYS) {
        std::string& value = Settings::gui.*entry.field;
        if (value != before.*entry.field) {
            LOG_WARNING("Scripts cannot change the setting '%s', keeping '%s'", entry.key, (before.*entry.field).c_str());
            value = before.*entry.field;
        }
    }
    return 0;
}

duk_ret_t duk_settingsDemoLoadDemoSettingsFromString(duk_context* ctx) {
    const char* json = native::getString(ctx, 0, "settingsDemoLoadDemoSettingsFromString");
    if (json != nullptr) {
        DemoSettings::loadDemoSettingsFromString(json);
    }
    return 0;
}

duk_ret_t duk_settingsDemoSaveDemoSettings(duk_context*) {
    DemoSettings::saveDemoSettings("script.json");
    return 0;
}

duk_ret_t duk_settingsSaveSettings(duk_context*) {
    // The protected keys keep what the user's file says (absent ones stay absent, so they keep
    // their defaults or whatever the command line says next time); unknown keys survive.
    std::vector<std::string> keepStored;
    for (const ProtectedKey& entry : PROTECTED_KEYS) {
        keepStored.emplace_back(entry.key);
    }
    Settings::saveSettings("", keepStored);
    return 0;
}

duk_ret_t duk_settingsWindowSetWindowDimensions(duk_context* ctx) {
    Settings::window.setWindowDimensions(duk_get_uint(ctx, 0), duk_get_uint(ctx, 1));
    return 0;
}

const NativeFunction SETTINGS_FUNCTIONS[] = {
    {"settingsLoadSettingsFromString", duk_settingsLoadSettingsFromString, 1,
     "json",
     "nothing",
     "Merges a JSON settings text into the settings; the limits, the log file, the project folder and the validator commands keep the user's values (with a warning)."},
    {"settingsDemoLoadDemoSettingsFromString", duk_settingsDemoLoadDemoSettingsFromString, 1,
     "json",
     "nothing",
     "Merges a JSON text into the demo's settings (canvas, song, length, ...)."},
    {"settingsDemoSaveDemoSettings", duk_settingsDemoSaveDemoSettings, 0,
     "",
     "nothing",
     "Writes the demo's settings to script.json."},
    {"settingsSaveSettings", duk_settingsSaveSettings, 0,
     "",
     "nothing",
     "Writes the settings to the user's settings file; the protected keys keep what that file says."},
    {"settingsWindowSetWindowDimensions", duk_settingsWindowSetWindowDimensions, 2,
     "width, height",
     "nothing",
     "Sets the window size in the settings (used when the window is next made)."},
};

}  // namespace

void bindSettingsFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(SETTINGS_FUNCTIONS);
}

NativeFamilyTables getSettingsTables() {
    return nativeFamilyTables("Settings", SETTINGS_FUNCTIONS);
}
