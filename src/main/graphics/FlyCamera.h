#pragma once
// The tool's fly camera, apart from input and drawing: a pose (position, heading, pitch) that
// starts from another camera's, turns by mouse travel, moves along its own axes at a speed
// the wheel sets, scaled by the frame's real duration, and shows as a Camera with the
// projection it started with. World y is up; the pitch stops short of straight up and down,
// where the view would have no heading. Knows nothing of windows, keys or tracks.

#include "base/Vector3.h"
#include "graphics/Camera.h"

class FlyCamera {
public:
    // Degrees turned per pixel of mouse travel.
    static constexpr double DEGREES_PER_PIXEL = 0.2;
    static constexpr double MAX_PITCH_DEGREES = 89.0;
    // Units per second at the start; each wheel step multiplies or divides it by SPEED_STEP,
    // within MIN_SPEED and MAX_SPEED.
    static constexpr double START_SPEED = 2.0;
    static constexpr double SPEED_STEP = 1.25;
    static constexpr double MIN_SPEED = 0.01;
    static constexpr double MAX_SPEED = 1000.0;

    // Takes the pose and projection of `from`: the view is the same picture. The target's
    // distance is kept for the target the camera reports; the speed stays.
    void startFrom(const Camera& from);
    // Mouse travel in pixels: right turns right, down looks down.
    void look(double dx, double dy);
    // Axes in -1...1 (forward along the view, right, up along world y) for `seconds`.
    void move(double forward, double right, double up, double seconds);
    // Wheel steps: up is faster.
    void changeSpeed(double steps);

    double getSpeed() const { return speed; }
    Vector3 getPosition() const { return position; }
    // Unit length, along the view.
    Vector3 getForward() const;
    // The point looked at: the position plus the forward direction at the start's distance.
    Vector3 getTarget() const;
    // The view as a camera: pose, world up, and the projection it started with.
    const Camera& getCamera() const { return camera; }

private:
    void updateCamera();

    Camera camera;
    Vector3 position{0.0, 0.0, 2.0};
    double headingDegrees = -90.0;
    double pitchDegrees = 0.0;
    double targetDistance = 2.0;
    double speed = START_SPEED;
};
