// Settings records from scripts. The external command templates and the log file belong to the
// user who runs the player, not to the demo: a script can neither change them in memory nor
// write them into the user's settings file.

#include "Logger.h"
#include "Settings.h"
#include "base/JsonFields.h"
#include "io/FileContents.h"
#include "script/NativeFamilies.h"
#include "script/NativeHelpers.h"
#include "script/ScriptEngineDuktape.h"

#include <nlohmann/json.hpp>

#include <string>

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
};

duk_ret_t duk_settingsLoadSettingsFromString(duk_context* ctx) {
    const char* json = native::getString(ctx, 0, "settingsLoadSettingsFromString");
    if (json == nullptr) {
        return 0;
    }
    GuiSettings before = Settings::gui;
    Settings::loadSettingsFromString(json);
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

// The protected keys as the user's file has them; absent ones stay absent, so they keep
// their defaults (or whatever the command line says) next time.
void keepUsersProtectedValues(nlohmann::json& document, const std::string& path) {
    nlohmann::json stored;
    std::string text;
    if (readWholeFile(path, text)) {
        try {
            stored = parseJsonDocument(text);
        } catch (const std::exception&) {
            stored = nlohmann::json();
        }
    }
    const nlohmann::json* storedGui = nullptr;
    if (stored.is_object() && stored.contains("gui") && stored["gui"].is_object()) {
        storedGui = &stored["gui"];
    }
    nlohmann::json& gui = document["gui"];
    for (const ProtectedKey& entry : PROTECTED_KEYS) {
        if (storedGui != nullptr && storedGui->contains(entry.key)) {
            gui[entry.key] = (*storedGui)[entry.key];
        } else {
            gui.erase(entry.key);
        }
    }
}

duk_ret_t duk_settingsSaveSettings(duk_context*) {
    const std::string path = Settings::settingsFile;
    LOG_INFO("Saving settings. file:'%s'", path.c_str());
    std::string content;
    try {
        nlohmann::json document = nlohmann::json::parse(Settings::serialize());
        keepUsersProtectedValues(document, path);
        content = document.dump(4) + "\n";
    } catch (const std::exception& e) {
        LOG_ERROR("Could not parse json! file:'%s', message:'%s'", path.c_str(), e.what());
        return 0;
    }
    std::string error;
    if (!writeFileAtomically(path, content, error)) {
        LOG_ERROR("Could not save settings! file:'%s', message:'%s'", path.c_str(), error.c_str());
    }
    return 0;
}

duk_ret_t duk_settingsWindowSetWindowDimensions(duk_context* ctx) {
    Settings::window.setWindowDimensions(duk_get_uint(ctx, 0), duk_get_uint(ctx, 1));
    return 0;
}

const NativeFunction SETTINGS_FUNCTIONS[] = {
    {"settingsLoadSettingsFromString", duk_settingsLoadSettingsFromString, 1},
    {"settingsDemoLoadDemoSettingsFromString", duk_settingsDemoLoadDemoSettingsFromString, 1},
    {"settingsDemoSaveDemoSettings", duk_settingsDemoSaveDemoSettings, 0},
    {"settingsSaveSettings", duk_settingsSaveSettings, 0},
    {"settingsWindowSetWindowDimensions", duk_settingsWindowSetWindowDimensions, 2},
};

}  // namespace

void bindSettingsFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(SETTINGS_FUNCTIONS);
}
