#pragma once
// The editor's track panel, under the timeline: a lane per sync track with its keys (diamonds)
// and its value as a curve, on the timeline's own time axis (the same TimelineView, so zoom and
// pan line up), the play marker, and a toolbar saying who owns the tracks ("Tracks: edited
// here" or the sync editor that has them), with the selected key's value and interpolation.
// The mouse: a click selects a track or a key, a drag moves the key (Ctrl snaps to beats), a
// double click adds a key there, the wheel zooms, the middle button pans. Keys: Insert adds a
// key at the play position, Delete deletes the selected key (the panel focused); Ctrl+Z undoes,
// Ctrl+Shift+Z or Ctrl+Y redoes, Ctrl+S saves (anywhere in the editor). The edits themselves
// are TrackEditModel's; the player is reached only through PlayerControls.

#include "editor/TrackEditModel.h"

#include <imgui.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class PlayerControls;
class TimelineView;

class TrackPanel {
public:
    static constexpr float LANE_HEIGHT = 40.0f;

    void setWindowPosition(float x, float y) { position = ImVec2(x, y); }
    void setWindowSize(float w, float h) { size = ImVec2(w, h); }
    // Brings the model up to date with the player's tracks; once a frame, shown or not.
    void follow(PlayerControls& player);
    // The lanes map time to x as `view` does over [axisLeft, axisLeft + axisWidth] in screen
    // pixels (the timeline's ruler); without a width, over the panel's own.
    void Draw(const std::string& title, bool* open, PlayerControls& player, TimelineView& view, float axisLeft,
              float axisWidth);
    // The editor-wide keys: undo, redo and save.
    void handleShortcuts(PlayerControls& player);

    // "Save tracks": false, and logged, when something could not be written or someone else
    // owns the tracks.
    bool save(PlayerControls& player);
    bool hasUnsavedEdits() const { return model.hasUnsavedEdits(); }
    TrackEditModel& getModel() { return model; }

    const std::string& getSelectedTrack() const { return selectedTrack; }
    void selectTrack(const std::string& name);
    // Where the key at `row` of the track was drawn last, in screen pixels; (-1, -1) when not.
    ImVec2 keyPosition(const std::string& track, int32_t row) const;
    // The centre of a toolbar control as drawn last ("value", "linear", "add", ...), for tests
    // that click it; (-1, -1) when it was not drawn.
    ImVec2 controlCentre(const std::string& name) const;

private:
    struct Lane {
        std::string track;
        float top = 0.0f;
        float bottom = 0.0f;
        // The values at the lane's bottom and top.
        double low = 0.0;
        double high = 1.0;
    };

    void drawToolbar(PlayerControls& player, const std::string& owner);
    void drawLanes(PlayerControls& player, TimelineView& view, float axisLeft, float axisWidth);
    void drawLane(PlayerControls& player, const Lane& lane, TimelineView& view, float axisLeft, float axisWidth);
    void handleLaneMouse(PlayerControls& player, const Lane& lane, TimelineView& view, float axisLeft, float axisWidth);
    void addKeyAtPlayPosition(PlayerControls& player);
    // Adds a key at `row` holding the value the track has there; selects the key.
    void addKey(PlayerControls& player, int32_t row);
    void deleteSelectedKey(PlayerControls& player);
    void remember(const std::string& control);
    // The selected key, or null.
    const SyncKey* selectedKey() const;
    float yOf(const Lane& lane, double value) const;

    TrackEditModel model;
    ImVec2 position;
    ImVec2 size;
    std::string selectedTrack;
    int32_t selectedRow = 0;
    bool keySelected = false;
    // The value field's text while the author types in it; the key's value otherwise.
    float editValue = 0.0f;
    bool editingValue = false;
    double rowsPerSecond = 0.0;
    std::vector<Lane> lanes;
    std::map<std::string, std::pair<ImVec2, ImVec2>> controls;
    // Key positions drawn in the last frame, per track and row.
    std::map<std::string, std::map<int32_t, ImVec2>> drawnKeys;
    // Of every key, as last seen: what changed since asks for a redraw.
    uint64_t lastFingerprint = 0;
};
