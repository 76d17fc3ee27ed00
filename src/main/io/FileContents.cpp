#include "io/FileContents.h"

// What the settings hold now (a demo's script.json can change it). The settings and io lean on
// each other, the one such tie kept: the settings read their own files through io's bounded reader.
#include "Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* const NOT_REGULAR_FILE = "it is not a regular file (a FIFO or device?); put a regular file in its place";

uint64_t maxReadBytes() {
    return static_cast<uint64_t>(Settings::limits.maxFileMegabytes) << 20;
}

int openRegularFile(const std::string& path, uint64_t& size, std::string& error) {
    error.clear();
    size = 0;
    // Non-blocking, so opening a FIFO does not wait for a writer that never comes.
    int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            error = strerror(errno);
        }
        return -1;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        error = strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? "it is a folder" : NOT_REGULAR_FILE;
    } else if (static_cast<uint64_t>(status.st_size) > maxReadBytes()) {
        error = "it is larger than " + std::to_string(maxReadBytes() >> 20) + " MB (limits.maxFileMegabytes)";
    }
    if (!error.empty()) {
        close(descriptor);
        return -1;
    }
    // Reads of a regular file never block anyway; back to plain reads.
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    size = static_cast<uint64_t>(status.st_size);
    return descriptor;
}

bool readWholeFile(const std::string& path, std::string& content) {
    std::string error;
    return readWholeFile(path, content, error);
}

bool readWholeFile(const std::string& path, std::string& content, std::string& error) {
    uint64_t size = 0;
    int descriptor = openRegularFile(path, size, error);
    if (descriptor < 0) {
        return false;
    }
    std::string bytes;
    bytes.reserve(static_cast<size_t>(size));
    char chunk[65536];
    for (;;) {
        ssize_t count = read(descriptor, chunk, sizeof(chunk));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            error = strerror(errno);
            close(descriptor);
            return false;
        }
        if (count == 0) {
            break;
        }
        // A file that grows while it is read is still held to the limit.
        if (bytes.size() + static_cast<size_t>(count) > maxReadBytes()) {
            error = "it is larger than " + std::to_string(maxReadBytes() >> 20) + " MB (limits.maxFileMegabytes)";
            close(descriptor);
            return false;
        }
        bytes.append(chunk, static_cast<size_t>(count));
    }
    close(descriptor);
    content = std::move(bytes);
    return true;
}

bool writeFileAtomically(const std::string& path, const std::string& content, std::string& error) {
    // A link is written through: its target gets the new content and the link stays a link.
    std::string target = path;
    struct stat linkStatus {};
    if (lstat(path.c_str(), &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode)) {
        char* resolved = realpath(path.c_str(), nullptr);
        if (resolved == nullptr) {
            error = std::string("Could not follow the link '") + path + "': " + strerror(errno);
            return false;
        }
        target = resolved;
        free(resolved);
    }
    // An existing file keeps its mode and owner, and one the user made read-only stays as it is.
    struct stat existing {};
    bool exists = stat(target.c_str(), &existing) == 0;
    // (The mode bits too: root may write anything, but a file marked read-only was meant to be.)
    if (exists && ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(target.c_str(), W_OK) != 0)) {
        error = std::string("'") + target + "' is read-only";
        return false;
    }

    // A unique, exclusive temporary file beside the target, so the rename stays on one file system.
    std::string temporaryPath = target + ".XXXXXX";
    int descriptor = mkstemp(temporaryPath.data());
    if (descriptor < 0) {
        error = std::string("Could not create temporary file for '") + target + "': " + strerror(errno);
        return false;
    }
    if (exists) {
        fchmod(descriptor, existing.st_mode & 07777);
        if (existing.st_uid != geteuid() || existing.st_gid != getegid()) {
            // Only possible for root; anyone else keeps their own ownership.
            (void)!fchown(descriptor, existing.st_uid, existing.st_gid);
        }
    } else {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(descriptor, 0666 & ~mask);
    }

    bool written = true;
    size_t offset = 0;
    while (written && offset < content.size()) {
        ssize_t count = write(descriptor, content.data() + offset, content.size() - offset);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        written = count > 0;
        offset += count > 0 ? static_cast<size_t>(count) : 0;
    }
    written = fsync(descriptor) == 0 && written;
    written = close(descriptor) == 0 && written;
    if (!written) {
        error = std::string("Could not write '") + temporaryPath + "': " + strerror(errno);
        unlink(temporaryPath.c_str());
        return false;
    }
    if (rename(temporaryPath.c_str(), target.c_str()) != 0) {
        error = std::string("Could not replace '") + target + "': " + strerror(errno);
        unlink(temporaryPath.c_str());
        return false;
    }
    return true;
}
