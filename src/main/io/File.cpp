/*
 * Resolves a name once, in the constructor, to a disk path or a built-in entry; a non-null
 * embeddedResource then answers later questions without touching the disk. loadRaw() fills the
 * buffer, and load() adds the time stamp that modified() compares with lastModified(). Length
 * changes noticed by length() and loadRaw() are kept as a time of their own and count as
 * modifications. The project path is a static prefix read at construction, so setProjectPath() has
 * to run before the Files that should use it are made.
 */
#include "io/File.h"

#include "Logger.h"
// What the settings hold now (a demo's script.json can change it). The settings and io lean on
// each other, the one such tie kept: the settings read their own files through io's bounded reader.
#include "Settings.h"
#include "io/EmbeddedResourceManager.h"
#include "io/FileContents.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>

std::string File::projectPath = "data/";
std::string File::requestedProjectPath = "data/";
std::atomic<void (*)()> File::readObserver{nullptr};

namespace {

// Whole milliseconds, rounded down: 12 s and 345678901 ns give 12345. Times before 1970 become 0,
// as the unsigned cast would turn them into huge values that look newer than everything.
uint64_t toMillis(const timespec& time) {
    if (time.tv_sec < 0) {
        return 0;
    }
    return static_cast<uint64_t>(time.tv_sec) * 1000u + static_cast<uint64_t>(time.tv_nsec) / 1000000u;
}

}  // namespace

File::File(std::string name) {
    // Taken per object: a later change of the setting does not reach Files that already exist.
    modifyGracePeriod.store(Settings::gui.fileModifyGracePeriod);

    filePath = projectPath + name;
    if (exists()) {
        return;
    }
    // The bare name stays in filePath from here on, also for a built-in or missing file.
    filePath = name;
    if (exists()) {
        return;
    }
    // A miss is not logged, since a File may stand for something absent; it then keeps the PROJECT
    // scope and exists() returns false.
    embeddedResource = EmbeddedResourceManager::getInstance().getResource(name, false);
    if (embeddedResource != nullptr) {
        fileScope.store(FileScope::EMBEDDED);
    }
}

File::File(const File& other) : ManagedMemoryObject(other) {
    copyFrom(other);
}

File& File::operator=(const File& other) {
    if (this != &other) {
        ManagedMemoryObject::operator=(other);
        // copyFrom() only sets the pointer when the source is loaded, so the old buffer must be
        // freed and cleared first, or it would leak or outlive its path.
        delete[] data.exchange(nullptr);
        dataLength.store(0);
        copyFrom(other);
    }
    return *this;
}

File::~File() {
    delete[] data.exchange(nullptr);
}

void File::copyFrom(const File& other) {
    loadedModifiedTime.store(other.loadedModifiedTime.load());
    lengthChangedAt.store(other.lengthChangedAt.load());
    lastLength.store(other.lastLength.load());
    filePath = other.filePath;
    modifyGracePeriod.store(other.modifyGracePeriod.load());
    fileScope.store(other.fileScope.load());
    embeddedResource = other.embeddedResource;

    const unsigned char* source = other.data.load();
    if (source != nullptr) {
        uint64_t size = other.dataLength.load();
        unsigned char* copy = new unsigned char[size + 1];
        // One byte more than the length, to take the closing NUL along.
        memcpy(copy, source, size + 1);
        // Length before pointer, here and in the loads: a thread that sees the new buffer finds
        // its size already set.
        dataLength.store(size);
        data.store(copy);
    }
}

// stat() follows symbolic links, so a link is judged by its target and a dangling one counts as
// missing.
bool File::statPath(struct stat& status) const {
    return stat(filePath.c_str(), &status) == 0;
}

std::string File::getFileExtension() const {
    size_t dot = filePath.find_last_of('.');
    if (dot == std::string::npos) {
        return "";
    }
    return filePath.substr(dot + 1);
}

std::string File::getFileExtensionLowerCase() const {
    std::string extension = getFileExtension();
    // The unsigned char parameter matters: tolower() is undefined for negative values, which bytes
    // above 127 are where char is signed.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Calls loadRaw(), not load(), so no modification time is recorded here; the calling load() has to
// do that with setLoadedModifiedTime().
bool File::loadSupportedFile() {
    const char* path = filePath.c_str();
    if (!isFile()) {
        LOG_ERROR("Not a file. file:'%s'", path);
        return false;
    }
    if (!isSupported()) {
        LOG_ERROR("File type not supported. file:'%s'", path);
        return false;
    }
    if (!loadRaw()) {
        LOG_ERROR("Could not load file. file:'%s'", path);
        return false;
    }
    return true;
}

bool File::exists() const {
    if (embeddedResource != nullptr) {
        return true;
    }
    struct stat status {};
    return statPath(status);
}

bool File::isFile() const {
    if (embeddedResource != nullptr) {
        return true;
    }
    struct stat status {};
    // Anything but a folder passes, even a FIFO or device; openRegularFile() refuses those when
    // the file is read.
    return statPath(status) && !S_ISDIR(status.st_mode);
}

bool File::isDirectory() const {
    if (embeddedResource != nullptr) {
        return false;
    }
    struct stat status {};
    return statPath(status) && S_ISDIR(status.st_mode);
}

void File::noteLength(uint64_t size) {
    if (lastLength.load() != size) {
        // Time first: a thread that already sees the new length must also find when it changed. As
        // lastLength starts at 0, the first non-zero length counts as a change too.
        lengthChangedAt.store(Date().getTime());
        lastLength.store(size);
    }
}

uint64_t File::length() {
    if (embeddedResource != nullptr) {
        return embeddedResource->length();
    }
    // A missing file reads as all bits set, which counts as a size change. Only stat: opening
    // a FIFO here would stop the hot-reload scan (and the player) until a writer came.
    uint64_t size = std::numeric_limits<uint64_t>::max();
    struct stat status {};
    if (statPath(status)) {
        size = static_cast<uint64_t>(status.st_size);
    }
    noteLength(size);
    return size;
}

// The latest of three times: content change, inode change and noticed length change. Built-in and
// missing files give 0, which is never later than the loaded time, so modified() stays false for
// them.
Date File::lastModified() {
    if (embeddedResource != nullptr) {
        return Date(0);
    }
    struct stat status {};
    if (!statPath(status)) {
        return Date(0);
    }
    // Called for its side effect of noting a changed length. The second stat() then reads time
    // stamps no older than that length.
    length();
    if (!statPath(status)) {
        return Date(0);
    }
    // Millisecond time stamps: two saves within one second must still count as a change.
    uint64_t modifiedAt = toMillis(status.st_mtim);
    // The inode change time also moves when a copy is given its source's older modification time.
    uint64_t changedAt = toMillis(status.st_ctim);
    uint64_t time = modifiedAt > changedAt ? modifiedAt : changedAt;
    uint64_t sizeChangedAt = lengthChangedAt.load();
    if (time < sizeChangedAt) {
        time = sizeChangedAt;
    }
    return Date(time);
}

bool File::modified() {
    uint64_t settlesAt = 0;
    return modified(settlesAt);
}

// Example with a grace period of 50 and a save at 10000: at 10050 the quiet limit is 10000, which
// the save time is not below, so the result is false and settlesAt is 10051. At 10051 the limit is
// 10001 and the result is true. It stays true on later calls until a load records a newer time.
bool File::modified(uint64_t& settlesAt) {
    settlesAt = 0;
    if (!isLoaded()) {
        return false;
    }
    uint64_t lastModifiedTime = lastModified().getTime();
    uint64_t now = Date().getTime();
    int grace = modifyGracePeriod.load();
    uint64_t gracePeriod = static_cast<uint64_t>(grace > 0 ? grace : 0);
    uint64_t quietSince = now - gracePeriod;
    if (loadedModifiedTime.load() >= lastModifiedTime) {
        return false;
    }
    if (lastModifiedTime < quietSince) {
        LOG_INFO("File is modified! '%s', lastmodified:%llu, now:%llu", filePath.c_str(),
                 static_cast<unsigned long long>(lastModifiedTime), static_cast<unsigned long long>(now));
        return true;
    }
    settlesAt = lastModifiedTime + gracePeriod + 1;
    return false;
}

bool File::load() {
    bool result = loadRaw();
    if (result) {
        setLoadedModifiedTime(lastModified());
    }
    return result;
}

void File::freeData() {
    delete[] data.exchange(nullptr);
    dataLength.store(0);
}

// The buffer must come from new[], as it is freed with delete[], and must not be the one currently
// held, which is freed first. A null buffer leaves the file unloaded with length 0.
void File::setData(unsigned char* buffer, uint64_t length) {
    delete[] data.exchange(nullptr);
    dataLength.store(buffer != nullptr ? length : 0);
    data.store(buffer);
}

bool File::loadRaw() {
    if (embeddedResource != nullptr) {
        freeData();
        uint64_t size = embeddedResource->length();
        // The nothrow form returns null instead of throwing, so the failure can be logged and
        // reported as false.
        unsigned char* buffer = new (std::nothrow) unsigned char[size + 1];
        if (buffer == nullptr) {
            LOG_FATAL("Could not allocate memory for file '%s'.", filePath.c_str());
            return false;
        }
        memcpy(buffer, embeddedResource->getData(), size);
        // An empty built-in file therefore loads as a lone NUL, whereas an empty file on disk
        // fails below.
        buffer[size] = '\0';
        dataLength.store(size);
        data.store(buffer);
        notifyRead();
        return true;
    }

    // The size of the file actually opened, so a rename-over between the checks cannot
    // make the buffer and the bytes read disagree.
    uint64_t size = 0;
    std::string reason;
    int descriptor = openRegularFile(filePath, size, reason);
    // On success the stream takes over the descriptor and fclose() closes both; if fdopen() fails,
    // the descriptor must be closed by hand.
    FILE* stream = descriptor >= 0 ? fdopen(descriptor, "rb") : nullptr;
    if (stream == nullptr) {
        if (descriptor >= 0) {
            close(descriptor);
        }
        // openRegularFile() leaves the reason empty only when the path does not exist, which is a
        // warning rather than an error.
        if (descriptor < 0 && reason.empty()) {
            LOG_WARNING("File '%s' does not exist.", filePath.c_str());
        } else {
            LOG_ERROR("Could not read file '%s': %s", filePath.c_str(), reason.empty() ? "the stream could not be made" : reason.c_str());
        }
        return false;
    }
    noteLength(size);
    // Returns before freeData(), so bytes from an earlier load survive when the file is missing,
    // unreadable or empty.
    if (size == 0) {
        LOG_WARNING("Can't read '%s' to data. File is empty.", filePath.c_str());
        fclose(stream);
        return false;
    }

    // From here the old bytes are gone: a failed allocation or read leaves the file unloaded.
    freeData();
    unsigned char* buffer = nullptr;
    // At the largest size_t the extra byte for the NUL would wrap the allocation size to 0.
    if (size < std::numeric_limits<size_t>::max()) {
        buffer = new (std::nothrow) unsigned char[static_cast<size_t>(size) + 1];
    }
    if (buffer == nullptr) {
        LOG_FATAL("Could not allocate memory for file '%s'.", filePath.c_str());
        fclose(stream);
        return false;
    }
    size_t read = fread(buffer, 1, static_cast<size_t>(size), stream);
    fclose(stream);
    // A short read happens, for example, when the file shrinks after its size was taken.
    if (read != size) {
        LOG_ERROR("Could not read file '%s'.", filePath.c_str());
        delete[] buffer;
        return false;
    }
    buffer[size] = '\0';
    dataLength.store(size);
    data.store(buffer);
    notifyRead();
    return true;
}

void File::notifyRead() {
    // Loaded once into a local, so a change of the observer between the test and the call cannot
    // lead to a null call.
    if (void (*observer)() = readObserver.load()) {
        observer();
    }
}

std::vector<File> File::list() const {
    std::vector<File> files;
    if (!isDirectory()) {
        return files;
    }
    DIR* directory = opendir(filePath.c_str());
    if (directory == nullptr) {
        return files;
    }
    while (dirent* entry = readdir(directory)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        // The constructor tries the project prefix first: with "data/" as project path,
        // "data/x/a.png" is looked for as "data/data/x/a.png" and then as written.
        File file(filePath + "/" + entry->d_name);
        // Drops dangling links and entries deleted since they were listed.
        if (file.exists()) {
            files.push_back(file);
        }
    }
    closedir(directory);
    return files;
}

bool File::setProjectPath(std::string path) {
    // Cleared first so that the File below resolves the path as given, not under the old project
    // folder. After a failure it stays empty, and names resolve against the working folder.
    projectPath = "";
    requestedProjectPath = path;
    File file(path);
    if (!file.exists()) {
        LOG_TRACE("Project path '%s' not existing. Using current directory.", path.c_str());
        return false;
    }
    if (!file.isDirectory()) {
        LOG_ERROR("Project path is not a directory: '%s'", path.c_str());
        return false;
    }
    if (path.empty() || path.back() != '/') {
        path += "/";
    }
    projectPath = path;
    LOG_INFO("Project path: %s", projectPath.c_str());
    return true;
}

std::string File::getProjectPath() {
    return projectPath;
}

bool File::staysInsideDemoFolders(const std::string& name) {
    namespace fs = std::filesystem;
    if (name.empty()) {
        return true;  // names the project folder itself, as when a demo has no song
    }
    std::error_code error;
    std::vector<fs::path> folders{fs::weakly_canonical(fs::current_path(error), error)};
    std::vector<fs::path> candidates{fs::path(name)};
    if (!projectPath.empty()) {
        folders.push_back(fs::weakly_canonical(fs::absolute(projectPath, error), error));
        candidates.push_back(fs::path(projectPath) / name);
    }
    // Compares whole path components: "/w/demo/a" lies in "/w/demo", but "/w/demo2/a" does not,
    // though its text begins the same.
    auto inside = [](const fs::path& path, const fs::path& folder) {
        auto mismatch = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
        return mismatch.first == folder.end();
    };
    // Each place the name may resolve to, links followed, lies in one of the two folders.
    for (const fs::path& candidate : candidates) {
        std::error_code resolveError;
        fs::path resolved = fs::weakly_canonical(fs::absolute(candidate, resolveError), resolveError);
        // One candidate outside, or one that cannot be resolved, rejects the name. With working
        // folder "/w" and project "data/", "../a" gives "/w/a" through the project but "/a" on its
        // own, so it is refused.
        if (resolveError || std::none_of(folders.begin(), folders.end(), [&](const fs::path& folder) { return inside(resolved, folder); })) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> File::placesLookedIn(const std::string& name) {
    std::vector<std::string> places;
    // The same order as in the constructor. With an empty project path both candidates are equal
    // and only one is listed.
    for (const std::string& candidate : {projectPath + name, name}) {
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(candidate, error);
        // Folds "." and ".." in the text alone, without following links; if no absolute path can
        // be made, the candidate is shown as written.
        std::string path = error ? candidate : absolute.lexically_normal().string();
        if (std::find(places.begin(), places.end(), path) == places.end()) {
            places.push_back(path);
        }
    }
    return places;
}

std::string File::describePlacesLookedIn(const std::string& name) {
    std::string text;
    for (const std::string& place : placesLookedIn(name)) {
        // Each later place first closes the quote before it, and the last quote is added after the
        // loop: 'one', 'two'. There is at least one place, so the quotes pair up.
        text += (text.empty() ? "'" : "', '") + place;
    }
    text += "'";
    // An empty prefix beside a non-empty request is the state setProjectPath() leaves when it
    // refuses a path.
    if (projectPath.empty() && !requestedProjectPath.empty()) {
        text += " (the project folder '" + requestedProjectPath + "' does not exist, so only the working folder was searched)";
    }
    return text;
}
