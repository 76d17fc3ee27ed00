#pragma once
// Sync on our own GNU Rocket client (sync/rocket/): tracks from the project's "sync" directory,
// either the editor's XML project file (read with tinyxml2) or one track file per track, or, in
// tool mode, live from the editor over TCP. The editor's row changes move the demo timer and
// its pause pauses it; tracks edited live are saved to track files on the editor's request and
// when the connection is closed. Main thread only, except collectTrackFiles(), which the
// hot-reload watcher calls.

#include "sync/Sync.h"
#include "sync/SyncTrackFileResource.h"
#include "sync/rocket/SyncDevice.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class SyncRocket : public Sync {
public:
    // How long connecting to the editor may hold up the frame; an editor slower to greet is
    // waited for over the following frames.
    static constexpr int CONNECT_BOUND_MS = 5;

    // The player's sync object, the one Sync::getInstance() returns. Other instances are for
    // tests.
    static SyncRocket& getInstance();

    SyncRocket() = default;
    ~SyncRocket() override;

    bool containsVariable(const char* name) override;
    double getVariableCurrentValue(const char* name) override;
    void update() override;
    bool exit() override;
    bool init(Timer* timer) override;
    bool init(Timer* timer, bool connectEditor);

    void connect();
    void setRocketEditor(bool connected) {
        rocketEditor = connected;
        editorServes.store(connected);
    }
    bool isRocketEditor() const { return rocketEditor; }
    double getRowsPerBeat() const { return rowsPerBeat; }
    void setRowsPerBeat(double rows) { rowsPerBeat = rows; }
    // The fractional row computed by the last update().
    double getRow() const { return row; }

    // Finds or creates the track; null without a device.
    SyncTrack* getSyncTrack(const char* name);
    // The track's value at the current row; 0 for a null track.
    double getSyncTrackCurrentValue(const SyncTrack* track) const;
    void save();
    bool parseRocketXml(std::string path);

    // Tool mode: the track files read into tracks, for hot reload; nothing while the editor
    // serves the tracks (they are its then) or the editor's XML project is in use. Safe on
    // any thread; the files live until exit().
    void collectTrackFiles(std::vector<File*>& files) const;
    // These track files were just written from the tracks' own keys: they count as loaded, so
    // the watcher does not read them back over later edits.
    void trackFilesWritten(const std::vector<std::string>& paths);

    bool isRocketXmlLoaded() const { return rocketXmlLoaded; }
    const std::string& getSyncPath() const { return syncPath; }
    SyncDevice* getDevice() const { return device.get(); }

private:
    static void pauseCallBack(void* argument, int flag);
    static void setRowCallBack(void* argument, int row);
    static int isPlayingCallBack(void* argument);
    // Watches the file a track was just read from (tool mode, track files in use).
    void watchTrackFile(SyncTrack& track);

    std::unique_ptr<SyncDevice> device;
    std::string syncPath;
    double rowsPerBeat = 8.0;
    double row = 0.0;
    bool rocketEditor = false;
    bool rocketXmlLoaded = false;
    std::atomic<bool> editorServes{false};
    std::vector<std::unique_ptr<SyncTrackFileResource>> trackFiles;
    mutable std::mutex trackFilesMutex;
};
