/*
 * Checks the cache that MemoryManager keeps for each resource type, using one type backed by files
 * and one that only has a name. A lookup returns the cached object or asks the type's
 * newInstance() for a new one, which may refuse by returning null. The managers are shared by the
 * whole process, so the fixture empties them after each test. The counters of living objects show
 * whether something was created, kept or destroyed.
 */
#include "Logger.h"
#include "Settings.h"
#include "io/MemoryManager.h"
#include "support/ProjectFolder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

// A file resource that counts its living instances and accepts the extension "res".
class CountedFile : public File {
public:
    // Objects are counted here and nowhere else. An implicit copy would lower the count when
    // destroyed without ever having raised it, so these objects are handled by pointer only.
    explicit CountedFile(std::string path) : File(std::move(path)) { alive++; }
    ~CountedFile() override { alive--; }
    bool isSupported() override { return getFileExtension() == "res"; }

    // The object has to exist before its extension can be asked for. A refused one is deleted
    // again, which brings the count back to where it was.
    static CountedFile* newInstance(std::string path) {
        CountedFile* file = new CountedFile(std::move(path));
        if (!file->isSupported()) {
            delete file;
            return nullptr;
        }
        return file;
    }
    // A plain int is enough because objects are created and destroyed on the main thread only; the
    // watcher thread below merely calls modified().
    static inline int alive = 0;
};

// A resource that is not a file, named as requested.
class CountedObject : public ManagedMemoryObject {
public:
    explicit CountedObject(std::string name_) : name(std::move(name_)) { alive++; }
    ~CountedObject() override { alive--; }
    std::string getName() override { return name; }

    static CountedObject* newInstance(std::string name) { return new CountedObject(std::move(name)); }
    static inline int alive = 0;

private:
    std::string name;
};

}  // namespace

// A specialisation must stand in a namespace enclosing the template, so the unnamed namespace is
// closed here and reopened afterwards. It also has to come before the first use of MemoryManager
// with this type.
template <>
struct MemoryManagerTraits<CountedFile> {
    static constexpr const char* name = "CountedFile";
    static constexpr bool fileBacked = true;
};
template <>
struct MemoryManagerTraits<CountedObject> {
    static constexpr const char* name = "CountedObject";
    // Without a file behind it, the requested name itself is the key and no lookup on disk can
    // fail.
    static constexpr bool fileBacked = false;
};

namespace {

class MemoryManagerTest : public ::testing::Test {
protected:
    MemoryManagerTest() { Settings::logger.logLevel = 0; }
    ~MemoryManagerTest() override {
        // This body runs before the members are destroyed, so the cached objects go while the
        // project folder and the settings guard still exist.
        files.clear();
        objects.clear();
        // Removed last, so that a check set by one test cannot report errors in the next.
        MemoryManagerBase::setErrorCheck(nullptr);
    }

    test::SettingsGuard settings;
    test::ProjectFolder project;
    MemoryManager<CountedFile>& files = MemoryManager<CountedFile>::getInstance();
    MemoryManager<CountedObject>& objects = MemoryManager<CountedObject>::getInstance();
};

TEST_F(MemoryManagerTest, OneObjectPerFileKeyedByItsResolvedPath) {
    project.write("data/image.res", "pixels");
    CountedFile* first = files.getResource("image.res", false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(files.getResource("image.res", false), first);
    // The stored key is the resolved path, which a second lookup matches as given.
    EXPECT_EQ(files.getResource("data/image.res", false), first);
    ASSERT_EQ(files.getResources().size(), 1u);
    EXPECT_EQ(files.getResources().begin()->first, "data/image.res");
    EXPECT_EQ(CountedFile::alive, 1);
    EXPECT_STREQ(files.getName(), "CountedFile");
}

TEST_F(MemoryManagerTest, MissesLeaveTheCacheUnchanged) {
    project.write("data/notes.txt", "unsupported extension");
    EXPECT_EQ(files.getResource("notes.txt", false), nullptr);
    EXPECT_EQ(files.getResource("missing.res", false), nullptr);
    EXPECT_TRUE(files.getResources().empty());
    // Also covers the refused notes.txt: it exists on disk, but its extension is wrong and the
    // object built to find that out must be gone again.
    EXPECT_EQ(CountedFile::alive, 0);

    // Nothing was remembered about the miss: once the file exists, it is found.
    project.write("data/missing.res", "now here");
    EXPECT_NE(files.getResource("missing.res", false), nullptr);
}

TEST_F(MemoryManagerTest, CachedObjectSurvivesItsFileVanishingOrBeingReplaced) {
    project.write("data/shader.res", "one");
    CountedFile* cached = files.getResource("shader.res", false);
    ASSERT_NE(cached, nullptr);
    ASSERT_TRUE(cached->load());

    project.renameOver("data/shader.res", "two, saved by an editor");
    // With true a miss would end the process, so these two requests also prove that the cache
    // answers before the disk is consulted.
    EXPECT_EQ(files.getResource("shader.res", true), cached);
    ASSERT_EQ(remove("data/shader.res"), 0);
    // Others hold plain pointers to the object: it must stay, not be destroyed on this request.
    EXPECT_EQ(files.getResource("shader.res", true), cached);
    EXPECT_EQ(CountedFile::alive, 1);
    EXPECT_EQ(files.getResources().size(), 1u);

    project.write("data/shader.res", "three");
    ASSERT_TRUE(cached->load());
    EXPECT_STREQ(reinterpret_cast<const char*>(cached->getData()), "three");
}

TEST_F(MemoryManagerTest, GenericResourceIsCreatedForEveryNewName) {
    CountedObject* fbo = objects.getResource("mainOutputFbo", false);
    ASSERT_NE(fbo, nullptr);
    EXPECT_EQ(objects.getResource("mainOutputFbo", false), fbo);
    // Both lookup functions fill the same map, as the two counts below show.
    EXPECT_NE(objects.getGenericResource("other", false), fbo);
    EXPECT_EQ(objects.getResources().count("mainOutputFbo"), 1u);
    EXPECT_EQ(objects.getResources().count("other"), 1u);
}

TEST_F(MemoryManagerTest, RemoveDestroysOneEntry) {
    objects.getResource("a", false);
    objects.getResource("b", false);
    EXPECT_FALSE(objects.removeResource("unknown"));
    EXPECT_TRUE(objects.removeResource("a"));
    EXPECT_EQ(CountedObject::alive, 1);
    EXPECT_EQ(objects.getResources().count("a"), 0u);
}

TEST_F(MemoryManagerTest, ClearLogsOnlyWhenThereIsSomethingToDestroy) {
    testing::internal::CaptureStdout();
    // The cache starts empty because the fixture cleared it after the previous test; at log level
    // 0 a DEBUG line would show up here.
    objects.clear();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    objects.getResource("a", false);
    objects.getResource("b", false);
    objects.getResource("c", false);
    testing::internal::CaptureStdout();
    objects.clear();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("DEBUG:\nCleaning 3 CountedObject resource(s)\n"), std::string::npos) << log;
    EXPECT_EQ(CountedObject::alive, 0);
    EXPECT_TRUE(objects.getResources().empty());
}

TEST_F(MemoryManagerTest, ClearReportsGraphicsErrorsLeftByTheDestroyedObjects) {
    // Stands in for a graphics check that finds an error each time. The manager asks it after
    // destroying the objects and reports one message with their number, here 2.
    MemoryManagerBase::setErrorCheck([]() { return true; });
    objects.getResource("a", false);
    objects.getResource("b", false);
    testing::internal::CaptureStdout();
    objects.clear();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("ERROR:\nCould not cleanly clean 2 CountedObject resource(s).\n"), std::string::npos) << log;
}

TEST_F(MemoryManagerTest, MissThatMustNotHappenEndsTheProcess) {
    // EXPECT_EXIT compares its pattern with what the child process writes to standard error, so
    // the message box text is sent there.
    setLoggerMessageBoxFunction([](int, const std::string& title, const std::string& message) {
        fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
    });
    EXPECT_EXIT(files.getResource("absent.res", true), testing::ExitedWithCode(1), "Failure: Resource does not exist: 'absent.res'");
    // Neither file exists, yet the messages differ: newInstance() accepts the extension of
    // absent.res, so the missing file is named as the reason, while absent.txt is already refused
    // for its extension.
    EXPECT_EXIT(files.getResource("absent.txt", true), testing::ExitedWithCode(1), "Failure: Resource not found: 'absent.txt'");
}

// The watcher thread copies the entries while the main thread adds and clears them.
TEST_F(MemoryManagerTest, SnapshotsStayWholeWhileTheMainThreadChangesTheCache) {
    Settings::logger.logLevel = LOG_LEVEL_WARNING;
    for (int i = 0; i < 50; i++) {
        project.write("data/f" + std::to_string(i) + ".res", "x");
    }
    std::atomic<bool> stop{false};
    std::atomic<size_t> largest{0};
    std::thread watcher([&]() {
        while (!stop.load()) {
            // The snapshot holds plain pointers, so the lock must cover their use as well as the
            // copying; otherwise clear() could destroy a file while modified() runs on it. The
            // mutex is recursive, so the manager can lock it again inside.
            std::lock_guard<std::recursive_mutex> lock(MemoryManagerBase::getMutex());
            std::vector<CountedFile*> snapshot = files.snapshot();
            for (CountedFile* file : snapshot) {
                file->modified();
            }
            // Only this thread writes largest, so comparing first and storing afterwards loses no
            // update.
            if (snapshot.size() > largest.load()) {
                largest = snapshot.size();
            }
        }
    });
    for (int round = 0; round < 20; round++) {
        for (int i = 0; i < 50; i++) {
            CountedFile* file = files.getResource("f" + std::to_string(i) + ".res", false);
            ASSERT_NE(file, nullptr);
            file->load();
        }
        files.clear();
    }
    stop = true;
    watcher.join();
    // Only an upper bound is certain: the watcher may have seen any fill level between empty and
    // all 50 files.
    EXPECT_LE(largest.load(), 50u);
    EXPECT_EQ(CountedFile::alive, 0);
}

}  // namespace
