/*
 * Confines a model import to one folder and to reading. Exists and Open both put a path through
 * isInside before they touch the file, and Open then reads it whole into a ModelFileStream. The
 * caller owns that stream until it hands it to Close.
 */
#include "graphics/model/ModelFileSystem.h"

#include "Logger.h"
#include "graphics/model/ModelFileStream.h"
#include "io/FileContents.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace {

// Makes a path absolute against the working folder and resolves ".." by text, so "/data/../etc/x"
// becomes "/etc/x". An empty result means failure, which isInside answers with false.
std::filesystem::path normalised(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path.empty() ? std::string(".") : path, error);
    if (error) {
        return {};
    }
    return absolute.lexically_normal();
}

}  // namespace

ModelFileSystem::ModelFileSystem(std::string root_) : root(std::move(root_)) {}

bool ModelFileSystem::isInside(const std::string& path, const std::string& folder) {
    std::filesystem::path file = normalised(path);
    std::filesystem::path base = normalised(folder);
    if (file.empty() || base.empty()) {
        return false;
    }
    // Element by element, so "/data2/x" is not inside "/data".
    auto fileElement = file.begin();
    // The folder's elements must all lead the file's, so a folder counts as inside itself.
    for (auto baseElement = base.begin(); baseElement != base.end(); ++baseElement) {
        if (baseElement->empty()) {
            continue;  // the trailing separator of "folder/"
        }
        if (fileElement == file.end() || *fileElement != *baseElement) {
            return false;
        }
        ++fileElement;
    }
    return true;
}

bool ModelFileSystem::Exists(const char* file) const {
    struct stat status {};
    // The null test comes first because isInside builds a std::string from the pointer.
    return file != nullptr && isInside(file, root) && stat(file, &status) == 0;
}

Assimp::IOStream* ModelFileSystem::Open(const char* file, const char* mode) {
    if (file == nullptr) {
        return nullptr;
    }
    if (!isInside(file, root)) {
        LOG_WARNING("Model refers to a file outside its folder, not opened. file:'%s', folder:'%s'", file, root.c_str());
        return nullptr;
    }
    // "rb" passes; "wb" and "r+b" are refused, since '+' adds writing to a read mode.
    if (mode == nullptr || mode[0] != 'r' || std::string(mode).find('+') != std::string::npos) {
        LOG_WARNING("Model import tried to write a file, refused. file:'%s'", file);
        return nullptr;
    }
    std::string bytes;
    std::string reason;
    if (!readWholeFile(file, bytes, reason)) {
        // A failure that gives no reason still returns null, but without a log line.
        if (!reason.empty()) {
            LOG_ERROR("Could not read file '%s' for a model: %s", file, reason.c_str());
        }
        return nullptr;
    }
    return new ModelFileStream(std::move(bytes));
}

void ModelFileSystem::Close(Assimp::IOStream* stream) {
    delete stream;
}
