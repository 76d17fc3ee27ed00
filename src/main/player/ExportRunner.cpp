/*
 * Keeps two independent exports until it is told to run them: a recorder handed in ready made, and
 * a request for which a recorder is built on the spot. arm() or request() fills one, and its own
 * run call takes it off again before capturing, so a failed export is not repeated. Only the
 * request leaves a result to ask for; a failed armed capture is just logged.
 */
#include "player/ExportRunner.h"

#include "Logger.h"
#include "Settings.h"
#include "capture/EncoderCommand.h"
#include "capture/Recorder.h"
#include "graphics/Fbo.h"

#include <string>

namespace {

// A file of raw frames is written as it is; any other name is encoded by ffmpeg.
bool isRawFrames(const std::string& file) {
    auto endsWith = [&file](const std::string& suffix) {
        // The size test comes first: the unsigned subtraction would wrap for a name shorter than
        // the suffix. Case counts, so "a.RGB" goes to the encoder.
        return file.size() >= suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return endsWith(".rgb24") || endsWith(".rgb") || endsWith(".raw");
}

bool runExport(const ExportRequest& request, Fbo* canvas, bool withSong) {
    if (canvas == nullptr) {
        LOG_ERROR("Export failed: no canvas");
        return false;
    }
    Recorder exporter;
    const std::string& file = request.file;
    exporter.setEncode(!isRawFrames(file));
    exporter.setEncodeCommand(withSong ? EncoderCommand::DEFAULT_TEMPLATE : EncoderCommand::SILENT_TEMPLATE);
    exporter.setOutputFile(file);
    exporter.setFps(request.fps);
    exporter.setQuality(request.quality);
    exporter.setRecordStartTime(request.startTime);
    // The demo's length is known once it and its song are loaded (the first frame).
    double end = request.endTime >= 0.0 ? request.endTime : Settings::demo.length;
    // Negated so that a NaN on either side is refused too.
    if (!(end > request.startTime)) {
        LOG_ERROR("Export failed: the demo has no length to export; give an end time. startTime:%.3f, endTime:%.3f",
                  request.startTime, end);
        return false;
    }
    exporter.setRecordEndTime(end);
    if (!exporter.capture(*canvas)) {
        LOG_ERROR("Export failed. file:'%s'", file.c_str());
        return false;
    }
    if (exporter.isCancelled()) {
        LOG_ERROR("Export stopped before its end. file:'%s', frames:%u", file.c_str(), exporter.getFramesWritten());
        return false;
    }
    return true;
}

}  // namespace

ExportRunner::ExportRunner() = default;
ExportRunner::~ExportRunner() = default;

void ExportRunner::arm(std::unique_ptr<Recorder> recorder_) {
    if (armedRecorder != nullptr && armedRecorder->isRecording()) {
        LOG_WARNING("Can't capture, recording on-going");
        return;
    }
    armedRecorder = std::move(recorder_);
    // A null recorder disarms.
    armed = armedRecorder != nullptr;
}

void ExportRunner::runArmed(Fbo* canvas) {
    // Needs an armed recorder. It stays in place until the capture returns, so recorder() can
    // reach it meanwhile.
    armed = false;
    if (canvas == nullptr || !armedRecorder->capture(*canvas)) {
        LOG_WARNING("Capturing failed");
    }
    armedRecorder.reset();
}

void ExportRunner::request(const ExportRequest& request_) {
    pending = request_;
    requested = true;
    result = false;
}

void ExportRunner::runRequest(Fbo* canvas, bool withSong) {
    requested = false;
    result = runExport(pending, canvas, withSong);
}

void ExportRunner::clear() {
    armedRecorder.reset();
    armed = false;
    requested = false;
}
