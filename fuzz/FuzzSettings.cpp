// Both settings documents (settings.json and a demo's script.json) from any bytes: a document is
// taken or refused with a message, never half applied in a way that breaks what reads it.
#include "FuzzQuiet.h"
#include "FuzzTarget.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Settings::resetToDefaults();
    silenceLogger();
    Settings::loadSettingsFromString(text);
    // A document may set the log level: quiet again before the next reader.
    silenceLogger();
    DemoSettings::loadDemoSettingsFromString(text);
    // What the scripts receive of the settings must serialise whatever was read.
    Settings::serialize();
    DemoSettings::serialize();
    return 0;
}
