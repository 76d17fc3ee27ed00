// The hot-reload manager on its own: files of a test's own (with a load() that counts) behind a
// stand-in for the player. The watcher marks what changed and stayed quiet for the grace
// period, never built-in files; forced reloads hold a running timer; the watcher and reloads
// that take the resource caches' lock never deadlock, also while files are saved in a tight
// loop; exit() never waits forever.

#include "Logger.h"
#include "Settings.h"
#include "io/File.h"
#include "io/FileRefreshManager.h"
#include "io/FileRefreshTarget.h"
#include "io/MemoryManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A file whose loads are counted and whose loaded text is kept; optionally a load takes the
// resource caches' lock, as a reloaded script does when it asks a cache for something.
class CountingFile : public File {
public:
    explicit CountingFile(const std::string& path, bool takesCacheLock = false) : File(path), takesCacheLock(takesCacheLock) {}

    bool load() override {
        if (takesCacheLock) {
            std::lock_guard<std::recursive_mutex> lock(MemoryManagerBase::getMutex());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        bool loaded = File::load();
        loads++;
        if (loaded) {
            std::lock_guard<std::mutex> lock(textMutex);
            texts.push_back(reinterpret_cast<const char*>(getData()));
        }
        return loaded;
    }

    std::atomic<int> loads{0};
    std::mutex textMutex;
    std::vector<std::string> texts;

private:
    bool takesCacheLock;
};

// The player's part: the files, under the caches' lock as the player copies them; the timer
// and the title as flags.
class FakePlayer : public FileRefreshTarget {
public:
    void collectWatchedFiles(std::vector<File*>& out) override {
        std::lock_guard<std::recursive_mutex> lock(MemoryManagerBase::getMutex());
        if (blockCollect) {
            while (blockCollect.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        out.insert(out.end(), files.begin(), files.end());
    }
    void resetTitle() override { titleResets++; }
    bool isTimerPaused() override { return paused; }
    void pauseTimer(bool pause) override {
        paused = pause;
        pauseCalls++;
    }
    void forceRedraw() override { redraws++; }
    void brokenFilesMended(const std::vector<File*>& mended) override { mendedFiles.insert(mendedFiles.end(), mended.begin(), mended.end()); }

    std::vector<File*> files;
    std::vector<File*> mendedFiles;
    std::atomic<bool> blockCollect{false};
    bool paused = false;
    int pauseCalls = 0;
    int titleResets = 0;
    int redraws = 0;
};

class FileRefreshManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::gui.tool = true;
        Settings::gui.fileRefreshThreadSleep = 5;
        Settings::gui.fileModifyGracePeriod = 20;
        Settings::logger.logLevel = LOG_LEVEL_INFO;
        manager.setTarget(&player);
    }
    void TearDown() override {
        manager.exit();
        manager.setTarget(nullptr);
    }

    // As editors save: under another name, then renamed over the file.
    void save(const std::string& name, const std::string& content) {
        std::string path = dir.file(name);
        test::writeFile(path + ".saving", content);
        ASSERT_EQ(std::rename((path + ".saving").c_str(), path.c_str()), 0);
    }

    // The files live as long as the fixture, so the watcher (stopped in TearDown) never sees
    // one destroyed.
    CountingFile* loadedFile(const std::string& name, const std::string& content, bool takesCacheLock = false) {
        dir.write(name, content);
        CountingFile* file = unloadedFile(name, takesCacheLock);
        EXPECT_TRUE(file->load());
        file->loads = 0;
        return file;
    }
    CountingFile* unloadedFile(const std::string& name, bool takesCacheLock = false) {
        files.push_back(std::make_unique<CountingFile>(dir.file(name), takesCacheLock));
        return files.back().get();
    }

    // Reloads as the frame loop does until `done` holds or the time is up.
    bool reloadUntil(const std::function<bool()>& done, int milliseconds = 3000) {
        auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (!done()) {
            if (Clock::now() > deadline) {
                return false;
            }
            if (manager.isModified()) {
                manager.reloadModified();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    test::SettingsGuard settings;
    test::TempDir dir;
    std::vector<std::unique_ptr<CountingFile>> files;
    FakePlayer player;
    FileRefreshManager manager;
};

TEST_F(FileRefreshManagerTest, ChangedProjectFilesReloadOnceBuiltInAndUnloadedOnesNever) {
    auto project = loadedFile("shader.fs", "one");
    auto builtIn = loadedFile("builtin.fs", "one");
    builtIn->setFileScope(FileScope::EMBEDDED);
    dir.write("unloaded.fs", "one");
    CountingFile* unloaded = unloadedFile("unloaded.fs");
    player.files = {project, builtIn, unloaded};
    ASSERT_TRUE(manager.start());
    ASSERT_TRUE(manager.isRunning());

    std::string log = test::captureOutput([&]() {
        save("shader.fs", "two, longer");
        save("builtin.fs", "two, longer");
        save("unloaded.fs", "two, longer");
        ASSERT_TRUE(reloadUntil([&]() { return project->loads.load() > 0; })) << "never reloaded";
        // Passes go on; nothing more is marked.
        reloadUntil([]() { return false; }, 200);
    });
    EXPECT_EQ(project->loads.load(), 1) << log;
    EXPECT_EQ(project->texts.back(), "two, longer");
    EXPECT_EQ(builtIn->loads.load(), 0) << log;
    EXPECT_EQ(unloaded->loads.load(), 0) << log;
    EXPECT_NE(log.find("Marking file '" + dir.file("shader.fs") + "' for refresh."), std::string::npos) << log;
    EXPECT_NE(log.find("Reloading file '" + dir.file("shader.fs") + "'."), std::string::npos) << log;
    EXPECT_EQ(log.find("builtin.fs' for refresh"), std::string::npos) << log;
    EXPECT_EQ(player.titleResets, 1);
    EXPECT_EQ(player.redraws, 1);
    EXPECT_EQ(player.pauseCalls, 0) << "only a forced reload holds the timer";
    EXPECT_TRUE(player.mendedFiles.empty()) << "nothing had failed";
}

TEST_F(FileRefreshManagerTest, OutsideToolModeNothingIsWatched) {
    Settings::gui.tool = false;
    auto project = loadedFile("shader.fs", "one");
    player.files = {project};
    EXPECT_TRUE(manager.start());
    EXPECT_FALSE(manager.isRunning());
    save("shader.fs", "two, longer");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(manager.isModified());
    // A single file asked for by hand is reloaded all the same.
    manager.markFileForRefresh(*project);
    manager.markFileForRefresh(*project);
    EXPECT_TRUE(manager.isModified());
    manager.reloadModified();
    EXPECT_EQ(project->loads.load(), 1);
}

struct ForcedCase {
    const char* name;
    bool withFiles;
    bool pausedBefore;
    const char* message;  // logged by the first forceReload()
    int loads;
    int pauseCalls;
};

TEST_F(FileRefreshManagerTest, ForcedReloadMarksEveryProjectFileAndHoldsOnlyARunningTimer) {
    const ForcedCase cases[] = {
        {"nothing watched", false, false, "No files marked for reload", 0, 0},
        {"running demo", true, false, "User requested reload", 1, 2},
        {"paused demo", true, true, "User requested reload", 1, 0},
    };
    for (const ForcedCase& forced : cases) {
        SCOPED_TRACE(forced.name);
        auto project = loadedFile("shader.fs", "one");
        auto builtIn = loadedFile("builtin.fs", "one");
        builtIn->setFileScope(FileScope::EMBEDDED);
        player.files.clear();
        if (forced.withFiles) {
            player.files = {project, builtIn};
        }
        player.paused = forced.pausedBefore;
        player.pauseCalls = 0;

        std::string log = test::captureOutput([&]() {
            manager.forceReload();
            // A second request while the first waits does not mark anything twice.
            manager.forceReload();
            manager.reloadModified();
        });
        EXPECT_NE(log.find(forced.message), std::string::npos) << log;
        if (forced.withFiles) {
            EXPECT_NE(log.find("Reload in progress"), std::string::npos) << log;
            EXPECT_NE(log.find("Reloading 1 file(s)"), std::string::npos) << log;
        }
        EXPECT_EQ(project->loads.load(), forced.loads);
        EXPECT_EQ(builtIn->loads.load(), 0);
        EXPECT_EQ(player.pauseCalls, forced.pauseCalls);
        EXPECT_EQ(player.paused, forced.pausedBefore);
        EXPECT_FALSE(manager.isReloadAll());
        EXPECT_FALSE(manager.isModified());
    }
}

// Fails the whole run instead of hanging it when `work` deadlocks.
void withinOrAbort(const char* what, int seconds, const std::function<void()>& work) {
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        fprintf(stderr, "%s did not finish within %d s: deadlock\n", what, seconds);
        std::abort();
    }
    done.get();
}

TEST_F(FileRefreshManagerTest, SavingInATightLoopNeitherDeadlocksNorReloadsHalfAFile) {
    // Every load takes the caches' lock, the copy of the watched files holds it: the order
    // that deadlocks when a pass holds that lock while it waits for the reload's.
    Settings::gui.fileRefreshThreadSleep = 1;
    Settings::gui.fileModifyGracePeriod = 2;
    std::vector<CountingFile*> saved;
    std::set<std::string> written;
    for (int i = 0; i < 4; i++) {
        saved.push_back(loadedFile("file" + std::to_string(i) + ".fs", "version 0 of file", true));
        player.files.push_back(saved.back());
    }
    written.insert("version 0 of file");
    ASSERT_TRUE(manager.start());

    std::atomic<bool> saving{true};
    std::vector<std::string> versions;
    for (int v = 1; v <= 50; v++) {
        // Sizes differ from save to save, so the grace period counts from each save.
        versions.push_back("version " + std::to_string(v) + " of file" + std::string(static_cast<size_t>(v % 7), '.'));
        written.insert(versions.back());
    }
    int forcedReloads = 0;
    test::captureOutput([&]() {
        withinOrAbort("saving and reloading", 60, [&]() {
            std::thread saver([&]() {
                auto end = Clock::now() + std::chrono::seconds(2);
                for (size_t n = 0; Clock::now() < end; n++) {
                    save("file" + std::to_string(n % saved.size()) + ".fs", versions[n % versions.size()]);
                }
                saving = false;
            });
            while (saving.load()) {
                if (manager.isModified()) {
                    manager.reloadModified();
                }
                if (forcedReloads < 20 && rand() % 50 == 0) {
                    manager.forceReload();
                    forcedReloads++;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            saver.join();
            // After the last save every file settles on its last text.
            reloadUntil([]() { return false; }, 300);
            EXPECT_TRUE(manager.exit());
        });
    });
    int loads = 0;
    for (CountingFile* file : saved) {
        loads += file->loads.load();
        std::lock_guard<std::mutex> lock(file->textMutex);
        for (const std::string& text : file->texts) {
            EXPECT_EQ(written.count(text), 1u) << "a load read a file half written: '" << text << "'";
        }
        EXPECT_EQ(file->texts.back(), test::readFile(file->getFilePath()));
    }
    EXPECT_GT(loads, 10) << "the saves were hardly ever reloaded";
}

TEST_F(FileRefreshManagerTest, ExitGivesUpOnAWatcherThatDoesNotStop) {
    auto project = loadedFile("shader.fs", "one");
    player.files = {project};
    ASSERT_TRUE(manager.start());
    // The watcher hangs inside a pass (as in a file system call that never returns).
    player.blockCollect = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string log;
    auto started = Clock::now();
    withinOrAbort("exit", 20, [&]() { log = test::captureOutput([&]() { EXPECT_FALSE(manager.exit()); }); });
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(5));
    EXPECT_NE(log.find("File refresh manager thread did not stop within"), std::string::npos) << log;
    // Once it comes back it stops at once, without touching a file.
    player.blockCollect = false;
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (manager.isRunning() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(manager.isRunning());
    EXPECT_EQ(project->loads.load(), 0);
}

}  // namespace
