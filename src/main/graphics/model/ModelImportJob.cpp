#include "graphics/model/ModelImportJob.h"

#include "Logger.h"
#include "Settings.h"
#include "graphics/model/ModelFileSystem.h"

#include <assimp/DefaultLogger.hpp>
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/LogStream.hpp>
#include <assimp/scene.h>

#include <unistd.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// Assimp's own messages, as the engine has always logged them: its warnings and errors at
// INFO (a file's quirks are not the demo's errors), the rest at DEBUG.
class AssimpCustomLogStream : public Assimp::LogStream {
public:
    void write(const char* message) override {
        std::string text = message != nullptr ? message : "";
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        if (text.rfind("Warn", 0) == 0 || text.rfind("Error", 0) == 0) {
            LOG_INFO("%s", text.c_str());
        } else {
            LOG_DEBUG("%s", text.c_str());
        }
    }
};

// Assimp's logger is global: made for one import and gone after it.
class AssimpImportLog {
public:
    AssimpImportLog() {
        Assimp::DefaultLogger::create("", Assimp::Logger::VERBOSE, 0);
        unsigned severity = Assimp::Logger::Warn | Assimp::Logger::Err;
        if (Settings::logger.logLevel == 0) {
            severity |= Assimp::Logger::Debugging | Assimp::Logger::Info;
        }
        // The logger takes ownership of the stream.
        Assimp::DefaultLogger::get()->attachStream(new AssimpCustomLogStream(), severity);
    }
    ~AssimpImportLog() { Assimp::DefaultLogger::kill(); }
    AssimpImportLog(const AssimpImportLog&) = delete;
    AssimpImportLog& operator=(const AssimpImportLog&) = delete;
};

// Set when an allocation failed: the helper limits its address space during an import to the
// user's memory limit.
bool importOutOfMemory = false;

void onOutOfMemory() {
    importOutOfMemory = true;
    throw std::bad_alloc();
}

// What Assimp read, counted without recursion: a tree too deep for Assimp's own recursion
// never gets here (it crashes the helper), but one a little less deep must not crash this walk.
struct SceneSize {
    uint64_t triangles = 0;
    unsigned largestFace = 0;
    unsigned depth = 0;
    uint64_t nodes = 0;
};

SceneSize measureScene(const aiScene& scene) {
    SceneSize size;
    for (unsigned m = 0; m < scene.mNumMeshes; m++) {
        const aiMesh* mesh = scene.mMeshes != nullptr ? scene.mMeshes[m] : nullptr;
        if (mesh == nullptr) {
            continue;
        }
        for (unsigned f = 0; mesh->mFaces != nullptr && f < mesh->mNumFaces; f++) {
            unsigned corners = mesh->mFaces[f].mNumIndices;
            // A point or a line is one primitive to draw, a polygon of n corners n - 2 triangles.
            size.triangles += corners > 3 ? corners - 2 : 1;
            size.largestFace = std::max(size.largestFace, corners);
        }
    }
    std::vector<std::pair<const aiNode*, unsigned>> open;
    if (scene.mRootNode != nullptr) {
        open.emplace_back(scene.mRootNode, 1u);
    }
    // Stops at the first node past a limit: a tree whose nodes are their own ancestors ends too.
    while (!open.empty() && size.depth <= ModelImportJob::MAX_NODE_DEPTH && size.nodes <= ModelImportJob::MAX_NODES) {
        auto [node, depth] = open.back();
        open.pop_back();
        size.nodes++;
        size.depth = std::max(size.depth, depth);
        for (unsigned c = 0; node->mChildren != nullptr && c < node->mNumChildren; c++) {
            if (node->mChildren[c] != nullptr) {
                open.emplace_back(node->mChildren[c], depth + 1);
            }
        }
    }
    return size;
}

// Why the scene Assimp read is more than the limits allow, or empty.
std::string overLimits(const SceneSize& size) {
    const LimitsSettings& limits = Settings::limits;
    if (size.triangles > limits.maxModelTriangles) {
        return "it has " + std::to_string(size.triangles) + " triangles, more than the " + std::to_string(limits.maxModelTriangles) +
               " a model may have (limits.maxModelTriangles); simplify the model, or raise the limit in your own settings file";
    }
    if (size.largestFace > limits.maxModelFaceVertices) {
        return "it has a face of " + std::to_string(size.largestFace) + " corners, more than the " +
               std::to_string(limits.maxModelFaceVertices) +
               " a face may have (limits.maxModelFaceVertices); cut the face into smaller ones in the modelling program";
    }
    if (size.depth > ModelImportJob::MAX_NODE_DEPTH) {
        return "its nodes are nested more than " + std::to_string(ModelImportJob::MAX_NODE_DEPTH) +
               " deep; flatten the node hierarchy in the modelling program";
    }
    if (size.nodes > ModelImportJob::MAX_NODES) {
        return "it has more than " + std::to_string(ModelImportJob::MAX_NODES) +
               " nodes; join objects in the modelling program";
    }
    return "";
}

std::string outOfMemoryReason() {
    return "its import needed more than the " + std::to_string(Settings::limits.maxModelMegabytes) +
           " MB of memory an import may take (limits.maxModelMegabytes); simplify the model, or raise the limit in your own "
           "settings file";
}

// The scene's records: Assimp's binary dump and the mesh names it leaves out; empty with a
// reason in `failure`.
std::string exportScene(const aiScene& scene, std::string& failure) {
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(&scene, "assbin");
    if (blob == nullptr) {
        failure = std::string("the scene could not be handed over: ") + exporter.GetErrorString();
        return "";
    }
    std::vector<std::string> meshNames;
    for (unsigned m = 0; m < scene.mNumMeshes; m++) {
        meshNames.emplace_back(scene.mMeshes[m]->mName.C_Str());
    }
    return ModelImportProtocol::sceneRecord(blob->data, blob->size) + ModelImportProtocol::meshNamesRecord(meshNames);
}

// The records of the import: the scene's, or a refusal.
std::string importRecords(const ModelImportRequest& request) {
    if (chdir(request.workingFolder.c_str()) != 0) {
        return ModelImportProtocol::refusalRecord("the engine's working folder '" + request.workingFolder + "' could not be entered");
    }
    AssimpImportLog log;
    try {
        Assimp::Importer importer;
        importer.SetIOHandler(new ModelFileSystem(request.root));
        const aiScene* scene = importer.ReadFile(request.path, 0);
        if (scene == nullptr) {
            return ModelImportProtocol::refusalRecord(importOutOfMemory ? outOfMemoryReason() : importer.GetErrorString());
        }
        std::string tooMuch = overLimits(measureScene(*scene));
        if (!tooMuch.empty()) {
            return ModelImportProtocol::refusalRecord(tooMuch);
        }
        scene = importer.ApplyPostProcessing(request.postProcessing);
        if (scene == nullptr) {
            return ModelImportProtocol::refusalRecord(importOutOfMemory ? outOfMemoryReason() : importer.GetErrorString());
        }
        std::string failure;
        std::string records = exportScene(*scene, failure);
        return records.empty() ? ModelImportProtocol::refusalRecord(failure) : records;
    } catch (const std::bad_alloc&) {
        return ModelImportProtocol::refusalRecord(outOfMemoryReason());
    } catch (const std::exception& e) {
        return ModelImportProtocol::refusalRecord(std::string("the importer failed: ") + e.what());
    }
}

}  // namespace

void ModelImportJob::run(const ModelImportRequest& request, int output) {
    Settings::logger.logLevel = request.logLevel;
    Settings::limits.maxFileMegabytes = request.maxFileMegabytes;
    Settings::limits.maxModelTriangles = request.maxModelTriangles;
    Settings::limits.maxModelFaceVertices = request.maxModelFaceVertices;
    Settings::limits.maxModelMegabytes = request.maxModelMegabytes;
    Settings::limits.maxModelSeconds = request.maxModelSeconds;
    setLoggerSink([output](int level, const std::string& message) {
        ModelImportProtocol::writeAll(output, ModelImportProtocol::logRecord(level, message));
    });
    importOutOfMemory = false;
    std::new_handler previous = std::set_new_handler(onOutOfMemory);
    std::string records = importRecords(request);
    std::set_new_handler(previous);
    ModelImportProtocol::writeAll(output, records);
    setLoggerSink(nullptr);
}
