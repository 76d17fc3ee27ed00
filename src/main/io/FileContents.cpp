#include "io/FileContents.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

bool readWholeFile(const std::string& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    content = buffer.str();
    return true;
}

bool writeFileAtomically(const std::string& path, const std::string& content, std::string& error) {
    // A unique, exclusive temporary file beside the target, so the rename stays on one file system.
    std::string temporaryPath = path + ".XXXXXX";
    int descriptor = mkstemp(temporaryPath.data());
    if (descriptor < 0) {
        error = std::string("Could not create temporary file for '") + path + "': " + strerror(errno);
        return false;
    }
    mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);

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
    if (rename(temporaryPath.c_str(), path.c_str()) != 0) {
        error = std::string("Could not replace '") + path + "': " + strerror(errno);
        unlink(temporaryPath.c_str());
        return false;
    }
    return true;
}

