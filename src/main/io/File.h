#pragma once
// A file named as a demo writes it, relative to the project's data folder. Resolves the name to
// a path on disk (project path first, then the name as given) or, failing both, to a built-in
// file compiled into the executable; reads the whole file into memory; tells whether the file
// changed on disk since it was loaded. The base of every file-backed resource.
//
// Threads: the main thread constructs, loads and frees; the hot-reload watcher calls modified()
// on the same objects. The fields both touch are atomics, so either side sees whole values.

#include "io/ManagedMemoryObject.h"
#include "base/Date.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class EmbeddedResource;

enum class FileScope { EMBEDDED = 0, PROJECT = 1 };

class File : public ManagedMemoryObject {
public:
    explicit File(std::string name);
    // Copies never share a data buffer: a loaded file's bytes are duplicated.
    File(const File& other);
    File& operator=(const File& other);
    ~File() override;

    std::string getName() override { return filePath; }

    virtual bool isSupported() { return true; }
    virtual bool isLoaded() { return data.load() != nullptr; }
    virtual bool load();
    virtual bool loadRaw();
    // Reads the whole file once it is known to be a file of a type this class supports; logs
    // the check that failed. The common start of a resource's load().
    bool loadSupportedFile();
    virtual void freeData();

    const std::string& getFilePath() const { return filePath; }
    // Text after the last "." anywhere in the path, case kept; empty without a ".".
    std::string getFileExtension() const;
    // The same folded to lower case, for type checks that ignore case.
    std::string getFileExtensionLowerCase() const;
    bool exists() const;
    bool isFile() const;
    bool isDirectory() const;

    void setModifyGracePeriod(int milliseconds) { modifyGracePeriod.store(milliseconds); }
    int getModifyGracePeriod() const { return modifyGracePeriod.load(); }
    // Changed on disk since the last load and left alone for the grace period since.
    bool modified();
    // The same; when the file changed but is not quiet for long enough yet, `settlesAt` gets
    // the wall-clock milliseconds at which it will be (0 otherwise), so a watcher can look
    // again right then instead of a whole sleep later.
    bool modified(uint64_t& settlesAt);
    Date lastModified();
    uint64_t length();

    // The loaded bytes followed by one NUL, or null. Valid until the next load or free.
    const unsigned char* getData() const { return data.load(); }
    // Number of loaded bytes (without the NUL). Use this, not length(), to walk getData():
    // the file on disk may have changed size since it was read.
    uint64_t getDataLength() const { return dataLength.load(); }

    void setFileScope(FileScope scope) { fileScope.store(scope); }
    FileScope getFileScope() const { return fileScope.load(); }
    const EmbeddedResource* getEmbeddedResource() const { return embeddedResource; }

    // One File per directory entry ("." and ".." skipped), in the file system's order.
    std::vector<File> list() const;

    // Sets the prefix that turns a relative name into a path; it is empty or ends with "/".
    static bool setProjectPath(std::string path);
    static std::string getProjectPath();
    // Whether a name a demo gives stays inside the folders it is looked for in: the project
    // folder and the working folder (following "..", absolute paths and symbolic links); built-in
    // names pass, as nothing on disk answers them. A downloaded demo reads nothing else.
    static bool staysInsideDemoFolders(const std::string& name);
    // The absolute paths a name is looked for at, in order (project folder, then working
    // folder), for messages that tell the author where a missing file was expected.
    static std::vector<std::string> placesLookedIn(const std::string& name);
    // The same as one quoted, comma-separated text.
    static std::string describePlacesLookedIn(const std::string& name);
    // Called on the reading thread after every whole file read from disk or built-ins (the
    // watchdog counts a read as progress, so loading a large demo is not taken for a hang).
    static void setReadObserver(void (*observer)()) { readObserver.store(observer); }

protected:
    // Every load() records the file's modification time first, so a file that fails to load is
    // not retried until it changes again.
    void setLoadedModifiedTime(Date time) { loadedModifiedTime.store(time.getTime()); }
    Date getLoadedModifiedTime() const { return Date(loadedModifiedTime.load()); }
    // Replaces the loaded bytes with a buffer of `length` bytes plus a NUL, taking ownership
    // (for resources that rewrite their text after reading it, such as wrapped shaders).
    void setData(unsigned char* buffer, uint64_t length);

private:
    void copyFrom(const File& other);
    bool statPath(struct stat& status) const;
    void noteLength(uint64_t size);
    static void notifyRead();

    std::atomic<uint64_t> loadedModifiedTime{0};
    std::atomic<uint64_t> lengthChangedAt{0};
    std::atomic<uint64_t> lastLength{0};
    std::atomic<unsigned char*> data{nullptr};
    std::atomic<uint64_t> dataLength{0};
    std::string filePath;
    std::atomic<int> modifyGracePeriod{50};
    std::atomic<FileScope> fileScope{FileScope::PROJECT};
    const EmbeddedResource* embeddedResource = nullptr;

    static std::string projectPath;
    // The path last asked for, kept for messages when it did not exist.
    static std::string requestedProjectPath;
    static std::atomic<void (*)()> readObserver;
};
