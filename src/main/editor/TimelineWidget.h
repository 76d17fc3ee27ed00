#pragma once
// The editor's timeline: a ruler in minutes and seconds (and in bars and beats when the demo has
// a tempo) over the song's envelope, the play marker and the loop range. The mouse moves the
// demo: click or drag to seek (the picture follows while dragging), Shift+drag to set the loop
// range, Ctrl to snap to beats, the wheel to zoom around the cursor, the middle button to pan.
// What it shows and how the mouse maps to time is the TimelineView; the player is reached only
// through PlayerControls.

#include "editor/DefinitionLanes.h"
#include "editor/TimelineView.h"
#include "editor/WaveformEnvelope.h"

#include <imgui.h>

#include <string>

class PlayerControls;

class TimelineWidget {
public:
    static constexpr float RULER_ROW_HEIGHT = 18.0f;

    // Placed by its owner; without a size it takes half the display.
    TimelineWidget() = default;

    void setWindowPosition(float x, float y) { position = ImVec2(x, y); }
    void setWindowSize(float w, float h) { size = ImVec2(w, h); }
    void Draw(const std::string& title, bool* open, PlayerControls& player);

    TimelineView& getView() { return view; }
    // Where the ruler and the envelope were drawn last, in window pixels (for tests that click).
    ImVec2 getTrackOrigin() const { return trackOrigin; }
    ImVec2 getTrackSize() const { return trackSize; }
    const WaveformEnvelope& getEnvelope() const { return envelope; }
    DefinitionLanes& getLanes() { return lanes; }

private:
    void drawToolbar(PlayerControls& player);
    // The ruler and the envelope, and what the mouse does on them, `availableHeight` high.
    void drawTrack(PlayerControls& player, float availableHeight);
    void handleMouse(PlayerControls& player, const ImVec2& origin, float width);

    ImVec2 position;
    ImVec2 size;
    ImVec2 trackOrigin;
    ImVec2 trackSize;
    TimelineView view;
    WaveformEnvelope envelope;
    DefinitionLanes lanes;
    // A left-button drag in progress: seeking, or setting the loop from `loopAnchor`.
    bool scrubbing = false;
    bool settingLoop = false;
    double loopAnchor = 0.0;
};
