/*
 * Keeps one helper process alive and trades a request for an answer with it. The request is
 * encoded, framed and written to the helper's input; its output is then read until an end record,
 * the end of the stream or the deadline, and which of these came first decides the answer's `end`.
 * Starting is left to whoever finds the helper not running, so a helper stopped after a failure is
 * replaced by the next call that needs one.
 */
#include "graphics/model/ModelImportProcess.h"

#include "Logger.h"
#include "io/InstallLayout.h"
#include "time/Watchdog.h"

#include <unistd.h>

#include <filesystem>

namespace {

// The error_code overload makes a missing or unreadable path a plain false instead of an
// exception. The file test is needed beside access() because folders usually carry the execute bit
// too.
bool isExecutableFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

ModelImportProcess& ModelImportProcess::getInstance() {
    static ModelImportProcess instance;
    return instance;
}

ModelImportProcess::~ModelImportProcess() {
    stop();
}

std::string ModelImportProcess::findHelper() {
    for (const std::filesystem::path& candidate : InstallLayout::helperCandidates(InstallLayout::programFolder(), HELPER_NAME)) {
        if (isExecutableFile(candidate)) {
            return candidate.string();
        }
    }
#ifdef ENGINE_MODEL_IMPORT_HELPER
    if (isExecutableFile(ENGINE_MODEL_IMPORT_HELPER)) {
        return ENGINE_MODEL_IMPORT_HELPER;
    }
#endif
    return "";
}

bool ModelImportProcess::start(std::string& failure) {
    std::string program = findHelper();
    if (program.empty()) {
        failure = std::string("the model import helper '") + HELPER_NAME +
                  "' is not beside the engine; install it with the engine (it is built with it)";
        return false;
    }
    if (!helper.start({program, "--serve"}, true)) {
        failure = "the model import helper '" + program + "' could not be started";
        return false;
    }
    LOG_DEBUG("Model import helper started. program:'%s'", program.c_str());
    return true;
}

void ModelImportProcess::prepare() {
    std::string failure;
    if (!helper.isRunning() && !start(failure)) {
        LOG_DEBUG("Model import helper not started: %s", failure.c_str());
    }
}

void ModelImportProcess::stop() {
    helper.kill();
}

bool ModelImportProcess::exchange(const ModelImportRequest& request, ModelImportAnswer& answer, std::string& failure) {
    std::string message = ModelImportProtocol::frame(ModelImportProtocol::encode(request));
    // A helper that went away since the last import shows when it is written to: it is started
    // again, once.
    bool sent = false;
    for (int attempt = 0; attempt < 2 && !sent; attempt++) {
        if (!helper.isRunning() && !start(failure)) {
            return false;
        }
        // A failed write ends in stop(), so that the second round finds no running helper and
        // starts a fresh one.
        sent = helper.write(message.data(), message.size());
        if (!sent) {
            stop();
        }
    }
    if (!sent) {
        failure = "the model import helper ended as soon as it was started";
        return false;
    }
    // The clock starts once the request is written, so starting the helper takes nothing from the
    // import's own time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(request.maxModelSeconds);
    ModelImportProtocol::ReadEnd end = ModelImportProtocol::readRecordsToEnd(helper.getOutput(), answer.records, deadline,
                                                                             []() { Watchdog::getInstance().madeProgress(); });
    answer.exitCode = 0;
    if (end == ModelImportProtocol::ReadEnd::COMPLETE) {
        answer.end = ModelImportAnswer::End::FINISHED;
    } else if (end == ModelImportProtocol::ReadEnd::LATE) {
        answer.end = ModelImportAnswer::End::TIMED_OUT;
        // A late helper could still write this request's records, and the next exchange would take
        // them for its own answer.
        stop();
    } else {
        answer.end = ModelImportAnswer::End::ENDED;
        answer.exitCode = helper.finish();
    }
    // True means only that the request was sent: a crash or a time-out also ends here, so the
    // caller has to look at `answer.end`.
    return true;
}
