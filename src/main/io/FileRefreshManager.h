#pragma once
// Hot reload in tool mode. A watcher thread looks at every watched file (FileRefreshTarget)
// every fileRefreshThreadSleep milliseconds and marks those changed on disk and quiet for their
// grace period; the main thread reloads the marked files between frames by calling their
// load() again, so every pointer to them stays valid. forceReload() (Ctrl+5) marks every
// project file at once; markFileForRefresh() marks one.
//
// Threads and locks: `mutex` guards only the pending list and the reload bookkeeping, and no
// other lock is ever taken while it is held, nor is it taken while another is held. A pass
// copies the watched files first (under the owners' locks, released again), checks them
// without any lock, and only then takes `mutex` to publish what it found; a reload takes the
// pending files out under `mutex` and loads them after releasing it, so a reloaded script may
// add to any cache. A pass that overlapped a reload (or found files already pending) drops
// what it found: the next pass looks again, and a file is never marked while it is reloaded.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class File;
class FileRefreshTarget;

class FileRefreshManager {
public:
    // The player's manager. Other instances are for tests.
    static FileRefreshManager& getInstance();

    FileRefreshManager() = default;
    ~FileRefreshManager();
    FileRefreshManager(const FileRefreshManager&) = delete;
    FileRefreshManager& operator=(const FileRefreshManager&) = delete;

    // Main thread, while no watcher runs; null removes it (nothing is then watched).
    void setTarget(FileRefreshTarget* target);

    // Starts the watcher in tool mode (outside it, returns true and starts nothing).
    bool start();
    // Stops the watcher, waiting a bounded time for it; false (with a message) when it did not
    // stop in time. Afterwards the manager can be started again.
    bool exit();
    bool isRunning() const { return running.load(); }

    // Files are waiting to be reloaded.
    bool isModified();
    // Reloads the waiting files (main thread).
    void reloadModified();
    // Marks every watched project file for reload (main thread).
    void forceReload();
    bool isReloadAll() const { return reloadAll.load(); }
    // Marks one file for reload on the next frame, changed or not.
    void markFileForRefresh(File& file);
    // One marking pass as the watcher runs it; returns the number of files waiting.
    size_t markFilesForRefresh();
    // How many reloads have run (each a batch of files); for tests and the benchmark.
    uint64_t getReloadCount() const { return reloadCount.load(); }

private:
    // The watcher thread's body.
    void markModified();
    // Appends the files not yet waiting; `mutex` held.
    size_t appendPending(const std::vector<File*>& files);
    std::vector<File*> watchedFiles();

    std::atomic<bool> reloadAll{false};
    std::atomic<bool> running{false};
    std::atomic<bool> exitRequested{false};
    std::vector<File*> pending;
    std::mutex mutex;
    // Wakes the watcher from its sleep when exit() is asked for, and exit() when it ends.
    std::condition_variable wake;
    bool finished = true;
    // A reload is running; and a counter moved at each reload's start and end, so a pass can
    // tell it overlapped one.
    bool reloading = false;
    uint64_t reloadGeneration = 0;
    std::atomic<uint64_t> reloadCount{0};
    // Wall-clock milliseconds at which the earliest changed-but-not-quiet file of the last pass
    // will be quiet, when that comes before the next regular pass; 0 for none.
    std::atomic<uint64_t> settlesAt{0};
    std::thread watcher;
    std::atomic<FileRefreshTarget*> target{nullptr};
};
