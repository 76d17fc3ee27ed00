// TrackPanel, in sections:
//   the model and the keys ... follow, handleShortcuts, save, addKeyAtPlayPosition, addKey,
//                              deleteSelectedKey
//   drawing .................. Draw, drawToolbar, drawLanes, drawLane
//   the mouse on a lane ...... handleLaneMouse
//   for tests ................ selectTrack, keyPosition, controlCentre

#include "editor/TrackPanel.h"

#include "Logger.h"
#include "editor/EditorStyle.h"
#include "editor/PlayerControls.h"
#include "editor/TimelineView.h"
#include "sync/rocket/SyncDevice.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

const ImU32 LANE_BACKGROUND = IM_COL32(26, 26, 32, 255);
const ImU32 LANE_SELECTED = IM_COL32(40, 44, 58, 255);
const ImU32 ZERO_LINE = IM_COL32(90, 90, 100, 120);
const ImU32 CURVE = IM_COL32(110, 190, 250, 255);
const ImU32 CURVE_READ_ONLY = IM_COL32(150, 150, 160, 255);
const ImU32 KEY_SELECTED = IM_COL32(255, 220, 80, 255);
const ImU32 LABEL_BACKGROUND = IM_COL32(0, 0, 0, 150);
const ImVec4 OWNED_HERE(0.45f, 0.85f, 0.5f, 1.0f);
const ImVec4 OWNED_ELSEWHERE(1.0f, 0.65f, 0.25f, 1.0f);
const ImVec4 UNSAVED(1.0f, 0.85f, 0.3f, 1.0f);

// Step, linear, smooth, ramp: as the sync format numbers them.
const char* const INTERPOLATION_NAMES[] = {"step", "linear", "smooth", "ramp"};
// Indexed by the interpolation number, in the same order as the names above.
const ImU32 INTERPOLATION_COLOURS[] = {IM_COL32(235, 235, 235, 255), IM_COL32(110, 190, 250, 255),
                                       IM_COL32(120, 220, 140, 255), IM_COL32(250, 160, 90, 255)};

// A press this close (in pixels, across) to a key takes the key.
constexpr float KEY_GRAB = 6.0f;
// Half the diagonal of a key's diamond; the selected key is drawn 1.5 pixels larger.
constexpr float KEY_RADIUS = 4.5f;

// FNV-1a over every key of every track: a change anywhere changes it.
uint64_t keysFingerprint(const SyncDevice& device) {
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const void* bytes, size_t size) {
        for (size_t i = 0; i < size; i++) {
            hash = (hash ^ static_cast<const unsigned char*>(bytes)[i]) * 1099511628211ull;
        }
    };
    for (const auto& track : device.getTracks()) {
        // The count marks where a track's keys end. Without it, moving the last key of one track
        // to the front of the next would feed the same bytes.
        size_t count = track->getKeys().size();
        mix(&count, sizeof(count));
        for (const SyncKey& key : track->getKeys()) {
            // Hashed field by field, since padding bytes inside the struct could differ between
            // equal keys.
            mix(&key.row, sizeof(key.row));
            mix(&key.value, sizeof(key.value));
            mix(&key.interpolation, sizeof(key.interpolation));
        }
    }
    return hash;
}

}  // namespace

// Brings the model, the tempo and the selection in line with the player. Draw() uses what is left
// here and does not fetch it itself, so this belongs before it in a frame.
void TrackPanel::follow(PlayerControls& player) {
    // An empty owner name means that nobody else holds the tracks, which is what makes them
    // editable.
    model.follow(player.syncDevice(), player.syncTracksOwner().empty());
    rowsPerSecond = player.syncRowsPerSecond();
    SyncDevice* device = player.syncDevice();
    if (device == nullptr) {
        return;
    }
    // Keys the sync editor sets (or a reloaded file) show in a paused picture too.
    uint64_t fingerprint = keysFingerprint(*device);
    if (fingerprint != lastFingerprint) {
        lastFingerprint = fingerprint;
        player.forceRedraw();
    }
    if (model.findTrack(selectedTrack) == nullptr) {
        // Falls back to the first track, or to an empty name when there are none. The selected row
        // belonged to the lost track, so the key selection goes with it.
        selectedTrack = device->getTracks().empty() ? "" : device->getTracks().front()->getTrackName();
        keySelected = false;
    }
    // An undo, or the owner, may have taken the selected key away.
    if (keySelected && selectedKey() == nullptr) {
        keySelected = false;
    }
}

// Works whichever window has the focus, unlike Insert and Delete, which Draw() handles for its own
// window.
void TrackPanel::handleShortcuts(PlayerControls& player) {
    const ImGuiIO& io = ImGui::GetIO();
    // A text field keeps its own Ctrl+Z.
    if (io.WantTextInput || !io.KeyCtrl) {
        return;
    }
    bool changed = false;
    // The false turns key repeat off, so holding the keys down takes back a single step. Shift
    // makes it a redo.
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Z), false)) {
        changed = io.KeyShift ? model.redo() : model.undo();
    } else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Y), false)) {
        changed = model.redo();
    } else if (ImGui::IsKeyPressed(SDL_SCANCODE_S, false)) {
        // Dear ImGui names no S; its SDL back end keeps the keys by SDL scancode.
        save(player);
    }
    if (changed) {
        player.forceRedraw();
    }
}

// Returns true when there is nothing to save, and false when there are no tracks, someone else
// owns them or a file could not be written.
bool TrackPanel::save(PlayerControls& player) {
    std::string owner = player.syncTracksOwner();
    if (player.syncDevice() == nullptr) {
        LOG_INFO("No sync tracks to save: the project has no 'sync' folder");
        return false;
    }
    if (!owner.empty()) {
        LOG_WARNING("Not saving the sync tracks: they are owned by %s; save them there", owner.c_str());
        return false;
    }
    if (!model.hasUnsavedEdits()) {
        LOG_INFO("The sync tracks have no unsaved edits");
        return true;
    }
    std::vector<std::string> written;
    bool saved = model.save(written);
    // Passed on even when saving failed in part: the list holds just the files that were written.
    player.syncTrackFilesWritten(written);
    return saved;
}

void TrackPanel::addKeyAtPlayPosition(PlayerControls& player) {
    addKey(player, player.playRow());
}

// Adds a key to the selected track and selects it. On a row that already has a key, that key is
// selected and keeps its value.
void TrackPanel::addKey(PlayerControls& player, int32_t row) {
    const SyncTrack* track = model.findTrack(selectedTrack);
    if (track == nullptr || !model.isEditable()) {
        return;
    }
    SyncKey key;
    // The value is read from the curve before the key exists, so adding it does not make the value
    // jump at that row.
    key.row = row;
    // The curve goes on through the new key as it went before; it bends once the key moves.
    key.value = static_cast<float>(track->getValue(row));
    key.interpolation = SyncInterpolation::LINEAR;
    // Takes the interpolation of the last key at or before the row. With a step key on 0 and a
    // smooth key on 8, a new key on 5 becomes step. Before the first key it stays linear.
    for (const SyncKey& before : track->getKeys()) {
        if (before.row > row) {
            break;
        }
        key.interpolation = before.interpolation;
    }
    bool taken = std::any_of(track->getKeys().begin(), track->getKeys().end(), [row](const SyncKey& k) { return k.row == row; });
    // The taken test comes first so that setKey() is not called and cannot replace the key that is
    // there.
    if (taken || model.setKey(selectedTrack, key)) {
        selectedRow = row;
        keySelected = true;
        player.forceRedraw();
    }
}

void TrackPanel::deleteSelectedKey(PlayerControls& player) {
    if (keySelected && model.deleteKey(selectedTrack, selectedRow)) {
        keySelected = false;
        player.forceRedraw();
    }
}

// Looks the key up by track name and row on each call. The pointer leads into the track's own
// list, so it must not be used after an edit.
const SyncKey* TrackPanel::selectedKey() const {
    const SyncTrack* track = keySelected ? model.findTrack(selectedTrack) : nullptr;
    if (track == nullptr) {
        return nullptr;
    }
    for (const SyncKey& key : track->getKeys()) {
        if (key.row == selectedRow) {
            return &key;
        }
    }
    return nullptr;
}

void TrackPanel::Draw(const std::string& title, bool* open, PlayerControls& player, TimelineView& view, float axisLeft,
                      float axisWidth) {
    // Cleared before the early returns, so that keyPosition() and controlCentre() report nothing
    // when the panel was not drawn.
    controls.clear();
    drawnKeys.clear();
    lanes.clear();
    if (size.x <= 0.0f || size.y <= 0.0f) {
        return;
    }
    ImGui::SetNextWindowPos(position, ImGuiCond_Always);
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    if (!ImGui::Begin(title.c_str(), open, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse)) {
        // Dear ImGui wants End() after Begin() even when Begin() returns false.
        ImGui::End();
        return;
    }
    {
        EditorStyle style;
        std::string owner = player.syncTracksOwner();
        drawToolbar(player, owner);
        if (player.syncDevice() == nullptr) {
            // The negated comparison also catches NaN. Rows are divided by this rate to place keys
            // in time, so zero, negative and infinite rates stop here.
            ImGui::TextDisabled("No sync tracks: a 'sync' folder in the project holds them (sync_<name>.track)");
        } else if (!(rowsPerSecond > 0.0) || !std::isfinite(rowsPerSecond)) {
            ImGui::TextDisabled("No tempo: beatsPerMinute and rowsPerBeat in script.json place the rows in time");
        } else {
            drawLanes(player, view, axisLeft, axisWidth);
        }
        // While the value field has the keyboard, Delete belongs to its text and must not remove
        // the key.
        if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) && !ImGui::GetIO().WantTextInput &&
            model.isEditable()) {
            if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Insert), false)) {
                addKeyAtPlayPosition(player);
            } else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Delete), false)) {
                deleteSelectedKey(player);
            }
        }
    }
    ImGui::End();
}

// Draws the owner, the buttons and the fields of the selected key. Each remember() has to follow
// its control directly, because it reads the rectangle of the last item drawn.
void TrackPanel::drawToolbar(PlayerControls& player, const std::string& owner) {
    if (owner.empty()) {
        ImGui::TextColored(OWNED_HERE, "Tracks: edited here");
    } else {
        ImGui::TextColored(OWNED_ELSEWHERE, "Tracks: owned by %s (read-only here)", owner.c_str());
    }
    remember("owner");
    if (model.hasUnsavedEdits()) {
        ImGui::SameLine(0.0f, 6.0f);
        ImGui::TextColored(UNSAVED, "(unsaved)");
    }
    const bool editable = model.isEditable();
    ImGui::SameLine(0.0f, 16.0f);
    // Covers all the buttons up to Save; the inner pairs can disable a button further but cannot
    // enable one that is disabled here.
    ImGui::BeginDisabled(!editable);
    if (ImGui::SmallButton("Add key")) {
        addKeyAtPlayPosition(player);
    }
    remember("add");
    ImGui::SameLine(0.0f, 4.0f);
    ImGui::BeginDisabled(!keySelected);
    if (ImGui::SmallButton("Delete key")) {
        deleteSelectedKey(player);
    }
    remember("delete");
    ImGui::EndDisabled();
    ImGui::SameLine(0.0f, 4.0f);
    ImGui::BeginDisabled(!model.canUndo());
    // The model is asked only once the button is clicked, and the picture is redrawn only if a
    // step was really taken back.
    if (ImGui::SmallButton("Undo") && model.undo()) {
        player.forceRedraw();
    }
    ImGui::EndDisabled();
    ImGui::SameLine(0.0f, 4.0f);
    ImGui::BeginDisabled(!model.canRedo());
    if (ImGui::SmallButton("Redo") && model.redo()) {
        player.forceRedraw();
    }
    ImGui::EndDisabled();
    ImGui::SameLine(0.0f, 4.0f);
    if (ImGui::SmallButton("Save")) {
        save(player);
    }
    remember("save");
    ImGui::EndDisabled();

    // Looked up after the buttons, as Delete, Undo or Redo may just have changed the keys.
    const SyncKey* key = selectedKey();
    ImGui::SameLine(0.0f, 16.0f);
    if (key == nullptr) {
        ImGui::TextDisabled("%s", selectedTrack.empty() ? "" : "Insert: key at play position  Delete: key  double click: add  "
                                                                "drag: move (Ctrl snaps)  Ctrl+Z/Y: undo/redo  Ctrl+S: save");
        return;
    }
    char where[64];
    snprintf(where, sizeof(where), " row %d  value ", static_cast<int>(key->row));
    ImGui::TextUnformatted(selectedTrack.c_str());
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::TextUnformatted(where);
    ImGui::SameLine(0.0f, 0.0f);
    // The field shows the key's value until someone types in it. Refreshing it during typing would
    // overwrite the input each frame.
    if (!editingValue) {
        editValue = key->value;
    }
    // Copied because the edits below replace the track's keys, after which `key` may point to
    // freed memory.
    const int32_t row = key->row;
    const SyncInterpolation interpolation = key->interpolation;
    ImGui::BeginDisabled(!editable);
    ImGui::SetNextItemWidth(90.0f);
    ImGui::InputFloat("##value", &editValue, 0.0f, 0.0f, "%.4f", ImGuiInputTextFlags_AutoSelectAll);
    remember("value");
    // Kept for the next frame, where it decides whether the field is refreshed from the key.
    editingValue = ImGui::IsItemActive();
    // Applied once, when the field is left after a change, so typing a number is one undo step and
    // not one for each character.
    if (ImGui::IsItemDeactivatedAfterEdit() && model.setValue(selectedTrack, row, editValue)) {
        player.forceRedraw();
    }
    // Clicking the kind that is already set changes nothing: the model finds equal keys and
    // returns false, so there is no step and no redraw.
    for (uint8_t i = 0; i <= SyncTrack::MAX_INTERPOLATION; i++) {
        ImGui::SameLine(0.0f, 8.0f);
        if (ImGui::RadioButton(INTERPOLATION_NAMES[i], static_cast<uint8_t>(interpolation) == i) &&
            model.setInterpolation(selectedTrack, row, static_cast<SyncInterpolation>(i))) {
            player.forceRedraw();
        }
        remember(INTERPOLATION_NAMES[i]);
    }
    ImGui::EndDisabled();
}

// Lays out one lane for each track, top to bottom. For each it finds the value range, handles the
// mouse and then draws, so a key dragged in this frame already shows on its new row.
void TrackPanel::drawLanes(PlayerControls& player, TimelineView& view, float axisLeft, float axisWidth) {
    ImGui::Dummy(ImVec2(0.0f, 3.0f));
    // Lanes scroll when there are more than fit; the wheel zooms the time axis, as on the timeline.
    ImGui::BeginChild("##lanes", ImVec2(0.0f, 0.0f), false, ImGuiWindowFlags_NoScrollWithMouse);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // Without a usable width from the caller (too narrow, or NaN) the lanes take the panel's own
    // width.
    if (!(axisWidth >= 8.0f)) {
        axisLeft = origin.x;
        axisWidth = std::floor(ImGui::GetContentRegionAvail().x);
    }
    SyncDevice* device = player.syncDevice();
    for (const auto& track : device->getTracks()) {
        Lane lane;
        lane.track = track->getTrackName();
        lane.top = ImGui::GetCursorScreenPos().y;
        lane.bottom = lane.top + LANE_HEIGHT - 2.0f;
        bool any = false;
        for (const SyncKey& key : track->getKeys()) {
            // One infinite or NaN value would spoil the range for the whole lane, so such keys are
            // left out of it.
            if (!std::isfinite(key.value)) {
                continue;
            }
            lane.low = any ? std::min(lane.low, static_cast<double>(key.value)) : key.value;
            lane.high = any ? std::max(lane.high, static_cast<double>(key.value)) : key.value;
            any = true;
        }
        if (!any) {
            lane.low = 0.0;
            lane.high = 1.0;
        }
        // Equal values would give a range of zero and a division by zero in yOf(). A lane whose
        // keys are all 5 gets 4 to 6.
        if (lane.high - lane.low < 1e-6) {
            lane.low -= 1.0;
            lane.high += 1.0;
        }
        // Room above and below the extremes: keys from 0 to 10 give a range of -1.2 to 11.2.
        double margin = (lane.high - lane.low) * 0.12;
        lane.low -= margin;
        lane.high += margin;

        ImGui::SetCursorScreenPos(ImVec2(axisLeft, lane.top));
        // All lanes use the same button label, so the track name is what tells them apart for Dear
        // ImGui.
        ImGui::PushID(lane.track.c_str());
        // Claims the mouse over the lane. handleLaneMouse() asks about the last item, so it must
        // run before anything else is added. The middle button is listed because panning needs the
        // lane to be active under it.
        ImGui::InvisibleButton("##lane", ImVec2(axisWidth, LANE_HEIGHT - 2.0f),
                               ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonMiddle);
        handleLaneMouse(player, lane, view, axisLeft, axisWidth);
        ImGui::PopID();
        ImGui::Dummy(ImVec2(0.0f, 2.0f));
        drawLane(player, lane, view, axisLeft, axisWidth);
        lanes.push_back(lane);
    }
    ImGui::EndChild();
}

// Maps low to 2 pixels above the lane's bottom and high to 2 pixels below its top. In a lane from
// 100 to 140 with a range of 0 to 10, the value 5 lands on 120. Relies on high being above low,
// which drawLanes() ensures.
float TrackPanel::yOf(const Lane& lane, double value) const {
    double share = (value - lane.low) / (lane.high - lane.low);
    return lane.bottom - 2.0f - static_cast<float>(share) * (lane.bottom - lane.top - 4.0f);
}

// Paints back to front: background, zero line, curve, keys, play marker and label. Where keys land
// is also kept in `drawnKeys` for keyPosition().
void TrackPanel::drawLane(PlayerControls& player, const Lane& lane, TimelineView& view, float axisLeft, float axisWidth) {
    const SyncTrack* track = model.findTrack(lane.track);
    if (track == nullptr) {
        return;
    }
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float right = axisLeft + axisWidth;
    const bool selected = lane.track == selectedTrack;
    draw->AddRectFilled(ImVec2(axisLeft, lane.top), ImVec2(right, lane.bottom), selected ? LANE_SELECTED : LANE_BACKGROUND);
    if (lane.low < 0.0 && lane.high > 0.0) {
        float zero = yOf(lane, 0.0);
        draw->AddLine(ImVec2(axisLeft, zero), ImVec2(right, zero), ZERO_LINE);
    }

    // The value as the demo reads it, every other pixel.
    std::vector<ImVec2> curve;
    curve.reserve(static_cast<size_t>(axisWidth / 2.0f) + 2);
    for (float x = 0.0f; x <= axisWidth; x += 2.0f) {
        double value = track->getValue(view.timeAt(x, axisWidth) * rowsPerSecond);
        // A value that is not finite has no height, so its point is dropped and the line joins the
        // neighbours on either side.
        if (std::isfinite(value)) {
            // Clamped so that the curve cannot run into the lanes above and below.
            float y = std::clamp(yOf(lane, value), lane.top, lane.bottom);
            curve.emplace_back(axisLeft + x, y);
        }
    }
    if (curve.size() > 1) {
        draw->AddPolyline(curve.data(), static_cast<int>(curve.size()), model.isEditable() ? CURVE : CURVE_READ_ONLY, 0, 1.5f);
    }

    std::map<int32_t, ImVec2>& positions = drawnKeys[lane.track];
    for (const SyncKey& key : track->getKeys()) {
        float x = axisLeft + view.xOf(static_cast<double>(key.row) / rowsPerSecond, axisWidth);
        // Keys just past an edge are still drawn while part of their diamond may show. Those
        // further out are not recorded either.
        if (x < axisLeft - KEY_RADIUS || x > right + KEY_RADIUS) {
            continue;
        }
        // A key whose value is not finite sits at mid-height, so it can still be seen and grabbed.
        float y = std::isfinite(key.value) ? std::clamp(yOf(lane, key.value), lane.top + 3.0f, lane.bottom - 3.0f)
                                           : (lane.top + lane.bottom) * 0.5f;
        positions[key.row] = ImVec2(x, y);
        // Other tracks may have a key on the same row, so the lane has to be the selected one too.
        bool isSelected = selected && keySelected && key.row == selectedRow;
        float r = isSelected ? KEY_RADIUS + 1.5f : KEY_RADIUS;
        // The mask keeps the index within the four colours whatever number the key holds.
        ImU32 colour = isSelected ? KEY_SELECTED : INTERPOLATION_COLOURS[static_cast<uint8_t>(key.interpolation) & 3];
        draw->AddQuadFilled(ImVec2(x, y - r), ImVec2(x + r, y), ImVec2(x, y + r), ImVec2(x - r, y), colour);
    }

    float marker = axisLeft + view.xOf(player.currentTime(), axisWidth);
    if (marker >= axisLeft && marker <= right) {
        draw->AddLine(ImVec2(marker, lane.top), ImVec2(marker, lane.bottom), EditorStyle::PLAY_MARKER, 2.0f);
    }

    // The name and the value now, over the lane's left end.
    char value[48];
    // snprintf cuts a very long number to fit the buffer; the label is then shortened, not
    // overrun.
    snprintf(value, sizeof(value), "  %.3f", track->getValue(player.currentTime() * rowsPerSecond));
    std::string label = lane.track + value;
    ImVec2 textSize = ImGui::CalcTextSize(label.c_str());
    ImVec2 at(axisLeft + 4.0f, lane.top + 2.0f);
    draw->AddRectFilled(ImVec2(at.x - 2.0f, at.y), ImVec2(at.x + textSize.x + 2.0f, at.y + textSize.y), LABEL_BACKGROUND);
    draw->AddText(at, selected ? IM_COL32(255, 255, 255, 255) : IM_COL32(190, 190, 200, 255), label.c_str());
}

// Runs once per lane and frame, right after the lane's button. A left press selects or adds and
// may start a drag, holding moves the key and release ends it; wheel and middle button change the
// shared view.
void TrackPanel::handleLaneMouse(PlayerControls& player, const Lane& lane, TimelineView& view, float axisLeft, float axisWidth) {
    const ImGuiIO& io = ImGui::GetIO();
    double seconds = view.timeAt(io.MousePos.x - axisLeft, axisWidth);
    if (io.KeyCtrl) {
        seconds = TimelineView::snapToBeat(seconds, player.beatsPerMinute());
    }
    // Rounds to the nearest row: at 8 rows a second, 1.3 seconds is 10.4 and gives row 10. The
    // clamp keeps the result a usable row when the mouse leaves the lane.
    const int32_t rowAtMouse = PlayerControls::clampRow(std::round(seconds * rowsPerSecond));

    // Activation lasts for the one frame of the press. The middle button activates the lane as
    // well, hence the check for the left one.
    if (ImGui::IsItemActivated() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        selectedTrack = lane.track;
        keySelected = false;
        // The nearest key across, within reach.
        float nearest = KEY_GRAB;
        const SyncTrack* track = model.findTrack(lane.track);
        // The two sides of the choice differ in kind, so the loop runs over a copy of the keys,
        // which lives until the loop ends.
        for (const SyncKey& key : track != nullptr ? track->getKeys() : std::vector<SyncKey>()) {
            float x = axisLeft + view.xOf(static_cast<double>(key.row) / rowsPerSecond, axisWidth);
            float distance = std::fabs(x - io.MousePos.x);
            // Each closer key lowers the limit, so the nearest one wins. At equal distance the
            // later row does, since keys come in row order.
            if (distance <= nearest) {
                nearest = distance;
                selectedRow = key.row;
                keySelected = true;
            }
        }
        if (keySelected) {
            // Refused by the model when the tracks are read-only; the key is still selected and
            // its value can be read.
            model.beginMove(lane.track, selectedRow);
        } else if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
            // Reached only when no key is within reach, so double-clicking a key does not add
            // another beside it.
            addKey(player, rowAtMouse);
        }
    }
    // Skipped while the mouse stays on the same row, which spares a forced redraw in every frame
    // of the drag.
    if (ImGui::IsItemActive() && ImGui::IsMouseDown(ImGuiMouseButton_Left) && model.isMoving() && model.movingRow() != rowAtMouse) {
        model.moveTo(rowAtMouse);
        // Taken from the model so that the selection stays on the dragged key; otherwise the next
        // follow() would find no key on the old row and drop it.
        selectedRow = model.movingRow();
        player.forceRedraw();
    }
    // Does not ask whether the mouse is over this lane, so letting go anywhere ends the drag. The
    // first lane to notice closes it for the rest.
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left) && model.isMoving()) {
        model.endMove();
    }
    if (ImGui::IsItemHovered() && io.MouseWheel != 0.0f) {
        // One notch up gives a factor of 0.8 and one notch down 1.25, which cancel out. The time
        // is taken from the mouse again because `seconds` may have been snapped to a beat.
        view.zoomAround(view.timeAt(io.MousePos.x - axisLeft, axisWidth), std::pow(0.8, static_cast<double>(io.MouseWheel)));
    }
    if (ImGui::IsItemActive() && ImGui::IsMouseDown(ImGuiMouseButton_Middle) && io.MouseDelta.x != 0.0f) {
        // Turns pixels into time: with 40 seconds across 800 pixels, dragging 20 pixels to the
        // right pans by -1 second, so the content follows the hand.
        view.pan(-static_cast<double>(io.MouseDelta.x) * view.getSpan() / static_cast<double>(axisWidth));
    }
}

void TrackPanel::remember(const std::string& control) {
    controls[control] = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
}

// The name is not checked here; the next follow() replaces one that does not exist with the first
// track.
void TrackPanel::selectTrack(const std::string& name) {
    selectedTrack = name;
    keySelected = false;
}

// Answers from the last Draw(), in window pixels. A key outside the visible time, like an unknown
// track, gives (-1, -1).
ImVec2 TrackPanel::keyPosition(const std::string& track, int32_t row) const {
    auto lane = drawnKeys.find(track);
    if (lane == drawnKeys.end()) {
        return ImVec2(-1.0f, -1.0f);
    }
    auto key = lane->second.find(row);
    return key == lane->second.end() ? ImVec2(-1.0f, -1.0f) : key->second;
}

// The middle of the rectangle that remember() stored, or (-1, -1) for a control not drawn last
// time, such as "value" when no key is selected.
ImVec2 TrackPanel::controlCentre(const std::string& name) const {
    auto control = controls.find(name);
    if (control == controls.end()) {
        return ImVec2(-1.0f, -1.0f);
    }
    return ImVec2((control->second.first.x + control->second.second.x) * 0.5f,
                  (control->second.first.y + control->second.second.y) * 0.5f);
}
