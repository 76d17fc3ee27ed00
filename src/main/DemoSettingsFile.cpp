#include "DemoSettingsFile.h"

#include "Settings.h"

DemoSettingsFile::DemoSettingsFile(std::string name) : File(std::move(name)) {}

void DemoSettingsFile::markRead() {
    setLoadedModifiedTime(lastModified());
}

bool DemoSettingsFile::load() {
    // Read or not, this version of the file has had its turn: a broken one is tried again when
    // it changes again, not every scan.
    markRead();
    std::string failure;
    if (!DemoSettings::loadDemoSettings(getFilePath(), failure)) {
        setFailure(failure);
        return false;
    }
    setError(false);
    if (reloadListener) {
        reloadListener();
    }
    return true;
}
