#pragma once
// A temporary project for tests of file resolution and resources: the process works inside a
// fresh folder with a "data" subfolder as the project path, and the built-in file table is
// registered. The working directory and the project path are put back at the end.

#include "support/TestSupport.h"

#include <string>

namespace test {

class ProjectFolder {
public:
    ProjectFolder();
    ~ProjectFolder();
    ProjectFolder(const ProjectFolder&) = delete;
    ProjectFolder& operator=(const ProjectFolder&) = delete;

    // The folder (the working directory while this object lives).
    const std::string& root() const { return dir.path(); }
    // Writes a file relative to the working directory and returns that relative name.
    std::string write(const std::string& name, const std::string& content) const;
    // Writes a temporary file beside `name` and renames it over `name`, as editors save.
    void renameOver(const std::string& name, const std::string& content) const;

private:
    TempDir dir;
    // After `dir`: the folder exists before the process moves into it.
    ScopedWorkingDirectory workingDirectory;
    std::string previousProjectPath;
};

}  // namespace test
