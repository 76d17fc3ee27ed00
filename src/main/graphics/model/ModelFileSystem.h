#pragma once
// The files Assimp may open while importing a model: the model and the files it names (an
// OBJ file's material library, say) only from inside one folder. A downloaded demo's model
// file could otherwise name any file on the machine ("mtllib ../../../home/.../secret").
// Also the check for names a demo gives for models and their textures.

#include <assimp/DefaultIOSystem.h>

#include <string>

class ModelFileSystem : public Assimp::DefaultIOSystem {
public:
    // Files outside `root` (a folder path; empty for the working folder) are refused.
    explicit ModelFileSystem(std::string root);

    bool Exists(const char* file) const override;
    Assimp::IOStream* Open(const char* file, const char* mode = "rb") override;

    // Whether `path` lies inside `folder`, by their names (".." resolved, no links followed).
    static bool isInside(const std::string& path, const std::string& folder);

private:
    std::string root;
};
