#include "script/ScriptDuktape.h"

#include "Logger.h"
#include "script/DefinitionProblems.h"
#include "script/ScriptEngineDuktape.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdint>

namespace {

// While a script loads, objects created for scripts belong to it.
class OwnerScope {
public:
    OwnerScope(HandleRegistry& handles_, const void* owner_) : handles(handles_), owner(owner_) {
        handles.pushOwner(owner);
    }
    ~OwnerScope() { handles.popOwner(owner); }
    OwnerScope(const OwnerScope&) = delete;
    OwnerScope& operator=(const OwnerScope&) = delete;

private:
    HandleRegistry& handles;
    const void* owner;
};

}  // namespace

ScriptDuktape::ScriptDuktape(std::string path) : Script(std::move(path)) {
}

ScriptDuktape::~ScriptDuktape() {
    if (!ScriptEngineDuktape::isAlive()) {
        return;
    }
    if (loaded) {
        free();
    } else {
        ScriptEngineDuktape::getInstance().getHandles().releaseOwnedBy(this);
    }
}

bool ScriptDuktape::isSupported() {
    return getFileExtensionLowerCase() == "js";
}

bool ScriptDuktape::evaluate(const char* source, size_t length) {
    ScriptEngineDuktape& engine = ScriptEngineDuktape::getInstance();
    OwnerScope scope(engine.getHandles(), this);
    if (!initClassCall.empty() && !engine.evalString(initClassCall.c_str())) {
        setFailure("the code run before the script failed");
        return false;
    }
    std::string error;
    int line = 0;
    if (!engine.evaluateSource(getFilePath(), source, length, true, error, line)) {
        LOG_ERROR("Error in '%s': %s\n", getFilePath().c_str(), error.c_str());
        setFailure(error, line);
        return false;
    }
    // The demo's own init runs here: an error in it is reported at its line in this file. It
    // sets the whole demo up again, so the problems its definitions had are found anew.
    if (!initCall.empty()) {
        DefinitionProblems::getInstance().clear();
    }
    if (!initCall.empty() && !engine.evaluateSource(initCall, initCall.data(), initCall.size(), true, error, line, getFilePath())) {
        if (line > 0) {
            LOG_ERROR("eval failed for '%s': %s (%s:%d)\n", initCall.c_str(), error.c_str(), getFilePath().c_str(), line);
        } else {
            LOG_ERROR("eval failed for '%s': %s\n", initCall.c_str(), error.c_str());
        }
        setFailure(error, line);
        return false;
    }
    return true;
}

bool ScriptDuktape::load() {
    setLoadedModifiedTime(lastModified());
    setError(true);
    if (!loadSupportedFile()) {
        setFailure("could not read the file");
        return false;
    }
    const char* path = getFilePath().c_str();

    ScriptEngineDuktape& engine = ScriptEngineDuktape::getInstance();
    // A reload that does not even compile leaves the running version alone.
    if (loaded && !engine.checkScript(*this)) {
        LOG_WARNING("Keeping the last working version of the script. file:'%s'", path);
        return false;
    }
    if (loaded) {
        free();
    } else {
        // Left over from an earlier load that failed half way.
        engine.getHandles().releaseOwnedBy(this);
    }

    const char* source = reinterpret_cast<const char*>(getData());
    size_t length = static_cast<size_t>(getDataLength());
    if (!evaluate(source, length)) {
        if (lastGoodSource.empty()) {
            return false;
        }
        // It compiled but failed while running: what it left half done goes, and the version
        // that worked runs again. The failure stays recorded, so the tool keeps showing it.
        std::string message = getErrorMessage();
        int line = getErrorLine();
        LOG_WARNING("Running the last working version of the script again. file:'%s'", path);
        free();
        engine.getHandles().releaseOwnedBy(this);
        if (evaluate(lastGoodSource.data(), lastGoodSource.size())) {
            loaded = true;
        }
        setFailure(message, line);
        return false;
    }
    lastGoodSource.assign(source, length);

    uintptr_t address = reinterpret_cast<uintptr_t>(this);
    if (getFileScope() == FileScope::PROJECT) {
        LOG_INFO("Loaded script. file:'%s', pointer:0x%" PRIxPTR, path, address);
    } else {
        LOG_DEBUG("Loaded script. file:'%s', pointer:0x%" PRIxPTR, path, address);
    }
    loaded = true;
    setError(false);
    return true;
}

void ScriptDuktape::free() {
    if (!ScriptEngineDuktape::isAlive()) {
        loaded = false;
        return;
    }
    ScriptEngineDuktape& engine = ScriptEngineDuktape::getInstance();
    if (!exitCall.empty()) {
        engine.evalString(exitCall.c_str());
    }
    if (!exitClassCall.empty()) {
        engine.evalString(exitClassCall.c_str());
    }
    engine.getHandles().releaseOwnedBy(this);
    engine.garbageCollect();
    loaded = false;
    LOG_DEBUG("Deinitialized script. file:'%s', pointer:0x%" PRIxPTR, getFilePath().c_str(),
              reinterpret_cast<uintptr_t>(this));
}
