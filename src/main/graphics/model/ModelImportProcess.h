#pragma once
// The engine's end of the model import helper (ModelImportProtocol.h): the helper is started
// with the player (prepare) or at the first model import, and kept for the next ones, so an
// import does not pay for the start of a program. A helper that crashed on a file, or went away otherwise, is started
// again for the next import; one that has not answered by the request's time limit is killed.
//
// The helper program, engine-model-import, is looked for beside the running program (a build
// folder, a packed release), in an install's lib/engine (io/InstallLayout.h), and then where
// this build put it (the test, fuzz and bench programs live in folders of their own). Without it no model loads: importing in
// the engine's own process is what the helper is there to avoid.
//
// Main thread only, as ProcessRunner.

#include "graphics/model/ModelImportProtocol.h"
#include "io/ProcessRunner.h"

#include <string>

// How one import in the helper went.
struct ModelImportAnswer {
    enum class End {
        // The helper answered in full.
        FINISHED,
        // It ended before that (a crash): `exitCode` as ProcessRunner gives it, 128 + the signal
        // for a signal.
        ENDED,
        // It had not answered by the time limit and was killed.
        TIMED_OUT,
    };
    End end = End::FINISHED;
    int exitCode = 0;
    // What it wrote before it ended.
    std::string records;
};

class ModelImportProcess {
public:
    static constexpr const char* HELPER_NAME = "engine-model-import";

    static ModelImportProcess& getInstance();
    ~ModelImportProcess();
    ModelImportProcess(const ModelImportProcess&) = delete;
    ModelImportProcess& operator=(const ModelImportProcess&) = delete;

    // Starts the helper unless it runs, so that its program start overlaps other work (the
    // player's window) instead of delaying the first model. A helper that cannot be started is
    // named by the first import.
    void prepare();
    // The helper's answer to `request`; false with the reason in `failure` when the helper could
    // not be started. While it waits the watchdog is told the main thread is at work: the wait
    // ends by the request's time limit.
    bool exchange(const ModelImportRequest& request, ModelImportAnswer& answer, std::string& failure);
    // Ends the helper (the next import starts it again).
    void stop();

    // The helper program's path, or empty when it is in neither place.
    static std::string findHelper();

private:
    ModelImportProcess() = default;
    bool start(std::string& failure);

    ProcessRunner helper;
};
