/*
 * Gathers raw pointers to the files held by the resource caches, the settings file and the sync
 * tracks into one list, and derives the error reports from that same list. The settings file is
 * the only one owned here, and it is listed only between watchSettingsFile() and
 * unwatchSettingsFile(). The two static helpers serve the step after a repair: one tells whether
 * the mended files matter to the definitions, the other loads the project's scripts again.
 */
#include "player/WatchedFiles.h"

#include "DemoSettingsFile.h"
#include "audio/AudioFile.h"
#include "graphics/Font.h"
#include "graphics/Image.h"
#include "graphics/Shader.h"
#include "graphics/model/Model.h"
#include "graphics/video/VideoFile.h"
#include "io/MemoryManager.h"
#include "script/DefinitionProblems.h"
#include "script/Script.h"
#include "sync/SyncRocket.h"

#include <algorithm>

namespace {

template <class T>
void appendCache(std::vector<File*>& files) {
    for (T* file : MemoryManager<T>::getInstance().snapshot()) {
        files.push_back(file);
    }
}

}  // namespace

// Defaulted here, where DemoSettingsFile is a complete type, as the unique_ptr needs to delete it.
WatchedFiles::WatchedFiles() = default;
WatchedFiles::~WatchedFiles() = default;

void WatchedFiles::watchSettingsFile(std::function<void()> reloaded) {
    settingsFile = std::make_unique<DemoSettingsFile>("script.json");
    settingsFile->markRead();
    settingsFile->setReloadListener(std::move(reloaded));
}

void WatchedFiles::unwatchSettingsFile() {
    // Destroys the file, so a pointer to it from an earlier collect() must no longer be used.
    settingsFile.reset();
}

// Appends without clearing `files`; the pointers stay owned by their caches.
void WatchedFiles::collect(std::vector<File*>& files) const {
    if (settingsFile != nullptr) {
        files.push_back(settingsFile.get());
    }
    appendCache<Image>(files);
    appendCache<AudioFile>(files);
    appendCache<VideoFile>(files);
    appendCache<Model>(files);
    appendCache<Font>(files);
    appendCache<Shader>(files);
    appendCache<Script>(files);
    SyncRocket::getInstance().collectTrackFiles(files);
}

std::vector<FileErrorReport> WatchedFiles::brokenFiles() const {
    std::vector<File*> files;
    collect(files);
    std::vector<File*> broken;
    for (File* file : files) {
        // Only a failed load records an order; the scripts' error switch sets the flag alone.
        if (file->getFileScope() == FileScope::PROJECT && file->getError() && file->getErrorOrder() > 0) {
            broken.push_back(file);
        }
    }
    // Lowest order first: files that failed as 7 and 3 are listed as 3, 7.
    std::sort(broken.begin(), broken.end(), [](File* a, File* b) { return a->getErrorOrder() < b->getErrorOrder(); });
    std::vector<FileErrorReport> reports;
    for (File* file : broken) {
        reports.push_back(FileErrorReport{file->getFilePath(), file->getErrorLine(), file->getErrorMessage()});
    }
    for (const DefinitionProblem& problem : DefinitionProblems::getInstance().list()) {
        reports.push_back(FileErrorReport{problem.file, problem.line, problem.message});
    }
    return reports;
}

bool WatchedFiles::mendsResources(const std::vector<File*>& mended) {
    // An empty list gives false, and so does one with only shaders, scripts or sound.
    return std::any_of(mended.begin(), mended.end(), [](File* file) {
        return dynamic_cast<Image*>(file) != nullptr || dynamic_cast<Model*>(file) != nullptr ||
               dynamic_cast<Font*>(file) != nullptr;
    });
}

void WatchedFiles::reloadProjectScripts() {
    for (Script* script : MemoryManager<Script>::getInstance().snapshot()) {
        if (script->getFileScope() == FileScope::PROJECT) {
            script->load();
        }
    }
}
