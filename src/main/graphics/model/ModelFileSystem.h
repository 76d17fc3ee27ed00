#pragma once
// The files Assimp may open while importing a model: the model and the files it names (an
// OBJ file's material library, say) only from inside one folder. A downloaded demo's model
// file could otherwise name any file on the machine ("mtllib ../../../home/.../secret").
// Also the check for names a demo gives for models and their textures.
// Every file is read whole through our non-blocking open (io/FileContents.h) before Assimp
// sees it: Assimp's own fopen would wait for ever on a FIFO named by a model or its MTL.
// Nothing is written.

#include <assimp/IOSystem.hpp>

#include <string>

class ModelFileSystem : public Assimp::IOSystem {
public:
    // Files outside `root` (a folder path; empty for the working folder) are refused.
    explicit ModelFileSystem(std::string root);

    // Only stat, never an open: Assimp asks before every Open.
    bool Exists(const char* file) const override;
    char getOsSeparator() const override { return '/'; }
    Assimp::IOStream* Open(const char* file, const char* mode = "rb") override;
    void Close(Assimp::IOStream* stream) override;

    // Whether `path` lies inside `folder`, by their names (".." resolved, no links followed).
    static bool isInside(const std::string& path, const std::string& folder);

private:
    std::string root;
};
