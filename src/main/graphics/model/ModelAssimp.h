#pragma once
// Model on Assimp. The imported scene is kept for drawing and animation; meshes and materials
// are made from it once per load and owned here. Files are imported by ModelImporter, in a
// helper process and within the user's limits: a file that crashes Assimp is refused.

#include "graphics/model/Model.h"

#include <memory>
#include <string>
#include <vector>

struct aiCamera;
struct aiLight;
struct aiMaterial;
struct aiMesh;
struct aiNode;
struct aiScene;
class Texture;

class ModelAssimp : public Model {
public:
    explicit ModelAssimp(std::string path);
    ~ModelAssimp() override;
    ModelAssimp(const ModelAssimp&) = delete;
    ModelAssimp& operator=(const ModelAssimp&) = delete;

    // OBJ, Blender or COLLADA, when this build of Assimp reads it.
    bool isSupported() override;
    bool isLoaded() override;
    bool load() override;

    Material* getMaterial(unsigned index) override;
    Mesh* getMesh(unsigned index) override;
    Mesh* getMesh(std::string name) override;
    void addMaterial(Material* material) override;
    void addMesh(Mesh* mesh) override;
    void draw() override;

    unsigned getMaterialCount() const { return static_cast<unsigned>(materials.size()); }
    // Meshes that failed to generate count too (as empty entries).
    unsigned getMeshCount() const { return static_cast<unsigned>(meshes.size()); }
    // Null while no scene is imported.
    const aiScene* getScene() const;

private:
    void clear();
    void handleMaterial(const aiMaterial& source);
    // The number of faces of the mesh.
    unsigned handleMesh(const aiScene& scene, const aiMesh& source);
    void handleCamera(const aiCamera& source);
    void handleLight(const aiLight& source);
    void drawNode(const aiScene& scene, const aiNode& node, double seconds);
    // The texture a material's file names: an image, or a frame buffer "name.color.fbo".
    Texture* findTexture(const std::string& path);

    std::vector<Material*> materials;
    std::vector<Mesh*> meshes;
    // The scene of the last successful load: a reload that fails keeps it.
    std::unique_ptr<aiScene> importedScene;
    // A node whose transform overflows is named once per load, not once per frame.
    bool undrawableNodeNamed = false;
};
