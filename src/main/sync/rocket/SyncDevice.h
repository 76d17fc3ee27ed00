#pragma once
// The GNU Rocket sync device: the tracks in creation order (a track's index on the wire is its
// place in that order), their track files under a base path (base + "_" + name + ".track"),
// and the editor connection served once a frame by update(). Every byte from the editor and
// every track file is untrusted: an unknown command, a track index out of range, an
// interpolation above 3 or a command cut short end the connection with a message; a broken
// track file leaves its track without keys, with a message naming the file.
// A track name holding "/" or ".." would name a file outside the sync directory: such a track
// lives in memory (and in the editor) but is never read from or written to a file.
// Main thread only.

#include "sync/rocket/SyncEditorConnection.h"
#include "sync/rocket/SyncTrack.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SyncDevice {
public:
    // What the editor may ask of the demo, each called with the argument given to update().
    struct Callbacks {
        void (*pause)(void* argument, int flag);
        void (*setRow)(void* argument, int row);
        int (*isPlaying)(void* argument);
    };

    enum class Command : uint8_t { SET_KEY = 0, DELETE_KEY = 1, GET_TRACK = 2, SET_ROW = 3, PAUSE = 4, SAVE_TRACKS = 5 };

    enum class UpdateResult {
        OK,     // served, or nothing to serve
        LOST,   // the connection was up and is gone now (closed, broken or misbehaving)
        FAILED  // the server accepted but never became an editor (wrong or missing greeting)
    };

    explicit SyncDevice(std::string basePath);

    const std::string& getBasePath() const { return basePath; }
    std::string getTrackFilePath(const std::string& name) const { return basePath + "_" + name + ".track"; }
    static bool isFileSafeTrackName(const std::string& name);

    const std::vector<std::unique_ptr<SyncTrack>>& getTracks() const { return tracks; }
    SyncTrack* findTrack(const std::string& name) const;
    // Finds the track or creates it: connected, its keys are requested from the editor,
    // otherwise read from its track file.
    SyncTrack* getTrack(const std::string& name);
    // Creates a track without reading or requesting anything (the caller fills its keys).
    SyncTrack* createTrack(const std::string& name);

    // Connects to the editor within `boundMilliseconds`; on success every track drops its keys
    // and is requested again once the editor's greeting is in. False with `error` set when
    // nobody accepted.
    bool connect(const std::string& host, uint16_t port, int boundMilliseconds, std::string& error);
    bool isConnected() const { return connection.getState() != SyncEditorConnection::State::CLOSED; }
    // Connected, greeted, and the tracks handed over to the editor: what the tracks hold now
    // is the editor's.
    bool isServedByEditor() const { return connection.getState() == SyncEditorConnection::State::OPEN && tracksRequested; }
    void disconnect() { connection.close(); }
    // Runs the editor's waiting commands, then tells the editor `row` when it changed and the
    // demo plays. `error` says why on LOST or FAILED.
    UpdateResult update(int row, const Callbacks& callbacks, void* argument, std::string& error);

    // Writes every track to its track file; false when any could not be written (each logged).
    bool saveTracks();
    // Reads the track's file into it; a missing file leaves it without keys.
    void readTrackFile(SyncTrack& track);

private:
    void requestTrack(size_t index);
    // Runs the complete commands at the front of the inbox and removes them. False with
    // `error` set on a command that breaks the protocol; a command cut short is left waiting.
    bool runCommands(const Callbacks& callbacks, void* argument, std::string& error);

    std::string basePath;
    std::vector<std::unique_ptr<SyncTrack>> tracks;
    SyncEditorConnection connection;
    bool tracksRequested = false;
    int lastRow = -1;
    bool hasLastRow = false;
    bool rowFromEditor = false;
};
