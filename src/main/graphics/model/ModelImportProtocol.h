#pragma once
// What the engine and its model import helper (engine-model-import) say to each other. A model
// file of a demo is untrusted, and Assimp crashes on some (a node tree nested 10,000 deep, nodes
// that instantiate each other in a circle): the helper imports them in a process of its own, so
// a crash ends the helper, not the player.
//
//   engine -> helper  a request: the file, the folder it may read in, the post-processing and
//                     the user's limits; one message (its length, 64 bits, and its bytes).
//   helper -> engine  records, written as the import goes: log entries, then the scene as
//                     Assimp's binary dump ("assbin") and the names of its meshes (which the
//                     dump leaves out), or the reason it was refused; then an end record.
//
// A helper that crashed, or that the engine killed at the time limit, wrote no end record: the
// records before it still tell what happened up to then. Both ends are this build on this
// machine, so numbers go in the machine's own byte order; every length read is checked against
// what is there.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ModelImportRequest {
    // The model as the engine names it, relative to workingFolder.
    std::string path;
    // No file outside this folder is opened.
    std::string root;
    std::string workingFolder;
    // Assimp's aiPostProcessSteps.
    unsigned postProcessing = 0;
    int logLevel = 2;
    // The user's limits (Settings.h) that an import reads.
    unsigned maxFileMegabytes = 0;
    unsigned maxModelTriangles = 0;
    unsigned maxModelFaceVertices = 0;
    unsigned maxModelMegabytes = 0;
    unsigned maxModelSeconds = 0;
};

// What the helper wrote, read back.
struct ModelImportRecords {
    struct LogEntry {
        int level;
        std::string text;
    };
    std::vector<LogEntry> log;
    // The scene (assbin) when it was imported, or why it was refused.
    bool hasScene = false;
    std::string scene;
    std::vector<std::string> meshNames;
    bool refused = false;
    std::string refusal;
};

namespace ModelImportProtocol {

std::string encode(const ModelImportRequest& request);
bool decode(const std::string& bytes, ModelImportRequest& request);
// One message's bytes: its length, then `content`.
std::string frame(const std::string& content);

std::string logRecord(int level, const std::string& text);
std::string sceneRecord(const void* data, size_t size);
std::string meshNamesRecord(const std::vector<std::string>& names);
std::string refusalRecord(const std::string& reason);
std::string endRecord();
// The whole records in `bytes` (an end record among them ends the reading).
ModelImportRecords readRecords(const std::string& bytes);

using Deadline = std::chrono::steady_clock::time_point;
enum class ReadEnd { COMPLETE, CLOSED, LATE };

// All of it, or false (the other end has gone).
bool writeAll(int descriptor, const std::string& bytes);
// One message, waiting as long as it takes; false when the input ended first.
bool readMessage(int descriptor, std::string& message);
// Records up to an end record into `records` (without it): COMPLETE when the end record came,
// CLOSED when the input ended before it, LATE at the deadline. `whileWaiting` (may be empty) is
// called about four times a second while nothing arrives.
ReadEnd readRecordsToEnd(int descriptor, std::string& records, Deadline deadline, const std::function<void()>& whileWaiting);

}  // namespace ModelImportProtocol
