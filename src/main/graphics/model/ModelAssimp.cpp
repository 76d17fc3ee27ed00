// ModelAssimp, in sections: support check and load; materials, meshes, cameras and lights from
// the scene; drawing the node tree with its animations.

#include "graphics/model/ModelAssimp.h"

#include "Logger.h"
#include "io/File.h"
#include "Settings.h"
#include "graphics/Camera.h"
#include "graphics/Fbo.h"
#include "graphics/Image.h"
#include "graphics/Light.h"
#include "graphics/Texture.h"
#include "graphics/model/Material.h"
#include "graphics/model/Mesh.h"
#include "graphics/model/ModelFileSystem.h"
#include "graphics/model/ModelImporter.h"
#include "graphics/model/NodeAnimation.h"
#include "io/MemoryManager.h"
#include "math/TransformationMatrix.h"
#include "time/Timer.h"
#include "time/Watchdog.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <glm/gtc/type_ptr.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <new>

namespace {

// Builds the Assimp step mask from the settings. It is called for each load, so a changed setting
// takes effect at the next load. Switching on triangulate and generateNormals alone gives the OR
// of those two flags, and with everything off the mask is 0.
unsigned postProcessFlags() {
    const ModelSettings& model = Settings::demo.graphics.model;
    struct Step {
        bool on;
        aiPostProcessSteps step;
    };
    const Step steps[] = {
        {model.joinIdenticalVertices, aiProcess_JoinIdenticalVertices},
        {model.triangulate, aiProcess_Triangulate},
        {model.generateNormals, aiProcess_GenSmoothNormals},
        {model.validate, aiProcess_ValidateDataStructure},
        {model.removeRedundant, aiProcess_RemoveRedundantMaterials},
        {model.fixInvalidData, aiProcess_FindInvalidData},
        {model.optimizeMeshes, aiProcess_OptimizeMeshes},
        {model.optimizeGraph, aiProcess_OptimizeGraph},
    };
    unsigned flags = 0;
    for (const Step& step : steps) {
        if (step.on) {
            flags |= static_cast<unsigned>(step.step);
        }
    }
    return flags;
}

// Assimp's aiColor3D has no alpha, so the colour is made opaque.
Color toColor(const aiColor3D& color) {
    return Color(color.r, color.g, color.b, 1.0);
}

// The folder whose files an import may open: the project folder for a model inside it, else
// the model's own folder.
std::string importRoot(const std::string& modelPath) {
    std::string project = File::getProjectPath();
    if (ModelFileSystem::isInside(modelPath, project)) {
        return project;
    }
    // A bare file name has no parent, so the result is then an empty string.
    return std::filesystem::path(modelPath).parent_path().string();
}

// Whether every entry is a number a float holds: the matrices reach the shaders as floats.
bool fitsInFloats(const glm::dmat4& matrix) {
    const double* values = glm::value_ptr(matrix);
    // Both tests are needed: 1e39 is a finite double but lies above the float maximum of about
    // 3.4e38, and a NaN has to be refused as well.
    return std::all_of(values, values + 16, [](double value) {
        return std::isfinite(value) && std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max());
    });
}

// Multiplies translation, rotation and scale in that order, so a vertex is scaled first, then
// turned, then moved. With scale 2, no rotation and translation 5 along x, a vertex at x = 1 lands
// at 7.
glm::dmat4 toMatrix(const aiVector3D& position, const aiQuaternion& rotation, const aiVector3D& scaling) {
    // GLM's constructor takes w first, ahead of x, y and z.
    glm::dquat quaternion(rotation.w, rotation.x, rotation.y, rotation.z);
    glm::dmat4 matrix = glm::translate(glm::dmat4(1.0), glm::dvec3(position.x, position.y, position.z));
    matrix *= glm::mat4_cast(quaternion);
    return glm::scale(matrix, glm::dvec3(scaling.x, scaling.y, scaling.z));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Support check and load

ModelAssimp::ModelAssimp(std::string path) : Model(std::move(path)) {}

// Deletes the meshes and materials by hand because the lists hold raw pointers; the scene is
// released by its own member. Deleting meshes calls OpenGL, so the context must still be current.
ModelAssimp::~ModelAssimp() {
    clear();
}

// The model keeps ownership. The pointer is good only until the next successful load replaces the
// scene.
const aiScene* ModelAssimp::getScene() const {
    return importedScene.get();
}

// Stays true after a failed reload, since load() replaces the scene only when the new one is
// usable.
bool ModelAssimp::isLoaded() {
    return getScene() != nullptr;
}

// Checks twice: the extension must be one of the three formats accepted here, and the Assimp
// library in use must have an importer for it. The second can fail when Assimp was built without
// that format. Only the name is examined, not the file's contents.
bool ModelAssimp::isSupported() {
    std::string extension = getFileExtensionLowerCase();
    if (extension != "obj" && extension != "blend" && extension != "dae") {
        return false;
    }
    Assimp::Importer probe;
    // Assimp expects the extension with its leading dot, so "obj" is passed as ".obj".
    if (!probe.IsExtensionSupported("." + extension)) {
        std::string supported;
        probe.GetExtensionList(supported);
        LOG_WARNING("File format that should be supported is not supported! supportedExtensions:'%s', file:'%s'", supported.c_str(),
                    getFilePath().c_str());
        return false;
    }
    return true;
}

// Everything that can refuse the file comes before clear(), so a failed load leaves the earlier
// scene, meshes and materials in place and drawable. After that point the new content is built
// from the scene in an order that lets meshes find their materials.
bool ModelAssimp::load() {
    // Recorded before the checks, so a failed attempt also notes which state of the file it saw.
    setLoadedModifiedTime(lastModified());
    const std::string& path = getFilePath();
    if (!isFile()) {
        LOG_ERROR("Not a file. file:'%s'", path.c_str());
        setFailure("not a file");
        return false;
    }
    if (!isSupported()) {
        LOG_ERROR("File type not supported. file:'%s'", path.c_str());
        setFailure("file type not supported");
        return false;
    }

    ModelImporter::Result imported = ModelImporter::import(path, importRoot(path), postProcessFlags());
    // Importing a large model is one long step of loading, not a hang.
    Watchdog::getInstance().madeProgress();
    if (imported.scene == nullptr) {
        // The model drawn so far (if any) stays: a broken save does not blank the demo.
        LOG_ERROR("Could not load file. file:'%s', error:%s", path.c_str(), imported.failure.c_str());
        setFailure(imported.failure);
        return false;
    }
    // Both are needed later: drawing starts at the root node, and the nodes refer to meshes by
    // index.
    if (imported.scene->mNumMeshes == 0 || imported.scene->mRootNode == nullptr) {
        LOG_WARNING("No meshes found in the object, can't load. file:'%s'", path.c_str());
        setFailure("no meshes in the file");
        return false;
    }

    // Pointers obtained earlier from getMesh() or getMaterial() dangle from here on.
    clear();
    importedScene = std::move(imported.scene);
    // Lets the newly loaded file give its own warning about a node that cannot be drawn.
    undrawableNodeNamed = false;
    const aiScene* scene = importedScene.get();
    // Materials come before meshes because handleMesh() looks its material up by index in the list
    // filled here.
    for (unsigned i = 0; i < scene->mNumMaterials; i++) {
        handleMaterial(*scene->mMaterials[i]);
    }
    unsigned totalFaces = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; i++) {
        totalFaces += handleMesh(*scene, *scene->mMeshes[i]);
    }
    for (unsigned i = 0; i < scene->mNumLights; i++) {
        handleLight(*scene->mLights[i]);
    }
    for (unsigned i = 0; i < scene->mNumCameras; i++) {
        handleCamera(*scene->mCameras[i]);
    }
    if (scene->mNumAnimations == 0) {
        LOG_TRACE("No animation data in the object. file:'%s'", path.c_str());
    }
    if (Settings::logger.logLevel <= 1) {
        for (Mesh* mesh : meshes) {
            // A mesh that could not be generated leaves a null entry in the list.
            if (mesh != nullptr) {
                mesh->print();
            }
        }
    }
    // Removes the failure an earlier attempt may have left behind.
    setError(false);
    setErrorMessage("");
    LOG_INFO("Loaded 3d object. file:'%s', totalFaces:%u, materials:%d, meshes:%u, lights:%u, cameras:%u, animations:%u, ptr:0x%p",
             path.c_str(), totalFaces, static_cast<int>(materials.size()), scene->mNumMeshes, scene->mNumLights, scene->mNumCameras,
             scene->mNumAnimations, static_cast<void*>(this));
    return true;
}

// Deletes what the two lists own. Loaded meshes do not own their materials, so each material is
// deleted once, by the second loop. Null mesh entries are harmless to delete. The scene is left
// alone here: load() replaces it right after this call.
void ModelAssimp::clear() {
    for (Mesh* mesh : meshes) {
        delete mesh;
    }
    meshes.clear();
    for (Material* material : materials) {
        delete material;
    }
    materials.clear();
}

Material* ModelAssimp::getMaterial(unsigned index) {
    // Doubles as the check on material indices that come from the file: one past the end gives a
    // mesh without a material.
    return index < materials.size() ? materials[index] : nullptr;
}

Mesh* ModelAssimp::getMesh(unsigned index) {
    return index < meshes.size() ? meshes[index] : nullptr;
}

Mesh* ModelAssimp::getMesh(std::string name) {
    for (Mesh* mesh : meshes) {
        // Skips the null entries of meshes that failed to generate.
        if (mesh != nullptr && mesh->getName() == name) {
            return mesh;
        }
    }
    return nullptr;
}

void ModelAssimp::addMaterial(Material* material) {
    // The pointer is deleted in clear(), so the caller must not delete it or add it twice.
    materials.push_back(material);
}

void ModelAssimp::addMesh(Mesh* mesh) {
    // The position in the list matters: nodes of the scene refer to meshes by index, so a mesh
    // added from outside belongs after the loaded ones.
    meshes.push_back(mesh);
}

// ---------------------------------------------------------------------------------------------
// Materials, meshes, cameras and lights

Texture* ModelAssimp::findTexture(const std::string& name) {
    // Names come from the model file, so they are checked before any lookup. A refused name gives
    // null, and handleMaterial() then leaves that texture out.
    if (!File::staysInsideDemoFolders(name)) {
        LOG_WARNING("Texture path leaves the project folder, not used. file:'%s', path:'%s'", getFilePath().c_str(), name.c_str());
        return nullptr;
    }
    MemoryManager<Image>& images = MemoryManager<Image>::getInstance();
    // Looks the picture up in this order: the name as written, then the same name beside the model
    // file, and last the colour texture of a framebuffer object.
    Image* image = images.getResource(name, false);
    if (image == nullptr) {
        // Material files name their pictures beside themselves; a demo names project files.
        std::filesystem::path folder = std::filesystem::path(getFilePath()).parent_path();
        std::string project = File::getProjectPath();
        // Normalised so that any "." and ".." parts are resolved before the path is compared with
        // the project folder.
        std::string beside = (folder / name).lexically_normal().string();
        if (ModelFileSystem::isInside(beside, project.empty() ? "." : project)) {
            // The cache is asked with a path relative to the project. For project /demo and model
            // /demo/models/a.obj, the name wood.png becomes /demo/models/wood.png and then
            // models/wood.png.
            std::string relative = std::filesystem::path(beside).lexically_relative(project.empty() ? "." : project).string();
            image = images.getResource(relative, false);
        }
    }
    if (image != nullptr) {
        // Loads a picture that is not loaded yet or whose file has changed. A failure is only
        // logged, and the caller gets whatever texture the image has, which may be null.
        if ((!image->isLoaded() || image->modified()) && !image->load()) {
            LOG_WARNING("Image not loaded, texture not added to material. file:'%s', path:'%s'", getFilePath().c_str(), name.c_str());
        }
        return image->getTexture();
    }
    size_t dot = name.find('.');
    // The suffix is taken from the first dot: "scene.color.fbo" means the framebuffer object
    // "scene", while "a.b.color.fbo" leaves ".b.color.fbo" and does not match.
    if (dot != std::string::npos && name.substr(dot) == ".color.fbo") {
        Fbo* fbo = MemoryManager<Fbo>::getInstance().getResource(name.substr(0, dot), false);
        if (fbo != nullptr) {
            // A framebuffer object without a colour texture yet is generated now, so the material
            // can hold the texture's pointer.
            if (fbo->getColorTexture() == nullptr) {
                fbo->generate();
            }
            return fbo->getColorTexture();
        }
    }
    return nullptr;
}

void ModelAssimp::handleMaterial(const aiMaterial& source) {
    Material* material = new (std::nothrow) Material();
    if (material == nullptr) {
        LOG_FATAL("Could not allocate memory for material");
        return;
    }
    aiString name;
    // Get() reports success only for a property the material has; otherwise the default set by
    // Material stays. The colours below work the same way.
    if (source.Get(AI_MATKEY_NAME, name) == AI_SUCCESS) {
        material->setName(name.C_Str());
    }
    aiColor3D color;
    if (source.Get(AI_MATKEY_COLOR_DIFFUSE, color) == AI_SUCCESS) {
        Color c = toColor(color);
        material->setDiffuse(c.r, c.g, c.b, c.a);
    }
    if (source.Get(AI_MATKEY_COLOR_SPECULAR, color) == AI_SUCCESS) {
        Color c = toColor(color);
        material->setSpecular(c.r, c.g, c.b, c.a);
    }
    if (source.Get(AI_MATKEY_COLOR_AMBIENT, color) == AI_SUCCESS) {
        Color c = toColor(color);
        material->setAmbient(c.r, c.g, c.b, c.a);
    }

    struct TextureKind {
        aiTextureType source;
        TextureType type;
        unsigned unit;
    };
    // Ties each kind of map to a fixed texture unit: diffuse 0, ambient 1, specular 2, normal 3.
    // The fallback after the loop relies on units 0 and 1 having these meanings.
    const TextureKind kinds[] = {
        {aiTextureType_NORMALS, TextureType::NORMAL, 3},
        {aiTextureType_DIFFUSE, TextureType::DIFFUSE, 0},
        {aiTextureType_SPECULAR, TextureType::SPECULAR, 2},
        {aiTextureType_AMBIENT, TextureType::AMBIENT, 1},
    };
    for (const TextureKind& kind : kinds) {
        if (source.GetTextureCount(kind.source) == 0) {
            continue;
        }
        aiString path;
        // Only the first texture of each kind is used, even if the material lists several.
        if (source.GetTexture(kind.source, 0, &path) != AI_SUCCESS) {
            continue;
        }
        Texture* texture = findTexture(path.C_Str());
        if (texture == nullptr) {
            LOG_WARNING("Image not found, texture not added to material. file:'%s', path:'%s'", getFilePath().c_str(), path.C_Str());
            // A missing picture costs only that one map; the material is still added, so the
            // indices of later materials do not shift.
            continue;
        }
        texture->setType(kind.type);
        material->setTexture(texture, kind.unit);
        LOG_DEBUG("Attempting to add texture unit: %s (0x%p), unit:%d", path.C_Str(), static_cast<void*>(texture), kind.unit);
    }
    // The ambient term multiplies the ambient map. Without one, the default white texture would
    // make the ambient light paint the surface in the ambient colour alone: Blender's exports
    // ("Ka 1 1 1" with a map_Kd) came out solid white under the default light. The picture on
    // the surface is what the ambient light lights, so it stands in for the missing map.
    if (material->getTexture(1) == nullptr && material->getTexture(0) != nullptr) {
        // Both units now point to one texture. This is fine for cleanup, because a material does
        // not own its textures.
        material->setTexture(material->getTexture(0), 1);
    }
    LOG_DEBUG("Material: %s, file:%s", material->toString().c_str(), getFilePath().c_str());
    addMaterial(material);
}

// Copies one Assimp mesh into a Mesh and uploads it. The return value is the number of faces in
// the source, counted for the load message, and it is the same whether or not the upload succeeds.
unsigned ModelAssimp::handleMesh(const aiScene& scene, const aiMesh& source) {
    Mesh* mesh = new (std::nothrow) Mesh();
    if (mesh == nullptr) {
        LOG_FATAL("Could not allocate memory for mesh!");
        return 0;
    }
    mesh->setName(source.mName.C_Str());
    if (scene.mNumMaterials > 0) {
        // Passed as not owned, because several meshes may share a material and the model deletes
        // it in clear().
        mesh->setMaterial(getMaterial(source.mMaterialIndex), false);
    }
    // Only the first set of texture coordinates is read; further sets in the file are ignored.
    const aiVector3D* texCoords = source.HasTextureCoords(0) ? source.mTextureCoords[0] : nullptr;
    for (unsigned i = 0; i < source.mNumVertices; i++) {
        const aiVector3D& vertex = source.mVertices[i];
        mesh->addVertex(vertex.x, vertex.y, vertex.z);
        if (source.HasNormals()) {
            const aiVector3D& normal = source.mNormals[i];
            mesh->addNormal(normal.x, normal.y, normal.z);
        }
        if (texCoords != nullptr) {
            mesh->addTexCoord(texCoords[i].x, texCoords[i].y);
        } else {
            // Without coordinates each vertex gets (0, 0), so the array covers every vertex and
            // passes the length check in generate().
            mesh->addTexCoord(0.0f, 0.0f);
        }
    }
    unsigned previousCount = 0;
    // Flattens the faces into one index list. The mesh keeps its default type TRIANGLES, so a draw
    // reads the list three at a time: faces (0, 1, 2) and (2, 1, 3) become six indices. A varying
    // face size is logged, and the indices are appended all the same.
    for (unsigned f = 0; f < source.mNumFaces; f++) {
        const aiFace& face = source.mFaces[f];
        if (f > 0 && face.mNumIndices != previousCount) {
            LOG_INFO("Face indice count varying. face:%u/%u, expected:%u, actual:%u", f, source.mNumFaces, previousCount,
                     face.mNumIndices);
        }
        previousCount = face.mNumIndices;
        for (unsigned i = 0; i < face.mNumIndices; i++) {
            mesh->addIndex(face.mIndices[i]);
        }
    }

    Material* material = mesh->getMaterial();
    // Points into the material's own string, which stays valid here because the model, not the
    // mesh, owns the material.
    const char* materialName = material != nullptr ? material->getName().c_str() : "NULL";
    if (!mesh->generate()) {
        LOG_WARNING("Could not generate mesh. file:'%s', meshName:'%s', material:'%s'", getFilePath().c_str(), mesh->getName().c_str(),
                    materialName);
        // The list gets a null in its place, so nothing else refers to this mesh.
        delete mesh;
        // The entry stays, so scene mesh indices still name the right meshes.
        addMesh(nullptr);
        return source.mNumFaces;
    }
    LOG_DEBUG("Generated mesh. file:'%s', meshName:'%s', faces:%u, material:'%s'", getFilePath().c_str(), mesh->getName().c_str(),
              source.mNumFaces, materialName);
    addMesh(mesh);
    return source.mNumFaces;
}

// The camera lives only for this call: it is filled from the file to be written to the log, and
// the model keeps no copy.
void ModelAssimp::handleCamera(const aiCamera& source) {
    Camera camera(source.mName.C_Str());
    camera.setAspectRatio(source.mAspect);
    camera.setClipPlaneNear(source.mClipPlaneNear);
    camera.setClipPlaneFar(source.mClipPlaneFar);
    camera.setHorizontalFov(source.mHorizontalFOV);
    camera.setPosition(source.mPosition.x, source.mPosition.y, source.mPosition.z);
    // Assimp gives the look-at as a direction from the position.
    camera.setDirection(source.mLookAt.x, source.mLookAt.y, source.mLookAt.z);
    camera.setUp(source.mUp.x, source.mUp.y, source.mUp.z);
    LOG_INFO("Static 3D model camera: %s", camera.toString().c_str());
}

// Like the camera, the light is a local filled for the log message and then dropped. A type other
// than directional, point or spot gives a warning instead of that message.
void ModelAssimp::handleLight(const aiLight& source) {
    Light light;
    light.setName(source.mName.C_Str());
    Color ambient = toColor(source.mColorAmbient);
    Color diffuse = toColor(source.mColorDiffuse);
    Color specular = toColor(source.mColorSpecular);
    light.setAmbient(ambient.r, ambient.g, ambient.b, ambient.a);
    light.setDiffuse(diffuse.r, diffuse.g, diffuse.b, diffuse.a);
    light.setSpecular(specular.r, specular.g, specular.b, specular.a);
    light.setPosition(source.mPosition.x, source.mPosition.y, source.mPosition.z);
    light.setDirection(source.mDirection.x, source.mDirection.y, source.mDirection.z);
    switch (source.mType) {
    case aiLightSource_DIRECTIONAL:
        light.setType(LightType::DIRECTIONAL);
        break;
    case aiLightSource_POINT:
        light.setType(LightType::POINT);
        break;
    case aiLightSource_SPOT:
        light.setType(LightType::SPOT);
        break;
    default:
        LOG_WARNING("Light type undefined! lightName:%s, file:'%s'", source.mName.C_Str(), getFilePath().c_str());
        return;
    }
    LOG_INFO("Light handled: %s", light.toString().c_str());
}

// ---------------------------------------------------------------------------------------------
// Drawing

void ModelAssimp::draw() {
    const aiScene* scene = getScene();
    if (scene == nullptr || scene->mRootNode == nullptr) {
        LOG_WARNING("No scene imported successfully, can't draw");
        return;
    }
    // The time is read once for the whole tree, so all nodes are posed for the same moment even if
    // drawing takes a while. The timer is optional.
    Timer* timer = getTimer();
    double seconds = timer != nullptr ? timer->getTimeInSeconds() : 0.0;
    drawNode(*scene, *scene->mRootNode, seconds);
}

// Draws a node and, by recursion, everything below it. The pose starts from the node's own
// transform, matching animation channels change it, and the result is multiplied onto the parent's
// matrix, which is the current one on entry. Each push is matched by a pop on both ways out, so
// siblings start from the same parent matrix.
void ModelAssimp::drawNode(const aiScene& scene, const aiNode& node, double seconds) {
    NodePose pose;
    // Taken apart into scale, rotation and position because animation channels work on these
    // parts. A node without a channel is drawn with these values unchanged.
    node.mTransformation.Decompose(pose.scaling, pose.rotation, pose.position);
    for (unsigned a = 0; a < scene.mNumAnimations; a++) {
        const aiAnimation& animation = *scene.mAnimations[a];
        // Worked out per animation, since each one states its own ticks per second.
        double ticks = NodeAnimation::ticks(seconds, animation.mTicksPerSecond);
        for (unsigned c = 0; c < animation.mNumChannels; c++) {
            const aiNodeAnim& channel = *animation.mChannels[c];
            // Channels are tied to nodes by name alone. If several animations name this node, they
            // are sampled into the same pose one after the other, in file order.
            if (channel.mNodeName == node.mName) {
                NodeAnimation::sample(channel, ticks, pose);
            }
        }
    }

    TransformationMatrix& matrix = TransformationMatrix::getInstance();
    matrix.push();
    matrix.setModelMode();
    // The node's own transform as the file means it: translation, rotation, then scale.
    glm::dmat4 model = glm::make_mat4(matrix.getMatrix4()) * toMatrix(pose.position, pose.rotation, pose.scaling);
    // Finite numbers can still overflow down a chain of large scales (or a scale of 0 leaves no
    // turn to take apart): such a node and its children are not drawn, and neither NaN nor
    // infinity reaches the matrices.
    if (!fitsInFloats(model)) {
        // Drawing repeats every frame, so only the first such node after a load is named;
        // otherwise the log would fill with the same warning.
        if (!undrawableNodeNamed) {
            LOG_WARNING("Model node's transform is too large to draw (it overflows), not drawn with its children; export it again "
                        "from the modelling program. file:'%s', node:'%s'",
                        getFilePath().c_str(), node.mName.C_Str());
            undrawableNodeNamed = true;
        }
        // This early way out has to undo the push as well, or the stack would grow with each
        // frame.
        matrix.pop();
        return;
    }
    // Replaces the current matrix instead of multiplying, because the product already contains the
    // parent. With a parent scale of 2 and a translation of 3 along x, this node's origin lands at
    // 6.
    matrix.setMatrix4(glm::value_ptr(model));

    for (unsigned i = 0; i < node.mNumMeshes; i++) {
        // The result is null for a mesh that failed to generate, and the rest of the node is still
        // drawn.
        Mesh* mesh = getMesh(node.mMeshes[i]);
        if (mesh != nullptr) {
            // Mesh::draw() multiplies the mesh's own transform into the current matrix without
            // restoring it. Loaded meshes start with an identity transform, so the meshes after
            // this one and the child nodes still get the node's matrix; a transform set on one
            // mesh would carry on to them.
            mesh->draw();
        }
    }
    // The children are drawn before the pop, while this node's matrix is still the current one for
    // them to build on.
    for (unsigned i = 0; i < node.mNumChildren; i++) {
        drawNode(scene, *node.mChildren[i], seconds);
    }
    matrix.pop();
}
