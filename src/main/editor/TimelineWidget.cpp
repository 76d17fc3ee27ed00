/*
 * Draws the timeline panel and turns the mouse into seeking, loop setting, zooming and panning.
 * Each frame Draw first gives the view its length, then draws the toolbar, the track and the
 * definition lanes. Within the track the mouse is handled before anything is painted, so ruler,
 * envelope, loop and lanes all use the span as the mouse left it. The play position and the loop
 * range stay with the player and are read from it again every frame; what is kept here is the view
 * and the state of a drag.
 */
#include "editor/TimelineWidget.h"

#include "audio/AudioFile.h"
#include "editor/EditorStyle.h"
#include "editor/PlayerControls.h"
#include "time/LoopRange.h"

#include <algorithm>
#include <cmath>

namespace {

// The last number is the alpha: the loop fills and the hover line are translucent because they are
// painted over the ruler and the envelope.
const ImU32 RULER_BACKGROUND = IM_COL32(30, 30, 36, 255);
const ImU32 TICK = IM_COL32(150, 150, 160, 255);
const ImU32 BEAT_TICK = IM_COL32(120, 170, 230, 255);
const ImU32 ENVELOPE = IM_COL32(90, 160, 110, 255);
const ImU32 LOOP_ON = IM_COL32(240, 200, 60, 60);
const ImU32 LOOP_OFF = IM_COL32(160, 160, 160, 35);
const ImU32 LOOP_EDGE = IM_COL32(240, 200, 60, 200);
const ImU32 HOVER = IM_COL32(255, 255, 255, 70);

// Labels at least this far apart on the ruler.
constexpr float LABEL_SPACING = 90.0f;

}  // namespace

void TimelineWidget::Draw(const std::string& title, bool* open, PlayerControls& player) {
    // Half the display stands in only while no usable size has been set.
    if (size.x <= 0.0f || size.y <= 0.0f) {
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        size = ImVec2(display.x / 2.0f, display.y / 2.0f);
    }
    // Tiled under the picture by the editor: the same place every frame, following the window.
    ImGui::SetNextWindowPos(position, ImGuiCond_Always);
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    if (!ImGui::Begin(title.c_str(), open, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse)) {
        ImGui::End();
        return;
    }
    {
        EditorStyle style;
        envelope.update(player.song());
        double length = player.demoLength();
        // A demo without a length of its own is shown as long as its song; with neither, the view
        // falls back to its own default span.
        if (!(length > 0.0) && player.song() != nullptr) {
            length = player.song()->getTotalTime();
        }
        view.setLength(length);
        drawToolbar(player);
        // The demo's definitions below the envelope, taking at most half the height.
        const ImVec2 available = ImGui::GetContentRegionAvail();
        // Measured after the toolbar, so only the space below it is shared out: with 600 pixels
        // left, lanes wanting 400 get 300 and the track has the other 300.
        const float lanesHeight =
            std::min(static_cast<float>(lanes.laneCount(player.definitionSummary())) * DefinitionLanes::LANE_HEIGHT, available.y * 0.5f);
        drawTrack(player, available.y - lanesHeight);
        if (lanesHeight > 0.0f) {
            lanes.draw(player, view, ImVec2(std::floor(available.x), lanesHeight));
        }
    }
    ImGui::End();
    // Called after End, so it does not draw into this window; a collapsed panel has returned
    // before it.
    lanes.drawProperties(player);
}

void TimelineWidget::drawToolbar(PlayerControls& player) {
    double now = player.currentTime();
    // Both labels are six characters, so with a fixed-width font the items to the right stay put
    // when the state changes.
    if (ImGui::SmallButton(player.isPaused() ? " Play " : "Pause ")) {
        player.setPaused(!player.isPaused());
    }
    ImGui::SameLine(0.0f, 8.0f);
    std::string where = TimelineView::formatTime(now);
    if (player.beatsPerMinute() > 0.0) {
        where += "  bar " + TimelineView::formatBeat(now, player.beatsPerMinute());
    }
    ImGui::TextUnformatted(where.c_str());

    LoopRange& loop = player.loopRange();
    ImGui::SameLine(0.0f, 16.0f);
    // The checkbox edits a local copy and returns true only in the frame it is clicked, so the
    // setter is called just for a change.
    bool looping = loop.isEnabled();
    if (ImGui::Checkbox("Loop", &looping)) {
        loop.setEnabled(looping);
    }
    ImGui::SameLine(0.0f, 4.0f);
    std::string range = TimelineView::formatTime(loop.getIn()) + " - " + TimelineView::formatTime(loop.getOut());
    ImGui::TextUnformatted(range.c_str());
    ImGui::SameLine(0.0f, 16.0f);
    // Read from the view each frame because panning and clicking the track change it as well.
    bool following = view.isFollowing();
    if (ImGui::Checkbox("Follow", &following)) {
        view.setFollowing(following);
    }
    ImGui::SameLine(0.0f, 16.0f);
    ImGui::TextDisabled("drag: seek  Shift+drag: loop  Ctrl: snap  wheel: zoom  middle: pan  Ctrl+i/o/l: loop keys");
}

void TimelineWidget::drawTrack(PlayerControls& player, float availableHeight) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = std::floor(ImGui::GetContentRegionAvail().x);
    // A very low panel still gets room for two ruler rows and 8 pixels of envelope.
    const float height = std::max(availableHeight, 2.0f * RULER_ROW_HEIGHT + 8.0f);
    // Leaves before the button below, which ImGui does not accept with a zero size.
    if (width < 8.0f) {
        return;
    }
    trackOrigin = origin;
    trackSize = ImVec2(width, height);
    // This one item receives the mouse for the whole track. The hover and active queries here and
    // in handleMouse refer to the last item, so no other item may be submitted until they are
    // done.
    ImGui::InvisibleButton("##timeline", ImVec2(width, height),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonMiddle);
    handleMouse(player, origin, width);
    // A paused demo does not turn the page, so the view can be zoomed away from the marker and
    // stay there.
    if (!player.isPaused()) {
        view.follow(player.currentTime());
    }

    ImDrawList* draw = ImGui::GetWindowDrawList();
    const double bpm = player.beatsPerMinute();
    const bool beats = bpm > 0.0 && std::isfinite(bpm);
    const float rulerHeight = RULER_ROW_HEIGHT * (beats ? 2.0f : 1.0f);
    const ImVec2 end(origin.x + width, origin.y + height);
    draw->AddRectFilled(origin, ImVec2(end.x, origin.y + rulerHeight), RULER_BACKGROUND);

    for (const TimelineTick& tick : view.secondTicks(width, LABEL_SPACING)) {
        float x = origin.x + view.xOf(tick.seconds, width);
        // Offsets count down from the row's top, so a labelled tick starting at 2 is taller than
        // one starting at 12.
        draw->AddLine(ImVec2(x, origin.y + (tick.major ? 2.0f : 12.0f)), ImVec2(x, origin.y + RULER_ROW_HEIGHT), TICK);
        if (tick.major) {
            draw->AddText(ImVec2(x + 3.0f, origin.y + 1.0f), TICK, tick.label.c_str());
        }
    }
    if (beats) {
        const float top = origin.y + RULER_ROW_HEIGHT;
        // Bar labels are shorter than times, so half the spacing is enough for them.
        for (const TimelineTick& tick : view.beatTicks(width, LABEL_SPACING * 0.5f, bpm)) {
            float x = origin.x + view.xOf(tick.seconds, width);
            draw->AddLine(ImVec2(x, top + (tick.major ? 2.0f : 12.0f)), ImVec2(x, top + RULER_ROW_HEIGHT), BEAT_TICK);
            if (tick.major) {
                draw->AddText(ImVec2(x + 3.0f, top + 1.0f), BEAT_TICK, tick.label.c_str());
            }
            // The bars run down through the envelope, where hits line up with them.
            if (tick.major) {
                draw->AddLine(ImVec2(x, origin.y + rulerHeight), ImVec2(x, end.y), IM_COL32(120, 170, 230, 40));
            }
        }
    }

    // The envelope, a vertical line per column from the lowest to the highest value.
    const float waveTop = origin.y + rulerHeight + 2.0f;
    const float middle = (waveTop + end.y) * 0.5f;
    const float half = (end.y - waveTop) * 0.5f;
    if (!envelope.isEmpty() && half > 1.0f) {
        // The width was rounded down to whole pixels, so each column stands for one pixel and its
        // index is its x.
        std::vector<EnvelopeColumn> columns = envelope.columns(view.getStart(), view.getEnd(), static_cast<int>(width));
        for (size_t column = 0; column < columns.size(); column++) {
            float x = origin.x + static_cast<float>(column) + 0.5f;
            // Zero lies on the middle line and 1 is half the height above it; screen y grows
            // downwards, hence the minus. With a half of 40 pixels, a high of 0.5 reaches 20 above
            // the middle. The extra pixel keeps a silent column visible.
            draw->AddLine(ImVec2(x, middle - columns[column].high * half), ImVec2(x, middle - columns[column].low * half + 1.0f),
                          ENVELOPE);
        }
    }

    LoopRange& loop = player.loopRange();
    if (loop.getOut() > loop.getIn()) {
        // Cut to the track, as xOf also gives positions outside it. A loop wholly to the left, say
        // from -200 to -50, becomes 0 to -50 and fails the test below, so nothing is drawn.
        float from = origin.x + std::max(0.0f, view.xOf(loop.getIn(), width));
        float to = origin.x + std::min(width, view.xOf(loop.getOut(), width));
        if (to > from) {
            draw->AddRectFilled(ImVec2(from, origin.y), ImVec2(to, end.y), loop.isEnabled() ? LOOP_ON : LOOP_OFF);
            draw->AddLine(ImVec2(from, origin.y), ImVec2(from, end.y), LOOP_EDGE);
            draw->AddLine(ImVec2(to, origin.y), ImVec2(to, end.y), LOOP_EDGE);
        }
    }
    if (ImGui::IsItemHovered()) {
        float x = ImGui::GetIO().MousePos.x;
        draw->AddLine(ImVec2(x, origin.y), ImVec2(x, end.y), HOVER);
    }
    // Drawn last so that it lies over the envelope and the loop; outside the view it is left out.
    float marker = view.xOf(player.currentTime(), width);
    if (marker >= 0.0f && marker <= width) {
        draw->AddLine(ImVec2(origin.x + marker, origin.y), ImVec2(origin.x + marker, end.y), EditorStyle::PLAY_MARKER, 2.0f);
    }
}

void TimelineWidget::handleMouse(PlayerControls& player, const ImVec2& origin, float width) {
    const ImGuiIO& io = ImGui::GetIO();
    const double atMouse = view.timeAt(io.MousePos.x - origin.x, width);
    // Without a demo length the end of the current view is the furthest a drag can reach.
    const double length = player.demoLength() > 0.0 ? player.demoLength() : view.getEnd();
    // Clamped after snapping, since the nearest beat can lie past the end: at 120 beats per minute
    // 10.3 s snaps to 10.5, which a length of 10.2 cuts to 10.2.
    double target = std::clamp(io.KeyCtrl ? TimelineView::snapToBeat(atMouse, player.beatsPerMinute()) : atMouse, 0.0, length);

    if (ImGui::IsItemActivated() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        // Shift counts only at the moment of the press; letting go of it during the drag does not
        // turn loop setting into seeking.
        settingLoop = io.KeyShift;
        scrubbing = !io.KeyShift;
        loopAnchor = target;
        // Moving the demo by hand brings the view back to the marker.
        view.setFollowing(true);
    }
    // The item stays active while the button is held, even when the pointer leaves the track, so a
    // drag can run to the very start or end.
    if (ImGui::IsItemActive() && ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        if (settingLoop) {
            // Dragging left of the anchor passes the later time first.
            player.loopRange().set(loopAnchor, target);
            player.loopRange().setEnabled(true);
        } else if (scrubbing) {
            // Repeated every frame while the button is down, so a playing demo is held at the
            // pointer even if the mouse rests.
            player.seek(target);
        }
    }
    if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        scrubbing = false;
        settingLoop = false;
    }
    if (ImGui::IsItemHovered() && io.MouseWheel != 0.0f) {
        // One notch up multiplies the span by 0.8, one down by 1.25. The unsnapped time is used,
        // so the point under the pointer stays put with Ctrl held too.
        view.zoomAround(atMouse, std::pow(0.8, static_cast<double>(io.MouseWheel)));
    }
    if (ImGui::IsItemActive() && ImGui::IsMouseDown(ImGuiMouseButton_Middle) && io.MouseDelta.x != 0.0f) {
        // The minus makes the content move with the hand: 50 pixels to the right, with 20 s over
        // 1000 pixels, moves the view 1 s earlier.
        view.pan(-static_cast<double>(io.MouseDelta.x) * view.getSpan() / static_cast<double>(width));
    }
}
