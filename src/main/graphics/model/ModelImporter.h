#pragma once
// A model file made into an Assimp scene the engine can draw, whatever the file holds. Assimp
// reads it in the model import helper's process (ModelImportProcess.h) within the user's
// limits (limits.maxModelTriangles, maxModelFaceVertices, maxModelMegabytes, maxModelSeconds);
// a crash there, a time-out or a refusal is a reason that says what happened and what to do.
// The scene comes back as Assimp's binary dump, is read here by Assimp's own reader with its
// structure checked (so no face names a vertex that is not there), and its numbers are made
// safe to draw (SceneSanitizer), with one warning naming the file when any were changed. The
// helper's log entries are logged here, each at its level.

#include <assimp/scene.h>

#include <memory>
#include <string>

class ModelImporter {
public:
    struct Result {
        // Null when the file was not imported; then `failure` says why.
        std::unique_ptr<aiScene> scene;
        std::string failure;
    };

    // The model at `path` (relative to the working folder, or absolute), reading no file
    // outside `root`, with Assimp's post-processing steps `postProcessing`.
    static Result import(const std::string& path, const std::string& root, unsigned postProcessing);
};
