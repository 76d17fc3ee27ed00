#pragma once
// The demo's own definitions on the timeline: lanes of the scenes where the demo's timeline
// places them (one per timeline layer) and, for the selected scene, a lane per layer with each definition as a bar from
// its start to its end, coloured by kind. Hovering a bar names the definition and the line of the
// demo's script that wrote it; a click selects it, and the "Definition" window shows the values
// the framework gives it now and opens that line in the author's editor ($VISUAL or $EDITOR).
// Drawn under the ruler with the same TimelineView, so the lanes line up with the music.

#include "editor/TimelineView.h"
#include "script/DefinitionSummary.h"

#include <imgui.h>

#include <string>
#include <vector>

class PlayerControls;

class DefinitionLanes {
public:
    static constexpr float LANE_HEIGHT = 16.0f;

    // The lanes the summary makes: one per timeline layer of scenes, one per layer of the
    // selected scene.
    int laneCount(const DefinitionSummary& summary) const;
    // Draws the lanes in `size` at the cursor, with time mapped by `view`.
    void draw(PlayerControls& player, const TimelineView& view, const ImVec2& size);
    // The selected definition's window; nothing without a selection.
    void drawProperties(PlayerControls& player);

    // The selection, by what names a definition in the summary.
    bool hasSelection() const { return selected.has; }
    const DefinitionSummary::Definition& selection() const { return selected.definition; }
    const std::string& selectedScene() const { return sceneName; }

    // The command that opens `place` ("path:line") in the author's editor: $VISUAL, else
    // $EDITOR, split into arguments, then "+line" and the file's absolute path. Empty when the
    // file is not a file of the demo's (a definition cannot name what to open elsewhere).
    static std::vector<std::string> editorCommand(const std::string& place, const char* editor);

private:
    struct Selection {
        bool has = false;
        DefinitionSummary::Definition definition;
    };
    std::string sceneEffect;
    std::string sceneName;
    Selection selected;
    std::string openMessage;

    // The layers of the selected scene, lowest first.
    std::vector<int> layersOfSelectedScene(const DefinitionSummary& summary) const;
    // Chooses the scene under the play marker when none is chosen or the chosen one has gone.
    void chooseScene(const DefinitionSummary& summary, double now);
    void openInEditor(const std::string& place);
};
