#pragma once
// The demo's files as the tool watches them: every file of the resource caches in the order a
// reload visits them, script.json, and the sync tracks read from track files; and, of these,
// the broken ones as the error overlay lists them. The hot-reload watcher walks collect() on
// its own thread; the rest runs on the main thread.

#include "ui/ErrorOverlay.h"

#include <functional>
#include <memory>
#include <vector>

class DemoSettingsFile;
class File;

class WatchedFiles {
public:
    WatchedFiles();
    ~WatchedFiles();

    // Tool mode: script.json is watched too; `reloaded` runs after it was read again. Made
    // before the watcher starts and kept until it has stopped (unwatchSettingsFile).
    void watchSettingsFile(std::function<void()> reloaded);
    void unwatchSettingsFile();

    // Images, music, videos, models, fonts, shaders, scripts, then the sync tracks' files.
    void collect(std::vector<File*>& files) const;
    // The demo's files that failed to load, first failure first, then the definitions the
    // framework found broken.
    std::vector<FileErrorReport> brokenFiles() const;

    // Whether mending these files calls for the demo's scripts to run again: a picture, model
    // or font that had failed, which a definition drew with a placeholder.
    static bool mendsResources(const std::vector<File*>& mended);
    // Runs the demo's own scripts again (their init builds the definitions anew).
    static void reloadProjectScripts();

private:
    std::unique_ptr<DemoSettingsFile> settingsFile;
};
