#pragma once
// What the tool's panels may ask of the player, and nothing more: the demo time, moving and
// pausing it, the loop range, the demo's length and tempo, its song, its definitions and its
// sync tracks; the window and the canvas they show, the camera the demo's scripts set, the
// broken files, screenshots and exports. The player implements it, makes the editor with it and
// stays the frame loop; the panels never reach into it otherwise.

#include "script/DefinitionSummary.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AudioFile;
class Camera;
class ErrorOverlay;
class Fbo;
class LoopRange;
class Recorder;
class SyncDevice;
class Timer;
class Window;

class PlayerControls {
public:
    virtual ~PlayerControls() = default;

    virtual double currentTime() const = 0;
    // Moves the demo (music and picture) to `seconds`; the next frame shows it, paused or not.
    virtual void seek(double seconds) = 0;
    virtual bool isPaused() const = 0;
    virtual void setPaused(bool paused) = 0;
    virtual LoopRange& loopRange() = 0;
    virtual double demoLength() const = 0;
    virtual double beatsPerMinute() const = 0;
    // Null without a song.
    virtual AudioFile* song() = 0;
    // The demo's scenes and definitions as they are now (read again after a reload).
    virtual const DefinitionSummary& definitionSummary() = 0;
    // The values the demo gives `definition` at the current time, as JSON text.
    virtual std::string definitionProperties(const DefinitionSummary::Definition& definition) = 0;
    // The next frame draws the demo again, paused or not (a value it reads has changed).
    virtual void forceRedraw() = 0;

    // The sync tracks; null when the demo has no sync directory.
    virtual SyncDevice* syncDevice() = 0;
    // Sync rows per second of demo time: the tempo times the rows per beat.
    virtual double syncRowsPerSecond() const = 0;
    // Who owns the tracks when it is not the tool: "the sync editor at host:port" while one
    // is connected, the project file when the tracks come from one. Empty: edited here.
    virtual std::string syncTracksOwner() const = 0;
    // The whole sync row at the play position, as the sync device counts rows.
    int32_t playRow() const {
        // The device forgives this much rounding from seconds to rows.
        return clampRow(std::floor(currentTime() * syncRowsPerSecond() + 1e-6));
    }
    // A row number a key can have: 0 for negative or NaN, at most INT32_MAX.
    static int32_t clampRow(double row) {
        if (!(row >= 0.0)) {
            return 0;
        }
        return row >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(row);
    }
    // The tool wrote these track files itself: the hot-reload watcher is not to read them back
    // over edits made since.
    virtual void syncTrackFilesWritten(const std::vector<std::string>& paths) = 0;

    // The demo clock (for the Pause menu item, which also reads it).
    virtual Timer* getTimer() = 0;
    // Null before the window opens and after it closes.
    virtual Window* getWindow() = 0;
    // The camera 3D drawing uses now.
    virtual Camera* getActiveCamera() = 0;
    // The canvas every frame is drawn into; null before the player is up.
    virtual Fbo* getMainOutputFbo() = 0;
    // The broken files, which the editor shows in a panel of its own.
    virtual const ErrorOverlay& getErrorOverlay() const = 0;
    // The canvas as a picture file; false when it could not be written.
    virtual bool takeScreenshot() = 0;
    // The export the loop runs after the current frame; null when none is armed or running.
    virtual Recorder* getRecorder() = 0;
    virtual void startCapture(std::unique_ptr<Recorder> recorder) = 0;

    // The camera as the demo's scripts set it in the last frame drawn; its name is that of the
    // camera definition that set it, empty when none did.
    virtual const Camera& scriptedCamera() const = 0;
};
