#include "io/File.h"

#include "Logger.h"

#include <sys/stat.h>

std::string File::projectPath = "data/";

File::File(std::string name) {
    filePath = projectPath + name;
    if (exists()) {
        return;
    }
    filePath = name;
}

bool File::exists() const {
    struct stat status {};
    return stat(filePath.c_str(), &status) == 0;
}

bool File::isFile() const {
    struct stat status {};
    return stat(filePath.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool File::isDirectory() const {
    struct stat status {};
    return stat(filePath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool File::setProjectPath(std::string path) {
    projectPath = "";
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
