#pragma once
// The exports the frame loop runs between frames: the editor's (a configured recorder, armed
// now and run after the current frame) and the command line's (run once the demo has loaded,
// after which the player ends). Main thread only.

#include "capture/ExportRequest.h"

#include <memory>

class Fbo;
class Recorder;

class ExportRunner {
public:
    ExportRunner();
    ~ExportRunner();

    // Arms `recorder` unless one is recording.
    void arm(std::unique_ptr<Recorder> recorder);
    // The recorder that is armed or capturing; null when there is none.
    Recorder* recorder() { return armedRecorder.get(); }
    // Runs the armed recorder's capture from `canvas`, then drops it.
    void runArmed(Fbo* canvas);
    bool isArmed() const { return armed; }

    void request(const ExportRequest& request);
    bool isRequested() const { return requested; }
    // Runs the requested export from `canvas`, encoded with the song as its audio track when
    // `withSong`; its result is what succeeded() then tells.
    void runRequest(Fbo* canvas, bool withSong);
    // false too when the export was stopped early.
    bool succeeded() const { return result; }

    // As a new player finds it.
    void clear();

private:
    std::unique_ptr<Recorder> armedRecorder;
    bool armed = false;
    ExportRequest pending;
    bool requested = false;
    bool result = false;
};
