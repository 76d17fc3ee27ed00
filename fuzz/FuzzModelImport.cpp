// Model files from any bytes, through the engine's own import: the helper process, the user's
// limits, the scene read back, checked and made safe to draw. Whatever the bytes, the engine
// gets a scene it can draw or a reason; a crash of Assimp in the helper is a reason too.
// Input: bytes beginning with "<" are a COLLADA file, others an OBJ file; in an OBJ input the
// lines after a line "#%mtl" are its material library "fuzz.mtl".
#include "FuzzQuiet.h"
#include "FuzzTarget.h"
#include "Settings.h"
#include "graphics/model/ModelImportJob.h"
#include "graphics/model/ModelImporter.h"
#include "graphics/model/SceneSanitizer.h"

#include <assimp/postprocess.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A folder of its own for the files of each input, removed at exit. The name is never
// destroyed: the exit handler that removes the folder runs after static destructors would.
const std::string& workFolder() {
    static const std::string* folder = []() {
        std::string name = (std::filesystem::temp_directory_path() / "fuzz_model_import_XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr) {
            std::abort();
        }
        const std::string* kept = new std::string(name);
        std::atexit([]() {
            std::error_code ignored;
            std::filesystem::remove_all(workFolder(), ignored);
        });
        return kept;
    }();
    return *folder;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool drawable(float value) {
    return std::isfinite(value) && std::fabs(value) <= SceneSanitizer::LARGEST;
}

// What the engine draws from must hold together whatever the file said.
void check(const aiScene& scene) {
    uint64_t triangles = 0;
    for (unsigned m = 0; m < scene.mNumMeshes; m++) {
        const aiMesh& mesh = *scene.mMeshes[m];
        if (mesh.mMaterialIndex >= scene.mNumMaterials && scene.mNumMaterials > 0) {
            std::abort();
        }
        for (unsigned v = 0; v < mesh.mNumVertices; v++) {
            if (!drawable(mesh.mVertices[v].x) || !drawable(mesh.mVertices[v].y) || !drawable(mesh.mVertices[v].z)) {
                std::abort();
            }
        }
        for (unsigned f = 0; f < mesh.mNumFaces; f++) {
            const aiFace& face = mesh.mFaces[f];
            triangles += face.mNumIndices > 3 ? face.mNumIndices - 2 : 1;
            for (unsigned i = 0; i < face.mNumIndices; i++) {
                if (face.mIndices[i] >= mesh.mNumVertices) {
                    std::abort();
                }
            }
        }
    }
    if (triangles > Settings::limits.maxModelTriangles) {
        std::abort();
    }
    std::vector<std::pair<const aiNode*, unsigned>> open{{scene.mRootNode, 1u}};
    while (!open.empty()) {
        auto [node, depth] = open.back();
        open.pop_back();
        if (node == nullptr || depth > ModelImportJob::MAX_NODE_DEPTH) {
            std::abort();
        }
        const float* transform = &node->mTransformation.a1;
        for (int i = 0; i < 16; i++) {
            if (!drawable(transform[i])) {
                std::abort();
            }
        }
        for (unsigned i = 0; i < node->mNumMeshes; i++) {
            if (node->mMeshes[i] >= scene.mNumMeshes) {
                std::abort();
            }
        }
        for (unsigned c = 0; c < node->mNumChildren; c++) {
            open.emplace_back(node->mChildren[c], depth + 1);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = []() {
        silenceLogger();
        // Small limits keep each input quick; the checks are the same at any size.
        Settings::limits.maxModelTriangles = 20000;
        Settings::limits.maxModelMegabytes = 256;
        Settings::limits.maxModelSeconds = 2;
        return true;
    }();
    (void)quiet;

    std::string bytes(reinterpret_cast<const char*>(data), size);
    bool collada = !bytes.empty() && bytes[0] == '<';
    std::string model = workFolder() + (collada ? "/fuzz.dae" : "/fuzz.obj");
    std::string library;
    size_t split = bytes.find("\n#%mtl\n");
    if (!collada && split != std::string::npos) {
        library = bytes.substr(split + 7);
        bytes.resize(split + 1);
    }
    writeFile(model, bytes);
    writeFile(workFolder() + "/fuzz.mtl", library);

    unsigned steps = aiProcess_JoinIdenticalVertices | aiProcess_Triangulate | aiProcess_GenSmoothNormals |
                     aiProcess_ValidateDataStructure | aiProcess_RemoveRedundantMaterials | aiProcess_FindInvalidData;
    ModelImporter::Result result = ModelImporter::import(model, workFolder(), steps);
    if (result.scene == nullptr) {
        if (result.failure.empty()) {
            std::abort();
        }
        return 0;
    }
    check(*result.scene);
    return 0;
}
