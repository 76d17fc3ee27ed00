#pragma once
// A file named as a demo writes it, relative to the project's data folder. Resolves the name
// to a path on disk (project path first, then the name as given).

#include "io/ManagedMemoryObject.h"

#include <string>

class File : public ManagedMemoryObject {
public:
    explicit File(std::string name);
    ~File() override = default;

    std::string getName() override { return filePath; }
    const std::string& getFilePath() const { return filePath; }
    bool exists() const;
    bool isFile() const;
    bool isDirectory() const;

    // Sets the prefix that turns a relative name into a path; it is empty or ends with "/".
    static bool setProjectPath(std::string path);
    static std::string getProjectPath();

private:
    std::string filePath;
    static std::string projectPath;
};
