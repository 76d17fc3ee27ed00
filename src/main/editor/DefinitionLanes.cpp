/*
 * Draws a demo's scenes and the definitions of one chosen scene as bars on stacked timeline lanes,
 * and shows the clicked definition in a window of its own. Each draw settles the chosen scene
 * first, because the lanes below the scenes are built from it, then paints the bars, notes which
 * one the mouse is on and applies a click at the end. The selection made there is what
 * drawProperties shows, and its button turns the definition's place into an editor command. The
 * selection, the chosen scene and the last message are kept between frames.
 */
#include "editor/DefinitionLanes.h"

#include "editor/PlayerControls.h"
#include "io/File.h"
#include "io/ProcessRunner.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

const ImU32 SCENE_BAR = IM_COL32(90, 100, 130, 255);
const ImU32 SELECTED_EDGE = IM_COL32(255, 255, 255, 255);
const ImU32 LANE_TEXT = IM_COL32(235, 235, 235, 255);
const ImU32 LAYER_TEXT = IM_COL32(160, 160, 160, 160);

ImU32 kindColour(const std::string& kind) {
    struct KindColour {
        const char* kind;
        ImU32 colour;
    };
    static const KindColour colours[] = {
        {"image", IM_COL32(70, 130, 200, 255)},        {"text", IM_COL32(200, 170, 60, 255)},
        {"model", IM_COL32(90, 170, 90, 255)},         {"shader pass", IM_COL32(170, 90, 190, 255)},
        {"frame buffer", IM_COL32(110, 110, 110, 255)}, {"video", IM_COL32(60, 170, 170, 255)},
        {"light", IM_COL32(220, 210, 140, 255)},       {"camera", IM_COL32(200, 100, 80, 255)},
    };
    for (const KindColour& entry : colours) {
        if (kind == entry.kind) {
            return entry.colour;
        }
    }
    // Kinds not in the table still get a visible bar in a neutral colour.
    return IM_COL32(130, 130, 150, 255);
}

// Label, kind and times are left out of the comparison, so a selection survives a reload that
// changes just those.
bool sameDefinition(const DefinitionSummary::Definition& a, const DefinitionSummary::Definition& b) {
    return a.effect == b.effect && a.scene == b.scene && a.layer == b.layer && a.index == b.index;
}

// "x 1.00  y 2.00" for an object of numbers, the value itself otherwise.
std::string describe(const nlohmann::json& value) {
    if (value.is_number()) {
        char text[32];
        snprintf(text, sizeof(text), "%.3f", value.get<double>());
        return text;
    }
    if (value.is_object() || value.is_array()) {
        std::string text;
        for (auto item = value.begin(); item != value.end(); ++item) {
            // Nested values are described recursively, with two blanks between items. Array items
            // go without a name, because key() throws on an array's iterator.
            text += (text.empty() ? "" : "  ") + (value.is_object() ? item.key() + " " : std::string()) + describe(*item);
        }
        return text;
    }
    // Strings appear without their JSON quotes; dump covers what is left, such as true or null.
    return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

std::vector<int> DefinitionLanes::layersOfSelectedScene(const DefinitionSummary& summary) const {
    // The set sorts the layers and drops duplicates, so each layer gets one lane, lowest first.
    std::set<int> layers;
    for (const DefinitionSummary::Definition& definition : summary.definitions) {
        if (definition.effect == sceneEffect && definition.scene == sceneName) {
            layers.insert(definition.layer);
        }
    }
    return std::vector<int>(layers.begin(), layers.end());
}

namespace {

// The timeline's layers, lowest first: a lane of scenes each, so scenes drawn over each other
// are all seen.
std::vector<int> sceneLayers(const DefinitionSummary& summary) {
    std::set<int> layers;
    for (const DefinitionSummary::Scene& scene : summary.scenes) {
        layers.insert(scene.layer);
    }
    // Definitions without any scene still get one scene lane, which stays empty above their layer
    // lanes.
    if (layers.empty() && !summary.definitions.empty()) {
        layers.insert(0);
    }
    return std::vector<int>(layers.begin(), layers.end());
}

}  // namespace

// Counts for the scene held at the moment of the call. When draw then chooses another scene, its
// lanes can differ from a count taken before.
int DefinitionLanes::laneCount(const DefinitionSummary& summary) const {
    return static_cast<int>(sceneLayers(summary).size() + layersOfSelectedScene(summary).size());
}

void DefinitionLanes::chooseScene(const DefinitionSummary& summary, double now) {
    // A choice that still exists is kept, even when that scene is not showing now.
    for (const DefinitionSummary::Scene& scene : summary.scenes) {
        if (scene.effect == sceneEffect && scene.name == sceneName) {
            return;
        }
    }
    // The topmost scene showing now, else the first.
    const DefinitionSummary::Scene* chosen = nullptr;
    for (const DefinitionSummary::Scene& scene : summary.scenes) {
        // The first scene is taken as a fallback, a showing one replaces one that is not, and
        // among showing scenes an equal or higher layer wins. Showing scenes on layers 0, 2 and 2
        // thus give the third. The end time is exclusive, so at a cut the new scene counts as
        // showing.
        if (chosen == nullptr || (scene.start <= now && now < scene.end && !(chosen->start <= now && now < chosen->end)) ||
            (scene.start <= now && now < scene.end && scene.layer >= chosen->layer)) {
            chosen = &scene;
        }
    }
    if (chosen != nullptr) {
        sceneEffect = chosen->effect;
        sceneName = chosen->name;
    } else if (!summary.definitions.empty()) {
        sceneEffect = summary.definitions.front().effect;
        sceneName = summary.definitions.front().scene;
    }
}

void DefinitionLanes::draw(PlayerControls& player, const TimelineView& view, const ImVec2& size) {
    const DefinitionSummary& summary = player.definitionSummary();
    const double now = player.currentTime();
    chooseScene(summary, now);
    // Checked before the size test below, so a removed definition loses its selection even when
    // the lanes are too small to draw.
    if (selected.has) {
        bool stillThere = false;
        for (const DefinitionSummary::Definition& definition : summary.definitions) {
            stillThere = stillThere || sameDefinition(definition, selected.definition);
        }
        // A reload that removed the definition ends the selection.
        selected.has = stillThere;
    }

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = size.x;
    if (width < 8.0f || size.y < LANE_HEIGHT) {
        return;
    }
    // The button reserves the area and takes the mouse. The two queries after it refer to the last
    // item submitted, so no other item may come between.
    ImGui::InvisibleButton("##definitionLanes", size);
    const bool hovered = ImGui::IsItemHovered();
    const bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Paired with PopClipRect below; a return added between the two would leave the clip rectangle
    // on the window's draw list.
    draw->PushClipRect(origin, ImVec2(origin.x + width, origin.y + size.y), true);

    const std::vector<int> layers = layersOfSelectedScene(summary);
    const std::vector<int> timelineLayers = sceneLayers(summary);
    const int sceneLanes = static_cast<int>(timelineLayers.size());
    const int lanes = sceneLanes + static_cast<int>(layers.size());
    // Lanes are drawn whole or not at all: with room for 3.5 lanes and 5 wanted, 3 are shown and
    // the notice further down counts the other 2.
    const int shown = std::max(1, std::min(lanes, static_cast<int>(size.y / LANE_HEIGHT)));
    const DefinitionSummary::Scene* hoveredScene = nullptr;
    const DefinitionSummary::Definition* hoveredDefinition = nullptr;

    // Draws one bar, with times in seconds on the timeline, and returns whether the mouse is on
    // it. A bar wholly outside the view is skipped and returns false.
    auto bar = [&](int lane, double start, double end, ImU32 colour, const std::string& label, bool isSelected) {
        float x0 = origin.x + view.xOf(start, width);
        float x1 = origin.x + view.xOf(end, width);
        if (x1 < origin.x || x0 > origin.x + width) {
            return false;
        }
        // Keeps a very short or zero-length span wide enough to be seen and clicked.
        x1 = std::max(x1, x0 + 2.0f);
        float y0 = origin.y + static_cast<float>(lane) * LANE_HEIGHT + 1.0f;
        float y1 = y0 + LANE_HEIGHT - 2.0f;
        draw->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), colour, 2.0f);
        if (isSelected) {
            draw->AddRect(ImVec2(x0, y0), ImVec2(x1, y1), SELECTED_EDGE, 2.0f);
        }
        if (x1 - x0 > 24.0f) {
            // The label starts at the visible part of the bar, so a bar that began left of the
            // view still shows its name, cut off at the bar's right edge.
            ImVec4 clip(std::max(x0, origin.x) + 3.0f, y0, std::min(x1, origin.x + width) - 2.0f, y1);
            draw->AddText(nullptr, 0.0f, ImVec2(std::max(x0, origin.x) + 3.0f, y0), LANE_TEXT, label.c_str(), nullptr, 0.0f, &clip);
        }
        // The right edge is exclusive, so of two bars that touch, the mouse is on one.
        return hovered && mouse.x >= x0 && mouse.x < x1 && mouse.y >= y0 && mouse.y < y1;
    };

    // Where the selected scene starts now: its span that holds the play position, else its first.
    double sceneStart = 0.0;
    double sceneEnd = 0.0;
    bool sceneFound = false;
    for (const DefinitionSummary::Scene& scene : summary.scenes) {
        bool isSelected = scene.effect == sceneEffect && scene.name == sceneName;
        // A scene can have several spans. With spans 0 to 10 and 20 to 30 and the play position at
        // 25, the first match sets the start to 0 and the second replaces it with 20.
        if (isSelected && (!sceneFound || (scene.start <= now && now < scene.end))) {
            sceneStart = scene.start;
            sceneEnd = scene.end;
            sceneFound = true;
        }
        // The position in the sorted layers is the lane: layers -1, 0 and 5 go to lanes 0, 1 and
        // 2. The search finds an exact match, as the list was built from these same scenes.
        int lane = static_cast<int>(std::lower_bound(timelineLayers.begin(), timelineLayers.end(), scene.layer) - timelineLayers.begin());
        // A later bar in the same lane is painted over an earlier one and also replaces it as the
        // hovered one, so the mouse picks what is seen on top.
        if (lane < shown && bar(lane, scene.start, scene.end, SCENE_BAR, scene.name, isSelected)) {
            hoveredScene = &scene;
        }
    }
    // Without a span, the start stays 0 and definitions are cut at the end of the view instead of
    // the scene's.
    if (!sceneFound) {
        sceneEnd = view.getEnd();
    }
    for (int lane = sceneLanes; lane < shown; lane++) {
        // Layer lanes follow the scene lanes: after 2 scene lanes, lane 3 shows the second entry
        // of layers.
        const int layer = layers[static_cast<size_t>(lane - sceneLanes)];
        for (const DefinitionSummary::Definition& definition : summary.definitions) {
            if (definition.effect != sceneEffect || definition.scene != sceneName || definition.layer != layer) {
                continue;
            }
            // Definition times count from the scene's start, and the end is cut to the scene's. In
            // a scene from 20 to 30, a definition from 2 to 15 is drawn from 22 to 30.
            double start = sceneStart + definition.start;
            double end = std::min(sceneStart + definition.end, sceneEnd);
            bool isSelected = selected.has && sameDefinition(definition, selected.definition);
            // A definition that starts after its scene has ended would get an end before its
            // start; the maximum makes it a zero-length span, which bar widens to a sliver.
            if (bar(lane, start, std::max(start, end), kindColour(definition.kind), definition.label.empty() ? definition.kind : definition.label,
                    isSelected)) {
                hoveredDefinition = &definition;
            }
        }
        // Drawn after the lane's bars, so the layer number stays readable on top of them.
        draw->AddText(ImVec2(origin.x + 2.0f, origin.y + static_cast<float>(lane) * LANE_HEIGHT), LAYER_TEXT,
                      std::to_string(layer).c_str());
    }
    if (shown < lanes) {
        std::string more = std::to_string(lanes - shown) + " more layers: make the window taller";
        ImVec2 textSize = ImGui::CalcTextSize(more.c_str());
        ImVec2 at(origin.x + width - textSize.x - 6.0f, origin.y + size.y - LANE_HEIGHT);
        draw->AddRectFilled(ImVec2(at.x - 4.0f, at.y), ImVec2(origin.x + width, at.y + LANE_HEIGHT), IM_COL32(20, 20, 20, 230));
        draw->AddText(at, LANE_TEXT, more.c_str());
    }
    draw->PopClipRect();

    if (hoveredDefinition != nullptr) {
        ImGui::SetTooltip("%s %s\n%s\nlayer %d, %.2f - %.2f s in scene '%s'", hoveredDefinition->kind.c_str(), hoveredDefinition->label.c_str(),
                          hoveredDefinition->place.c_str(), hoveredDefinition->layer, hoveredDefinition->start, hoveredDefinition->end,
                          hoveredDefinition->scene.c_str());
    } else if (hoveredScene != nullptr) {
        ImGui::SetTooltip("scene '%s'\n%.2f - %.2f s, timeline layer %d", hoveredScene->name.c_str(), hoveredScene->start, hoveredScene->end,
                          hoveredScene->layer);
    }
    // Handled after the drawing, so a newly chosen scene changes the lanes from the next draw on.
    // The definition is copied, because the pointer leads into the summary, which a reload can
    // change. Choosing a scene keeps the selected definition; a click on an empty spot ends the
    // selection.
    if (clicked) {
        if (hoveredDefinition != nullptr) {
            selected.has = true;
            selected.definition = *hoveredDefinition;
            openMessage.clear();
        } else if (hoveredScene != nullptr) {
            sceneEffect = hoveredScene->effect;
            sceneName = hoveredScene->name;
        } else {
            selected.has = false;
        }
    }
}

void DefinitionLanes::drawProperties(PlayerControls& player) {
    if (!selected.has) {
        return;
    }
    const DefinitionSummary::Definition& definition = selected.definition;
    bool open = true;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // Position and size apply the first time the window is used; after that, where the user moved
    // it counts.
    ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x + viewport->WorkSize.x - 340.0f, viewport->WorkPos.y + 60.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(320.0f, 260.0f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.9f);
    if (ImGui::Begin("Definition", &open)) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::Text("%s %s", definition.kind.c_str(), definition.label.c_str());
        ImGui::TextDisabled("%s, layer %d of scene '%s'", definition.place.c_str(), definition.layer, definition.scene.c_str());
        ImGui::PopTextWrapPos();
        if (ImGui::SmallButton("Open in editor")) {
            openInEditor(definition.place);
        }
        if (!openMessage.empty()) {
            ImGui::PushTextWrapPos(0.0f);
            ImGui::TextUnformatted(openMessage.c_str());
            ImGui::PopTextWrapPos();
        }
        ImGui::Separator();
        // With exceptions turned off, unreadable text gives a discarded value, which is no object,
        // so the window just shows no properties.
        nlohmann::json properties = nlohmann::json::parse(player.definitionProperties(definition), nullptr, false);
        if (properties.is_object()) {
            for (auto property = properties.begin(); property != properties.end(); ++property) {
                // An object of shader variables gets a line for each variable instead of one long
                // line.
                if (property.key() == "shader" && property->is_object()) {
                    ImGui::TextDisabled("shader variables");
                    for (auto variable = property->begin(); variable != property->end(); ++variable) {
                        ImGui::Text("  %s: %s", variable.key().c_str(), describe(*variable).c_str());
                    }
                } else {
                    ImGui::Text("%s: %s", property.key().c_str(), describe(*property).c_str());
                }
            }
        }
    }
    // ImGui wants End after Begin even when Begin returned false for a collapsed window.
    ImGui::End();
    // ImGui clears the flag when the window's close button is pressed, and closing the window ends
    // the selection.
    if (!open) {
        selected.has = false;
    }
}

std::vector<std::string> DefinitionLanes::editorCommand(const std::string& place, const char* editor) {
    std::string path;
    int line = 0;
    DefinitionSummary::splitPlace(place, path, line);
    // A demo may write any place into a definition: only a file of its own is opened, by its
    // absolute path, so no place reads as an option of the editor.
    if (path.empty() || !File::staysInsideDemoFolders(path)) {
        return {};
    }
    // Given a null buffer, realpath allocates the result, which must be freed here. It fails for a
    // file that does not exist, so a missing file also gives an empty command.
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return {};
    }
    std::string absolute = resolved;
    free(resolved);
    std::vector<std::string> command = ProcessRunner::splitArguments(editor != nullptr ? editor : "");
    if (command.empty()) {
        command.push_back("$EDITOR");
    }
    if (line > 0) {
        command.push_back("+" + std::to_string(line));
    }
    command.push_back(absolute);
    return command;
}

void DefinitionLanes::openInEditor(const std::string& place) {
    const char* editor = getenv("VISUAL");
    // VISUAL goes before EDITOR, and a variable that is set but empty counts as not set.
    if (editor == nullptr || *editor == '\0') {
        editor = getenv("EDITOR");
    }
    bool haveEditor = editor != nullptr && *editor != '\0';
    std::vector<std::string> command = editorCommand(place, haveEditor ? editor : nullptr);
    if (command.empty()) {
        openMessage = "'" + place + "' is not a file of this demo: nothing to open.";
        return;
    }
    // This joined text is for the message and the clipboard; launch gets the separate arguments.
    std::string shown;
    for (const std::string& argument : command) {
        shown += (shown.empty() ? "" : " ") + argument;
    }
    if (!haveEditor) {
        ImGui::SetClipboardText(shown.c_str());
        openMessage = "Set VISUAL or EDITOR to open it from here. The command, copied: " + shown;
        return;
    }
    // The message stays below the button until a definition is clicked in the lanes or the button
    // is pressed again.
    openMessage = ProcessRunner::launch(command) ? "Opened: " + shown : "Could not start '" + command.front() + "': check VISUAL or EDITOR.";
}
