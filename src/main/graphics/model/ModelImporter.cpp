/*
 * Imports a model by sending its path and the current limits to the helper, then rebuilding the
 * scene from the records that come back. The steps run from the outside in: whether an exchange
 * took place, whether the helper finished, whether it refused the file, whether the dump can be
 * read. The first that fails leaves its reason in `failure` and the scene null. A scene that
 * passes them all gets its mesh names back and has its numbers sanitized before it is returned.
 */
#include "graphics/model/ModelImporter.h"

#include "Logger.h"
#include "Settings.h"
#include "graphics/model/ModelImportProcess.h"
#include "graphics/model/ModelImportProtocol.h"
#include "graphics/model/SceneSanitizer.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

ModelImportRequest importRequest(const std::string& path, const std::string& root, unsigned postProcessing) {
    ModelImportRequest request;
    request.path = path;
    request.root = root;
    std::error_code error;
    // With the error_code overload a working folder that cannot be found gives an empty string
    // instead of an exception.
    request.workingFolder = std::filesystem::current_path(error).string();
    request.postProcessing = postProcessing;
    request.logLevel = Settings::logger.logLevel;
    const LimitsSettings& limits = Settings::limits;
    request.maxFileMegabytes = limits.maxFileMegabytes;
    request.maxModelTriangles = limits.maxModelTriangles;
    request.maxModelFaceVertices = limits.maxModelFaceVertices;
    request.maxModelMegabytes = limits.maxModelMegabytes;
    request.maxModelSeconds = limits.maxModelSeconds;
    return request;
}

// Why the helper gave no answer, when it did not.
std::string abnormalEnd(const ModelImportAnswer& answer, unsigned seconds) {
    const char* whatToDo = "; the file is damaged or made to crash programs: export it again from the modelling program";
    switch (answer.end) {
    case ModelImportAnswer::End::TIMED_OUT:
        return "its import took longer than the " + std::to_string(seconds) +
               " s an import may take (limits.maxModelSeconds); simplify the model, or raise the limit in your own settings "
               "file";
    case ModelImportAnswer::End::ENDED:
        // Codes above 128 stand for a signal: 139 gives 139 - 128 = 11, which strsignal names as a
        // segmentation fault on Linux.
        if (answer.exitCode > 128) {
            return std::string("the importer crashed on it (") + strsignal(answer.exitCode - 128) + ")" + whatToDo;
        }
        return "the importer crashed on it (it ended with exit code " + std::to_string(answer.exitCode) + ")" + whatToDo;
    case ModelImportAnswer::End::FINISHED:
        break;
    }
    // The empty text means a normal end; import() relies on that to go on to the scene.
    return "";
}

// The helper's log entries as this process's own. Its FATAL stays an ERROR here: it ended the
// helper, not the engine.
void relayHelperLog(const ModelImportRecords& records) {
    for (const ModelImportRecords::LogEntry& entry : records.log) {
        // Held between TRACE and ERROR whatever number the record carries.
        int level = std::min(std::max(entry.level, static_cast<int>(LOG_LEVEL_TRACE)), static_cast<int>(LOG_LEVEL_ERROR));
        // The text is passed as an argument and not as the format, so percent signs in it are
        // printed as they are.
        __debugPrintf(__FILE__, "import", __LINE__, level, "%s", entry.text.c_str());
    }
}

}  // namespace

ModelImporter::Result ModelImporter::import(const std::string& path, const std::string& root, unsigned postProcessing) {
    Result result;
    ModelImportRequest request = importRequest(path, root, postProcessing);
    ModelImportAnswer answer;
    if (!ModelImportProcess::getInstance().exchange(request, answer, result.failure)) {
        return result;
    }
    ModelImportRecords records = ModelImportProtocol::readRecords(answer.records);
    // Relayed before the outcome is looked at, so that what the helper logged before a crash or a
    // time-out is seen as well.
    relayHelperLog(records);
    result.failure = abnormalEnd(answer, request.maxModelSeconds);
    if (!result.failure.empty()) {
        return result;
    }
    if (records.refused || !records.hasScene) {
        result.failure = records.refused ? records.refusal : "the importer ended without a scene or a reason";
        return result;
    }

    // The helper's dump, read by Assimp's own reader. It comes from our own helper, but the
    // structure check stays on whatever the demo's settings say: a face naming a vertex past
    // the end would have the GPU read outside the mesh.
    Assimp::Importer reader;
    // Data in memory has no file name to tell its format, so the "assbin" hint picks the reader.
    if (reader.ReadFileFromMemory(records.scene.data(), records.scene.size(), aiProcess_ValidateDataStructure, "assbin") == nullptr) {
        result.failure = std::string("the imported scene does not hold together: ") + reader.GetErrorString();
        return result;
    }
    // The importer owns the scene and would delete it at the end of this function; taking it as an
    // orphan hands it to the result's unique_ptr.
    result.scene.reset(reader.GetOrphanedScene());
    // Names are matched to meshes by index. The loop stops at the shorter list: with 3 meshes and
    // 2 names, the third mesh is left as it was read.
    for (unsigned m = 0; m < result.scene->mNumMeshes && m < records.meshNames.size(); m++) {
        result.scene->mMeshes[m]->mName.Set(records.meshNames[m]);
    }
    // Changes the scene in place and returns how many numbers it touched; the import succeeds
    // either way.
    SceneSanitizer::Changes changes = SceneSanitizer::sanitize(*result.scene);
    if (changes.replaced > 0 || changes.clamped > 0) {
        LOG_WARNING("Model has numbers that cannot be drawn: %llu not a number or infinite (replaced by neutral values), %llu beyond "
                    "+-%g (clamped); drawn with those, export it again from the modelling program. file:'%s'",
                    static_cast<unsigned long long>(changes.replaced), static_cast<unsigned long long>(changes.clamped),
                    static_cast<double>(SceneSanitizer::LARGEST), path.c_str());
    }
    return result;
}
