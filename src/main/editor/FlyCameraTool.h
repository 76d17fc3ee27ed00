#pragma once
// The editor's fly camera: Ctrl+G takes over from the camera the demo's scripts set, starting
// where it stands, and gives it back. While flying, a mouse button held over the picture
// turns the view, W/A/S/D move, Q/E go down and up, the wheel over the picture sets the speed
// and K keeps the shot: the position, target and field of view (degrees) go as keys at the play
// row into the tracks "<camera>:pos.x", "<camera>:pos.y", "<camera>:pos.z", "<camera>:target.x",
// "<camera>:target.y", "<camera>:target.z" and "<camera>:fov" of the camera definition that drew
// the frame, one undo step through the track panel's model. While a sync editor (or the
// editor's project file) owns the tracks nothing is written; the values are shown and logged
// to be typed there. A status line over the picture says all this. The pose and its maths are
// FlyCamera's; the player only asks for the camera to view through (cameraOverride).
// Runs inside the editor's Dear ImGui frame; main thread only.

#include "graphics/FlyCamera.h"
#include "sync/rocket/SyncTrack.h"

#include <imgui.h>

#include <string>
#include <utility>
#include <vector>

class PlayerControls;
class TrackEditModel;

class FlyCameraTool {
public:
    // Where the canvas was drawn this frame, in window pixels, and whether the pointer is over
    // it (not over a panel, a menu or a window in front).
    struct Picture {
        ImVec2 min;
        ImVec2 max;
        bool hovered = false;
    };

    // The track name of one value of a camera definition's shot: "<camera>:<value>".
    static std::string trackName(const std::string& camera, const char* value);

    // Reads this frame's keys and mouse and acts on them; then draws the status line over
    // `picture` while flying.
    void update(PlayerControls& player, TrackEditModel& tracks, const Picture& picture);
    // On from the scripted camera's pose, or back to it.
    void toggle(PlayerControls& player);
    // Off without a word: the player starts over.
    void stop();
    // K: the shot into the tracks, or the reason it was not written; false when nothing was.
    bool keepShot(PlayerControls& player, TrackEditModel& tracks);

    bool isFlying() const { return flying; }
    // The camera to view through instead of the scripted one; null when not flying.
    const Camera* cameraOverride() const { return flying ? &fly.getCamera() : nullptr; }
    const FlyCamera& getFlyCamera() const { return fly; }
    // What the last K did, as the status line shows it.
    const std::string& getNotice() const { return notice; }
    // The picture as the last frame drew it.
    const Picture& getPicture() const { return lastPicture; }

private:
    // The keys and values K writes for `camera` at `row`, each keeping the interpolation of a
    // key already on that row.
    std::vector<std::pair<std::string, SyncKey>> shotKeys(const TrackEditModel& tracks, const std::string& camera,
                                                          int32_t row) const;
    void drawStatus(const Picture& picture) const;

    FlyCamera fly;
    bool flying = false;
    // A drag that began over the picture turns the view until every button is up.
    bool looking = false;
    // The scripted camera's definition when flying began.
    std::string startedFrom;
    std::string notice;
    Picture lastPicture;
};
