#include "script/ScriptDuktape.h"

#include "Logger.h"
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

bool ScriptDuktape::load() {
    setLoadedModifiedTime(lastModified());
    setError(true);
    if (!loadSupportedFile()) {
        return false;
    }
    const char* path = getFilePath().c_str();

    ScriptEngineDuktape& engine = ScriptEngineDuktape::getInstance();
    if (loaded) {
        free();
    } else {
        // Left over from an earlier load that failed half way.
        engine.getHandles().releaseOwnedBy(this);
    }

    OwnerScope scope(engine.getHandles(), this);
    if (!initClassCall.empty() && !engine.evalString(initClassCall.c_str())) {
        return false;
    }
    if (!engine.evalScript(*this)) {
        return false;
    }
    if (!initCall.empty() && !engine.evalString(initCall.c_str())) {
        return false;
    }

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
