/*
 * Moves the process into a fresh folder and sets the global project path to its "data" subfolder
 * for the object's lifetime.
 */
#include "support/ProjectFolder.h"

#include "io/EmbeddedResourceManager.h"
#include "io/File.h"

#include <filesystem>

namespace test {

ProjectFolder::ProjectFolder() : workingDirectory(dir.path()) {
    if (EmbeddedResourceManager::getInstance().getResources().empty()) {
        EmbeddedResourceManager::getInstance().createEmbeddedResources();
    }
    // Read before the path is replaced, so that the destructor can put it back.
    previousProjectPath = File::getProjectPath();
    std::filesystem::create_directories(dir.file("data"));
    File::setProjectPath("data");
}

ProjectFolder::~ProjectFolder() {
    // Members go after this body, in reverse order: the process leaves the folder before `dir`
    // removes it.
    File::setProjectPath(previousProjectPath.empty() ? "data" : previousProjectPath);
}

std::string ProjectFolder::write(const std::string& name, const std::string& content) const {
    writeFile(dir.file(name), content);
    return name;
}

void ProjectFolder::renameOver(const std::string& name, const std::string& content) const {
    std::string temporary = dir.file(name + ".save-tmp");
    writeFile(temporary, content);
    if (rename(temporary.c_str(), dir.file(name).c_str()) != 0) {
        throw std::runtime_error("rename failed");
    }
}

}  // namespace test
