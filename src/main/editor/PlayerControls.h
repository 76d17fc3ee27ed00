#pragma once
// What the tool's panels may ask of the player, and nothing more: the demo time, moving and
// pausing it, the loop range, the demo's length and tempo, its song, its definitions and its
// sync tracks. The player implements it and stays the frame loop; the panels never reach into
// it otherwise.

#include "script/DefinitionSummary.h"

#include <string>
#include <vector>

class AudioFile;
class LoopRange;
class SyncDevice;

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
    // The tool wrote these track files itself: the hot-reload watcher is not to read them back
    // over edits made since.
    virtual void syncTrackFilesWritten(const std::vector<std::string>& paths) = 0;
};
