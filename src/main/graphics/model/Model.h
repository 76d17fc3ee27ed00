#pragma once
// A 3D scene file (Wavefront OBJ, Blender, COLLADA) turned into GPU meshes with materials.
// Drawing walks the file's node tree on the matrix stack, each node's transform animated by
// the file's key frames at the demo time, and draws the node's meshes. Cached by path
// (MemoryManager<Model>), which owns models; a reload replaces every mesh and material of
// the same object. ModelAssimp implements it on Assimp.
//
// The demo clock is handed in by its owner, the player (setTimer); without one the
// animations stand at time 0.

#include "io/File.h"

#include <string>

class Material;
class Mesh;
class Timer;

class Model : public File {
public:
    // A ModelAssimp for any name (the type is checked when it loads).
    static Model* newInstance(std::string path);
    static void setTimer(Timer* timer);
    static Timer* getTimer();

    explicit Model(std::string path);

    // Null past the end.
    virtual Material* getMaterial(unsigned index) = 0;
    virtual Mesh* getMesh(unsigned index) = 0;
    // The first mesh of that name, or null.
    virtual Mesh* getMesh(std::string name) = 0;
    // The model takes ownership.
    virtual void addMaterial(Material* material) = 0;
    virtual void addMesh(Mesh* mesh) = 0;
    virtual void draw() = 0;
};
