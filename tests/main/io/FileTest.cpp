/*
 * Exercises File against real files: how a name is resolved to a path, and how contents are
 * loaded, copied, freed and watched for changes. A typical test writes files through the fixture's
 * project folder, which is also the working directory, then builds a File from a shorter name and
 * checks what it found. The change tests depend on order: load() sets the baseline, the file
 * changes on disk, a short sleep outlasts the grace period, and only then is modified() asked. Log
 * text is checked by capturing standard output around one call.
 */
#include "Logger.h"
#include "Settings.h"
#include "io/EmbeddedResourceManager.h"
#include "io/File.h"
#include "support/ProjectFolder.h"
#include "support/TestSupport.h"
#include "base/SystemTime.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <set>
#include <thread>

namespace {

// Both members are built before the constructor body runs, so the settings guard already exists
// when the log level changes. Level 0 lets even TRACE messages through, which the tests that
// search the log rely on.
class FileTest : public ::testing::Test {
protected:
    FileTest() { Settings::logger.logLevel = 0; }

    test::SettingsGuard settings;
    test::ProjectFolder project;
};

// The length is passed explicitly, so NUL bytes inside the contents survive and the terminator
// behind them is left out. Call it while data is loaded, because getData() is null after
// freeData().
std::string dataText(const File& file) {
    return std::string(reinterpret_cast<const char*>(file.getData()), file.getDataLength());
}

TEST_F(FileTest, NamesResolveToTheProjectThenTheWorkingDirectoryThenTheBuiltInTable) {
    struct Case {
        const char* name;
        bool inData;
        bool inWorkingDirectory;
        const char* expectedPath;
        bool exists;
        FileScope scope;
    };
    // Resolution order is the data/ folder, then the name as given, then the built-in table.
    // both.png exists in both folders and resolves to data/both.png. nowhere.png is found nowhere,
    // so it keeps its plain name and PROJECT scope and only exists() tells the difference.
    const Case cases[] = {
        {"both.png", true, true, "data/both.png", true, FileScope::PROJECT},
        {"here.png", false, true, "here.png", true, FileScope::PROJECT},
        {"nowhere.png", false, false, "nowhere.png", false, FileScope::PROJECT},
        {"_embedded/defaultWhite.png", false, false, "_embedded/defaultWhite.png", true, FileScope::EMBEDDED},
        {"_embedded/README.md", true, false, "data/_embedded/README.md", true, FileScope::PROJECT},
        // No normalisation: the prefix is doubled first, then the name is tried as given.
        {"data/twice.png", false, true, "data/twice.png", true, FileScope::PROJECT},
    };
    for (const Case& c : cases) {
        if (c.inData) {
            // Files written for one row stay on disk for the following rows, so each row needs a
            // name that no other row uses.
            project.write(std::string("data/") + c.name, "in data");
        }
        if (c.inWorkingDirectory) {
            project.write(c.name, "in working directory");
        }
        File file(c.name);
        EXPECT_EQ(file.getFilePath(), c.expectedPath) << c.name;
        EXPECT_EQ(file.getName(), c.expectedPath) << c.name;
        EXPECT_EQ(file.exists(), c.exists) << c.name;
        EXPECT_EQ(file.getFileScope(), c.scope) << c.name;
        EXPECT_EQ(file.getEmbeddedResource() != nullptr, c.scope == FileScope::EMBEDDED) << c.name;
    }
}

// A downloaded demo names files in its scripts: none of them may reach outside the project
// folder or the working folder, however it is spelled.
TEST_F(FileTest, DemoFileNamesStayInsideTheProjectAndTheWorkingFolder) {
    project.write("data/pic.png", "picture");
    // This file lies beside the project folder, in a directory other test processes may share, so
    // the process id keeps the names apart.
    std::string outside = project.write("../outside-" + std::to_string(getpid()) + ".txt", "secret");
    // A relative link target would be resolved from the link's own folder, data/, so the path is
    // made absolute first.
    std::filesystem::create_symlink(std::filesystem::absolute(outside), project.root() + "/data/link.png");
    // With this link, etc/passwd leads out of the project without containing a single "..", so
    // checking the spelling alone would not be enough.
    std::filesystem::create_symlink("/etc", project.root() + "/data/etc");
    struct Case {
        std::string name;
        bool allowed;
    };
    // A name has to stay inside under every reading. "_embedded/../../x.js" behind the data/
    // prefix is just x.js in the working folder, but taken as given it is ../x.js and is refused.
    // An absolute path is fine as long as it points inside, and the folder sub need not exist for
    // "sub/../pic.png" to pass.
    const Case cases[] = {
        {"pic.png", true},
        {"sub/../pic.png", true},
        {"data/pic.png", true},
        {project.root() + "/data/pic.png", true},
        {"_embedded/default.fs", true},
        {"", true},
        {"../outside.txt", false},
        {"../../../../../etc/passwd", false},
        {"/etc/passwd", false},
        {"link.png", false},
        {"etc/passwd", false},
        {"_embedded/../../x.js", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(File::staysInsideDemoFolders(c.name), c.allowed) << c.name;
    }
    std::filesystem::remove(outside);
}

TEST_F(FileTest, BuiltInFileIsAFileWithoutTimeStampAndLoadsItsBytes) {
    File file("_embedded/defaultWhite.png");
    ASSERT_EQ(file.getFileScope(), FileScope::EMBEDDED);
    EXPECT_TRUE(file.isFile());
    EXPECT_FALSE(file.isDirectory());
    // Zero stands for "no time stamp"; a file that has vanished from disk reports the same value.
    EXPECT_EQ(file.lastModified().getTime(), 0u);

    const EmbeddedResource* resource = EmbeddedResourceManager::getInstance().getResource("_embedded/defaultWhite.png", false);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(file.length(), resource->length());
    EXPECT_FALSE(file.isLoaded());
    ASSERT_TRUE(file.load());
    EXPECT_TRUE(file.isLoaded());
    ASSERT_EQ(file.getDataLength(), resource->length());
    EXPECT_EQ(memcmp(file.getData(), resource->getData(), resource->length()), 0);
    // The buffer is one byte longer than getDataLength() says: the byte at index length is a NUL,
    // so text can be used as a C string.
    EXPECT_EQ(file.getData()[resource->length()], '\0');
    EXPECT_NE(file.getData(), resource->getData());  // a copy: the table's bytes are never touched
    EXPECT_FALSE(file.modified());
}

TEST_F(FileTest, ProjectFileOverridesTheBuiltInOneOfTheSameName) {
    project.write("data/_embedded/defaultWhite.png", "not really a png");
    File file("_embedded/defaultWhite.png");
    EXPECT_EQ(file.getFilePath(), "data/_embedded/defaultWhite.png");
    EXPECT_EQ(file.getFileScope(), FileScope::PROJECT);
    ASSERT_TRUE(file.load());
    EXPECT_EQ(dataText(file), "not really a png");
}

TEST_F(FileTest, ProjectPathGetsASlashOrStaysEmptyWhenItIsNoFolder) {
    project.write("demos/x/keep", "");
    project.write("plain.txt", "text");
    struct Case {
        const char* path;
        bool result;
        const char* stored;
        const char* level;
        const char* message;
    };
    // The first two rows leave "demos/x/" stored, so the empty result of the third shows that a
    // failed call resets the path instead of keeping the old one. A slash is added only where it
    // is lacking.
    const Case cases[] = {
        {"demos/x", true, "demos/x/", "INFO", "Project path: demos/x/"},
        {"demos/x/", true, "demos/x/", "INFO", "Project path: demos/x/"},
        {"missing", false, "", "TRACE", "Project path 'missing' not existing. Using current directory."},
        {"plain.txt", false, "", "ERROR", "Project path is not a directory: 'plain.txt'"},
    };
    for (const Case& c : cases) {
        // Capturing starts anew for each row, so a message from an earlier row cannot satisfy the
        // search.
        testing::internal::CaptureStdout();
        bool result = File::setProjectPath(c.path);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.result) << c.path;
        EXPECT_EQ(File::getProjectPath(), c.stored) << c.path;
        EXPECT_NE(log.find(std::string(c.level) + ":\n" + c.message + "\n"), std::string::npos) << log;
    }
}

TEST_F(FileTest, ExtensionIsTheTextAfterTheLastDotAnywhereInThePath) {
    // The search for the dot does not stop at a slash: in "../shaders/plain" the last dot is the
    // second character, which makes everything behind it the extension. Upper and lower case are
    // kept, and no dot at all gives an empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"data/model.Blend", "Blend"},
        {"data/README", ""},
        {"../shaders/plain", "/shaders/plain"},
        {"archive.tar.gz", "gz"},
    };
    for (const auto& [name, extension] : cases) {
        EXPECT_EQ(File(name).getFileExtension(), extension) << name;
    }
}

TEST_F(FileTest, LoadedTextEndsWithNulAndKeepsTheFileSize) {
    project.write("data/text.txt", "hello");
    File file("text.txt");
    ASSERT_TRUE(file.load());
    EXPECT_EQ(file.length(), 5u);
    EXPECT_EQ(file.getDataLength(), 5u);
    EXPECT_STREQ(reinterpret_cast<const char*>(file.getData()), "hello");
    file.freeData();
    EXPECT_EQ(file.getData(), nullptr);
    EXPECT_FALSE(file.isLoaded());
}

TEST_F(FileTest, EmptyFileFailsToLoadAndKeepsTheEarlierContents) {
    project.write("data/notes.txt", "first");
    File file("notes.txt");
    ASSERT_TRUE(file.load());
    project.write("data/notes.txt", "");
    testing::internal::CaptureStdout();
    // The read fails before the old buffer is given up. A file caught empty while it is being
    // rewritten therefore keeps its last good contents in memory.
    EXPECT_FALSE(file.loadRaw());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("WARNING:\nCan't read 'data/notes.txt' to data. File is empty."), std::string::npos) << log;
    EXPECT_EQ(dataText(file), "first");
}

TEST_F(FileTest, UnreadableFilesAreReportedByCause) {
    project.write("data/folder/inside", "x");
    struct Case {
        const char* name;
        const char* expected;
    };
    // The messages name the resolved path: the folder exists under data/ and shows the prefix,
    // while gone.txt was found nowhere and stays as given.
    const Case cases[] = {
        {"gone.txt", "WARNING:\nFile 'gone.txt' does not exist."},
        {"folder", "ERROR:\nCould not read file 'data/folder': it is a folder"},
    };
    for (const Case& c : cases) {
        File file(c.name);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(file.load()) << c.name;
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.expected), std::string::npos) << log;
        EXPECT_FALSE(file.isLoaded());
    }
}

TEST_F(FileTest, NeverLoadedFileIsNeverModified) {
    project.write("data/a.txt", "one");
    File file("a.txt");
    // Together with the sleep below, a period of 0 rules out the grace period as the cause of the
    // answer; what remains is that no load ever set a baseline.
    file.setModifyGracePeriod(0);
    project.renameOver("data/a.txt", "changed size");
    SystemTime::sleepInMillis(5);
    EXPECT_FALSE(file.modified());
}

TEST_F(FileTest, RenameOverSaveIsModifiedOnceTheGracePeriodHasPassed) {
    project.write("data/shader.fs", "void main() {}");
    File file("shader.fs");
    ASSERT_TRUE(file.load());
    file.setModifyGracePeriod(0);
    SystemTime::sleepInMillis(5);
    EXPECT_FALSE(file.modified()) << "unchanged file";

    // Same size, saved within the same second as the load: still a change.
    project.renameOver("data/shader.fs", "void main() {;}");
    file.setModifyGracePeriod(60 * 1000);
    uint64_t settlesAt = 0;
    EXPECT_FALSE(file.modified(settlesAt)) << "not quiet for the grace period yet";
    // A watcher can come back the moment it will be.
    EXPECT_EQ(settlesAt, file.lastModified().getTime() + 60 * 1000 + 1);
    // The period is applied at each question, so shortening it lets the pending change through
    // without another save.
    file.setModifyGracePeriod(1);
    SystemTime::sleepInMillis(5);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(file.modified());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("INFO:\nFile is modified! 'data/shader.fs', lastmodified:"), std::string::npos) << log;

    // Reloading takes the new contents and the change is consumed.
    ASSERT_TRUE(file.load());
    EXPECT_EQ(dataText(file), "void main() {;}");
    SystemTime::sleepInMillis(5);
    // settlesAt still holds the value from the earlier call, so reading 0 afterwards proves that
    // modified() writes it even when nothing is pending.
    EXPECT_FALSE(file.modified(settlesAt));
    EXPECT_EQ(settlesAt, 0u);
}

TEST_F(FileTest, SizeChangeCountsFromWhenItWasSeenEvenIfTheTimeStampStays) {
    project.write("data/grow.txt", "12345");
    File file("grow.txt");
    ASSERT_TRUE(file.load());
    struct stat before {};
    // The original times are needed later to undo the effect of the second write on the time
    // stamp.
    ASSERT_EQ(stat("data/grow.txt", &before), 0);
    file.setModifyGracePeriod(1);
    SystemTime::sleepInMillis(5);
    ASSERT_FALSE(file.modified());

    project.write("data/grow.txt", "1234567890");
    // Put the modification time back; only the size (and the inode's change time) moved.
    timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, "data/grow.txt", times, 0), 0);
    SystemTime::sleepInMillis(20);
    // Taken before anything asks the file about its new size, because the first question that
    // notices it fixes the time. An earlier call to length() would put that moment before seenAt
    // and break the comparison below.
    uint64_t seenAt = Date().getTime();
    EXPECT_EQ(file.length(), 10u);
    // The moment the new size was first seen, later than any time stamp of the file.
    EXPECT_GE(file.lastModified().getTime(), seenAt);
    file.setModifyGracePeriod(60 * 1000);
    EXPECT_FALSE(file.modified());
    file.setModifyGracePeriod(1);
    SystemTime::sleepInMillis(5);
    EXPECT_TRUE(file.modified());
}

TEST_F(FileTest, VanishedFileIsNotModifiedAndKeepsItsData) {
    project.write("data/temp.txt", "data");
    File file("temp.txt");
    ASSERT_TRUE(file.load());
    file.setModifyGracePeriod(0);
    ASSERT_EQ(remove("data/temp.txt"), 0);
    SystemTime::sleepInMillis(5);
    // A missing file is no change to reload: the answer stays false and the loaded bytes remain
    // usable.
    EXPECT_FALSE(file.modified());
    EXPECT_EQ(file.lastModified().getTime(), 0u);
    EXPECT_EQ(dataText(file), "data");
}

TEST_F(FileTest, ListGivesOneFilePerEntryOfADirectoryOnly) {
    project.write("data/sync/a.track", "a");
    project.write("data/sync/b.track", "b");
    project.write("data/sync/sub/c.track", "c");
    File directory("sync");
    ASSERT_TRUE(directory.isDirectory());
    // Directory entries come in no fixed order, so they are compared as a set. The folder sub is
    // listed as an entry, but the c.track inside it is not.
    std::set<std::string> names;
    for (const File& entry : directory.list()) {
        EXPECT_TRUE(entry.exists());
        names.insert(entry.getFilePath());
    }
    EXPECT_EQ(names, (std::set<std::string>{"data/sync/a.track", "data/sync/b.track", "data/sync/sub"}));
    EXPECT_TRUE(File("sync/a.track").list().empty());
    EXPECT_TRUE(File("missing").list().empty());
    EXPECT_TRUE(File("_embedded/README.md").list().empty());
}

TEST_F(FileTest, CopyOfALoadedFileHasItsOwnBuffer) {
    project.write("data/c.txt", "copy me");
    File original("c.txt");
    ASSERT_TRUE(original.load());
    File copy(original);
    ASSERT_NE(copy.getData(), nullptr);
    EXPECT_NE(copy.getData(), original.getData());
    EXPECT_EQ(dataText(copy), "copy me");
    original.freeData();
    EXPECT_EQ(dataText(copy), "copy me");
    // Assignment takes over the unloaded state too: the original was freed above, so the copy
    // loses the buffer it still had.
    copy = original;
    EXPECT_EQ(copy.getData(), nullptr);
}

TEST_F(FileTest, GracePeriodComesFromTheSettingsAtConstruction) {
    Settings::gui.fileModifyGracePeriod = 321;
    EXPECT_EQ(File("x.txt").getModifyGracePeriod(), 321);
}

// The watcher thread asks modified() while the main thread reloads and frees the same file.
TEST_F(FileTest, ModifiedCanBeAskedFromAnotherThreadWhileTheFileReloads) {
    // modified() logs each change it finds at INFO level, which would flood the output from this
    // loop.
    Settings::logger.logLevel = LOG_LEVEL_WARNING;
    project.write("data/busy.txt", "abc");
    File file("busy.txt");
    file.setModifyGracePeriod(0);
    std::atomic<bool> stop{false};
    std::atomic<int> checks{0};
    // The thread uses the file and both counters by reference, so it has to be joined before they
    // go out of scope.
    std::thread watcher([&]() {
        while (!stop.load()) {
            file.modified();
            checks++;
        }
    });
    for (int i = 0; i < 200; i++) {
        // Sizes run from 1 to 7 and start over (i = 6 writes 7 bytes, i = 7 writes 1). The size
        // thus differs each round, and the file is never written empty, which load() would refuse.
        project.write("data/busy.txt", std::string(static_cast<size_t>(i % 7 + 1), 'x'));
        file.load();
        if (i % 3 == 0) {
            file.freeData();
        }
    }
    // The loop above may finish before the watcher has been scheduled at all; waiting for one
    // check makes sure both threads really ran.
    while (checks.load() == 0) {
        std::this_thread::yield();
    }
    stop = true;
    // Joined before the assertion below, since a failed ASSERT returns at once and destroying a
    // joinable std::thread ends the process.
    watcher.join();
    ASSERT_TRUE(file.load());
    EXPECT_EQ(file.getDataLength(), file.length());
}

}  // namespace
