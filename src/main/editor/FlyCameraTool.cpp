/*
 * Turns one frame's keys and mouse into changes of the flown pose, and that pose into sync keys.
 * update() handles the on/off shortcut first and stops there unless flying; then it looks, moves,
 * keeps a shot if asked, and draws the status last, so that the text shows what this frame did.
 * keepShot() takes its keys from shotKeys(), hands them to the track model in one call and
 * restarts the pose from the stored values. The order of SHOT_VALUES ties these steps together,
 * and notice carries the outcome to the status lines.
 */
#include "editor/FlyCameraTool.h"

#include "Logger.h"
#include "editor/PlayerControls.h"
#include "editor/TrackEditModel.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

// The longest frame a move counts, in seconds.
constexpr double MAX_FRAME_SECONDS = 0.25;

// The values of a shot in the order K writes them.
const char* const SHOT_VALUES[] = {"pos.x", "pos.y", "pos.z", "target.x", "target.y", "target.z", "fov"};

// The key array is indexed by SDL scancode, as the SDL back end of Dear ImGui fills it; the
// IsKeyPressed calls below rely on the same numbering.
bool held(const ImGuiIO& io, SDL_Scancode key) {
    return io.KeysDown[key];
}

// -1, 0 or 1 from two opposite keys.
double axis(const ImGuiIO& io, SDL_Scancode negative, SDL_Scancode positive) {
    // Two opposite keys held together cancel out: 1 - 1 = 0.
    return (held(io, positive) ? 1.0 : 0.0) - (held(io, negative) ? 1.0 : 0.0);
}

}  // namespace

std::string FlyCameraTool::trackName(const std::string& camera, const char* value) {
    return camera + ":" + value;
}

void FlyCameraTool::toggle(PlayerControls& player) {
    flying = !flying;
    // A drag or a message from the flight before must not carry over into the next one.
    looking = false;
    notice.clear();
    if (flying) {
        const Camera& scripted = player.scriptedCamera();
        // Every flight starts at the start speed.
        fly = FlyCamera();
        fly.startFrom(scripted);
        startedFrom = scripted.getName();
        LOG_INFO("Fly camera on, from %s; Ctrl+G gives the view back",
                 startedFrom.empty() ? "the camera as it stands (no camera definition drew)" : ("camera '" + startedFrom + "'").c_str());
    } else {
        LOG_INFO("Fly camera off: the scripted camera again");
    }
    // Asked for in both directions, since switching off changes the view just as switching on
    // does.
    player.forceRedraw();
}

// Leaves the old pose and startedFrom in place; nobody views through them while flying is false,
// and toggle() replaces both before the next flight. Unlike toggle() it asks for no redraw.
void FlyCameraTool::stop() {
    flying = false;
    looking = false;
    notice.clear();
}

void FlyCameraTool::update(PlayerControls& player, TrackEditModel& tracks, const Picture& picture) {
    // Stored before the early return below, so getPicture() is current when the fly camera is off
    // too.
    lastPicture = picture;
    const ImGuiIO& io = ImGui::GetIO();
    // Keys typed into a field are the field's.
    const bool keys = !io.WantTextInput;
    // The false turns key repeat off: holding Ctrl+G toggles once, not back and forth.
    if (keys && io.KeyCtrl && ImGui::IsKeyPressed(SDL_SCANCODE_G, false)) {
        toggle(player);
    }
    if (!flying) {
        return;
    }
    bool moved = false;
    // Only a press over the picture starts a look. The drag may then leave the picture and still
    // turn the view, while a drag begun on a panel does nothing when it crosses the picture.
    if (picture.hovered && (ImGui::IsMouseClicked(ImGuiMouseButton_Left) || ImGui::IsMouseClicked(ImGuiMouseButton_Right) ||
                            ImGui::IsMouseClicked(ImGuiMouseButton_Middle))) {
        looking = true;
    } else if (!ImGui::IsAnyMouseDown()) {
        looking = false;
    }
    if (looking && (io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f)) {
        fly.look(io.MouseDelta.x, io.MouseDelta.y);
        moved = true;
    }
    // Does not count as a move: a new speed leaves the picture as it is, and the status line is
    // drawn anyway.
    if (picture.hovered && io.MouseWheel != 0.0f) {
        fly.changeSpeed(io.MouseWheel);
    }
    // Ctrl belongs to the tool's shortcuts (Ctrl+S saves, Ctrl+E leaves the editor, ...).
    if (keys && !io.KeyCtrl) {
        // W alone gives 1, S alone -1, and both or neither 0.
        const double forward = axis(io, SDL_SCANCODE_S, SDL_SCANCODE_W);
        const double right = axis(io, SDL_SCANCODE_A, SDL_SCANCODE_D);
        const double up = axis(io, SDL_SCANCODE_Q, SDL_SCANCODE_E);
        if (forward != 0.0 || right != 0.0 || up != 0.0) {
            // Real time, so the speed is the same at any frame rate, paused or playing; a hitch
            // (a file reloading) does not throw the camera away.
            fly.move(forward, right, up, std::min(static_cast<double>(io.DeltaTime), MAX_FRAME_SECONDS));
            moved = true;
        }
        // No key repeat here either, so one press keeps one shot. It comes after the look and the
        // move, so the shot holds this frame's final pose.
        if (ImGui::IsKeyPressed(SDL_SCANCODE_K, false)) {
            keepShot(player, tracks);
        }
    }
    if (moved) {
        // A paused demo draws only when asked.
        player.forceRedraw();
    }
    drawStatus(picture);
}

std::vector<std::pair<std::string, SyncKey>> FlyCameraTool::shotKeys(const TrackEditModel& tracks, const std::string& camera,
                                                                     int32_t row) const {
    const Vector3 position = fly.getPosition();
    const Vector3 target = fly.getTarget();
    // Scripts give the field of view in degrees; the camera keeps radians.
    const double fovDegrees = fly.getCamera().getHorizontalFov() * 180.0 / M_PI;
    // Must stay in the order of SHOT_VALUES and as long: the loop below pairs the two by index.
    const double values[] = {position.x, position.y, position.z, target.x, target.y, target.z, fovDegrees};
    std::vector<std::pair<std::string, SyncKey>> keys;
    for (size_t i = 0; i < std::size(SHOT_VALUES); i++) {
        std::string name = trackName(camera, SHOT_VALUES[i]);
        // A new key glides to the next shot; a key already there keeps its own way.
        SyncKey key{row, static_cast<float>(values[i]), SyncInterpolation::LINEAR};
        // A track that does not exist yet has no key to copy from, so the new key stays linear.
        if (const SyncTrack* track = tracks.findTrack(name)) {
            for (const SyncKey& existing : track->getKeys()) {
                if (existing.row == row) {
                    key.interpolation = existing.interpolation;
                }
            }
        }
        keys.emplace_back(std::move(name), key);
    }
    return keys;
}

// The reasons to refuse are checked before the tracks are touched, and each way out leaves its
// result in notice.
bool FlyCameraTool::keepShot(PlayerControls& player, TrackEditModel& tracks) {
    const std::string camera = player.scriptedCamera().getName();
    if (camera.empty()) {
        notice = "No camera definition drew this frame: nothing written. Move to a time where one plays.";
        LOG_WARNING("Fly camera: no camera definition drew at %.2f s, so the shot has no tracks to go to; move the play "
                    "position to where a camera definition plays",
                    player.currentTime());
        return false;
    }
    if (player.syncDevice() == nullptr) {
        notice = "The demo has no 'sync' folder: nothing written. Make one to keep shots.";
        LOG_WARNING("Fly camera: the demo has no 'sync' folder for the tracks of camera '%s'; make the folder 'sync' in "
                    "the demo's data folder to keep shots",
                    camera.c_str());
        return false;
    }
    // Read once, so that the keys and the messages name the same row.
    const int32_t row = player.playRow();
    const std::vector<std::pair<std::string, SyncKey>> keys = shotKeys(tracks, camera, row);
    // Built ahead of the owner check because the refusal needs the values for typing by hand; the
    // log of a kept shot uses them again.
    std::string listing;
    for (const auto& [name, key] : keys) {
        char value[64];
        snprintf(value, sizeof(value), "%s%s %.4f", listing.empty() ? "" : ", ", name.c_str(), static_cast<double>(key.value));
        listing += value;
    }
    const std::string owner = player.syncTracksOwner();
    if (!owner.empty()) {
        notice = "The tracks are " + owner + "'s: nothing written. Type these at row " + std::to_string(row) + " there: " + listing;
        LOG_WARNING("Fly camera: the sync tracks belong to %s, so the shot was not written; type these keys at row %d there: %s",
                    owner.c_str(), row, listing.c_str());
        return false;
    }
    // Asked before setKeys(), so it tells whether the track was there ahead of this shot. The
    // first value's track stands for all seven.
    const bool readByDefinition = tracks.findTrack(trackName(camera, SHOT_VALUES[0])) != nullptr;
    if (!tracks.setKeys(keys)) {
        notice = "The shot is in the tracks at row " + std::to_string(row) + " already.";
        return false;
    }
    // The tracks hold floats: flying on from what they hold, the picture is the one the
    // scripted camera shows with them, to the last pixel.
    Camera kept = fly.getCamera();
    // The indices follow SHOT_VALUES: 0 to 2 position, 3 to 5 target, 6 field of view, which goes
    // back from degrees to radians (90 becomes pi / 2).
    kept.setPosition(keys[0].second.value, keys[1].second.value, keys[2].second.value);
    kept.setLookAt(keys[3].second.value, keys[4].second.value, keys[5].second.value);
    kept.setHorizontalFov(keys[6].second.value * M_PI / 180.0);
    fly.startFrom(kept);
    player.forceRedraw();
    notice = "Kept at row " + std::to_string(row) + " in '" + camera + ":...' (Ctrl+Z undoes, Ctrl+S saves)";
    LOG_INFO("Fly camera: kept the shot of camera '%s' at row %d: %s; Ctrl+Z undoes it, Ctrl+S saves the tracks", camera.c_str(),
             row, listing.c_str());
    // The keys are written at this point, so this only adds a warning and the result stays true.
    if (!readByDefinition) {
        LOG_WARNING("Fly camera: camera definition '%s' does not read its tracks, so the shot does not show; add tracks: true "
                    "to that camera definition in the demo's script",
                    camera.c_str());
        notice += ". Add tracks: true to camera '" + camera + "' to see it.";
    }
    return true;
}

void FlyCameraTool::drawStatus(const Picture& picture) const {
    // A picture without width, such as a default one, has no room for text.
    if (!(picture.max.x > picture.min.x)) {
        return;
    }
    char first[96];
    snprintf(first, sizeof(first), "Fly camera%s%s%s, speed %.2f", startedFrom.empty() ? "" : " (from '", startedFrom.c_str(),
             startedFrom.empty() ? "" : "')", fly.getSpeed());
    const std::string lines[] = {first, "Drag on the picture: look | W/A/S/D: move | Q/E: down/up | wheel: speed",
                                 "K: keep the shot in the camera's tracks | Ctrl+G: back to the scripted camera", notice};
    // The foreground list draws over every editor window.
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    const float line = ImGui::GetTextLineHeight();
    // Leaves 4 pixels free on either side: a picture 400 wide wraps its text at 392.
    const float wrap = picture.max.x - picture.min.x - 8.0f;
    ImVec2 at(picture.min.x + 4.0f, picture.min.y + 4.0f);
    for (const std::string& text : lines) {
        if (text.empty()) {
            continue;
        }
        // Measured with the same wrap width as the text is drawn with, so the dark backing covers
        // wrapped lines too.
        const ImVec2 size = ImGui::CalcTextSize(text.c_str(), nullptr, false, wrap);
        draw->AddRectFilled(ImVec2(at.x - 2.0f, at.y), ImVec2(at.x + size.x + 2.0f, at.y + size.y), IM_COL32(0, 0, 0, 160));
        // A null font and size 0 mean Dear ImGui's current font at its current size.
        draw->AddText(nullptr, 0.0f, at, IM_COL32(255, 255, 255, 255), text.c_str(), nullptr, wrap);
        at.y += size.y + line * 0.2f;
    }
}
