#include "io/FileRefreshManager.h"

#include "Logger.h"
// What the settings hold now (a demo's script.json can change it). The settings and io lean on
// each other, the one such tie kept: the settings read their own files through io's bounded reader.
#include "Settings.h"
#include "base/SystemTime.h"
#include "io/File.h"
#include "io/FileRefreshTarget.h"

#include <algorithm>
#include <cinttypes>
#include <chrono>
#include <string>
#include <system_error>

namespace {

// How long exit() waits for the watcher: a pass stops at the next file once asked, so only a
// file system that hangs inside one call keeps it longer.
constexpr int EXIT_WAIT_MS = 2000;

// For "pointer: 0x..." in messages: %p prints its own "0x" here.
uintptr_t address(const File* file) {
    return reinterpret_cast<uintptr_t>(file);
}

}  // namespace

FileRefreshManager& FileRefreshManager::getInstance() {
    static FileRefreshManager instance;
    return instance;
}

FileRefreshManager::~FileRefreshManager() {
    exit();
}

void FileRefreshManager::setTarget(FileRefreshTarget* target_) {
    target.store(target_);
}

std::vector<File*> FileRefreshManager::watchedFiles() {
    std::vector<File*> files;
    FileRefreshTarget* owner = target.load();
    if (owner != nullptr) {
        owner->collectWatchedFiles(files);
    }
    return files;
}

bool FileRefreshManager::start() {
    if (!Settings::gui.tool) {
        return true;
    }
    if (watcher.joinable() && !exit()) {
        LOG_ERROR("File refresh manager instance already running and could not stop");
        return false;
    }
    exitRequested.store(false);
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = false;
    }
    try {
        watcher = std::thread(&FileRefreshManager::markModified, this);
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        LOG_ERROR("Could not start file refresh manager thread");
        return false;
    }
    for (int i = 0; i < 10; i++) {
        SystemTime::sleepInMillis(10);
        if (running.load()) {
            return true;
        }
    }
    LOG_ERROR("Could not start file refresh manager thread");
    return false;
}

void FileRefreshManager::markModified() {
    running.store(true);
    std::unique_lock<std::mutex> lock(mutex);
    while (!exitRequested.load()) {
        int sleep = Settings::gui.fileRefreshThreadSleep;
        wake.wait_for(lock, std::chrono::milliseconds(sleep > 0 ? sleep : 1), [this]() { return exitRequested.load(); });
        if (exitRequested.load()) {
            break;
        }
        if (!reloadAll.load()) {
            lock.unlock();
            markFilesForRefresh();
            lock.lock();
        }
        // A file that changed but was not quiet yet is looked at again the moment it will be,
        // so a save reaches the screen within one sleep and its grace period, not two sleeps.
        uint64_t settles = settlesAt.exchange(0);
        while (settles != 0 && !exitRequested.load()) {
            uint64_t now = SystemTime::getTimeInMillis();
            if (now < settles) {
                wake.wait_for(lock, std::chrono::milliseconds(settles - now), [this]() { return exitRequested.load(); });
            }
            if (exitRequested.load() || reloadAll.load()) {
                break;
            }
            lock.unlock();
            markFilesForRefresh();
            lock.lock();
            settles = settlesAt.exchange(0);
        }
    }
    finished = true;
    wake.notify_all();
    lock.unlock();
    LOG_DEBUG("refreshModified thread exiting");
    // The last touch of this object: a watcher that exit() gave up on is done once it is clear.
    running.store(false);
}

bool FileRefreshManager::exit() {
    if (!watcher.joinable()) {
        return true;
    }
    LOG_TRACE("Stopping file refresh manager");
    std::unique_lock<std::mutex> lock(mutex);
    exitRequested.store(true);
    wake.notify_all();
    bool stopped = wake.wait_for(lock, std::chrono::milliseconds(EXIT_WAIT_MS), [this]() { return finished; });
    lock.unlock();
    if (!stopped) {
        // Left behind rather than waited for forever: it touches no file once it wakes up,
        // since it checks the exit request before each one.
        LOG_ERROR("File refresh manager thread did not stop within %d ms, leaving it behind", EXIT_WAIT_MS);
        watcher.detach();
        return false;
    }
    watcher.join();
    lock.lock();
    pending.clear();
    reloadAll.store(false);
    return true;
}

bool FileRefreshManager::isModified() {
    std::lock_guard<std::mutex> lock(mutex);
    return !pending.empty();
}

size_t FileRefreshManager::appendPending(const std::vector<File*>& files) {
    size_t added = 0;
    for (File* file : files) {
        if (std::find(pending.begin(), pending.end(), file) == pending.end()) {
            pending.push_back(file);
            added++;
        }
    }
    return added;
}

size_t FileRefreshManager::markFilesForRefresh() {
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Nothing new is marked until the main thread has reloaded what waits.
        if (!pending.empty() || reloading) {
            return pending.size();
        }
        generation = reloadGeneration;
    }

    std::vector<File*> marked;
    uint64_t settles = 0;
    for (File* file : watchedFiles()) {
        if (exitRequested.load()) {
            return 0;
        }
        if (file->getFileScope() == FileScope::EMBEDDED) {
            continue;
        }
        // A pass over n files takes at least n ms, so the watcher never hogs a core. Built-in
        // files cost nothing to skip, so they add no wait to the pass.
        SystemTime::sleepInMillis(1);
        uint64_t fileSettlesAt = 0;
        if (reloadAll.load() || file->modified(fileSettlesAt)) {
            marked.push_back(file);
        } else if (fileSettlesAt != 0 && (settles == 0 || fileSettlesAt < settles)) {
            settles = fileSettlesAt;
        }
    }
    // Only a wait shorter than the next regular pass is worth noting.
    int sleep = Settings::gui.fileRefreshThreadSleep;
    if (settles != 0 && settles < SystemTime::getTimeInMillis() + static_cast<uint64_t>(sleep > 0 ? sleep : 0)) {
        settlesAt.store(settles);
    }
    if (marked.empty()) {
        return 0;
    }

    size_t waiting = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (exitRequested.load() || reloading || generation != reloadGeneration || !pending.empty()) {
            return pending.size();
        }
        appendPending(marked);
        waiting = pending.size();
    }
    for (File* file : marked) {
        LOG_INFO("Marking file '%s' for refresh. pointer: 0x%" PRIxPTR, file->getFilePath().c_str(), address(file));
    }
    return waiting;
}

void FileRefreshManager::markFileForRefresh(File& file) {
    LOG_INFO("Requesting refresh for file: %s", file.getFilePath().c_str());
    std::lock_guard<std::mutex> lock(mutex);
    appendPending({&file});
}

void FileRefreshManager::forceReload() {
    if (reloadAll.load()) {
        LOG_WARNING("Reload in progress");
        return;
    }
    LOG_INFO("User requested reload");
    reloadAll.store(true);

    std::vector<File*> marked;
    for (File* file : watchedFiles()) {
        if (file->getFileScope() != FileScope::EMBEDDED) {
            marked.push_back(file);
        }
    }
    size_t added = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!reloading) {
            added = appendPending(marked);
            // A watcher pass running now drops what it found.
            reloadGeneration++;
        }
    }
    if (added == 0) {
        LOG_WARNING("No files marked for reload");
        reloadAll.store(false);
        return;
    }
    for (File* file : marked) {
        LOG_INFO("Marking file '%s' for refresh. pointer: 0x%" PRIxPTR, file->getFilePath().c_str(), address(file));
    }
}

void FileRefreshManager::reloadModified() {
    std::vector<File*> batch;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (pending.empty() || reloading) {
            return;
        }
        batch.swap(pending);
        reloading = true;
        reloadGeneration++;
    }

    uint64_t startTime = SystemTime::getTimeInMillis();
    FileRefreshTarget* owner = target.load();
    if (owner != nullptr) {
        owner->resetTitle();
    }
    bool wasPaused = owner != nullptr && owner->isTimerPaused();
    bool forced = reloadAll.load();
    if (forced) {
        LOG_INFO("Reloading %d file(s)", static_cast<int>(batch.size()));
        if (owner != nullptr && !wasPaused) {
            owner->pauseTimer(true);
        }
    }

    std::vector<File*> mended;
    for (File* file : batch) {
        if (file == nullptr) {
            LOG_ERROR("NULL file in reloading");
            continue;
        }
        LOG_INFO("Reloading file '%s'. pointer: 0x%" PRIxPTR, file->getFilePath().c_str(), address(file));
        // A file that fails to load has said why and keeps its last good state; it is tried
        // again when it changes again.
        bool wasBroken = file->getError();
        if (file->load() && wasBroken && !file->getError()) {
            mended.push_back(file);
        }
    }
    if (owner != nullptr && !mended.empty()) {
        owner->brokenFilesMended(mended);
    }

    LOG_DEBUG("Reloaded %d file(s) in %u ms", static_cast<int>(batch.size()),
              static_cast<unsigned>(SystemTime::getTimeInMillis() - startTime));
    if (owner != nullptr) {
        owner->forceRedraw();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        reloading = false;
        reloadGeneration++;
    }
    reloadCount.fetch_add(1);

    if (forced) {
        reloadAll.store(false);
        if (owner != nullptr && !wasPaused) {
            owner->pauseTimer(false);
        }
    }
}
