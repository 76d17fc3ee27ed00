/*
 * Turns mouse travel and movement axes into a camera pose, held as a position plus heading and
 * pitch in degrees. startFrom() derives that pose from another camera, look() changes the angles
 * and move() the position; each then calls updateCamera(), which writes the pose into the stored
 * Camera that callers read. changeSpeed() only alters the speed that the next move() multiplies by
 * its seconds.
 */
#include "graphics/FlyCamera.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double RADIANS_PER_DEGREE = M_PI / 180.0;

}  // namespace

void FlyCamera::startFrom(const Camera& from) {
    camera = from;
    camera.setName("Fly camera");
    position = from.getPosition();
    Vector3 offset = from.getLookAt() - position;
    double distance = offset.length();
    // A camera looking at its own position has no direction: it keeps the one it had.
    if (distance > 0.0 && std::isfinite(distance)) {
        targetDistance = distance;
        Vector3 forward = offset / distance;
        // Rounding can leave forward.y just past 1, where asin would give NaN. An offset of (0, 0,
        // -2) gives distance 2, pitch 0 and heading -90.
        pitchDegrees = std::asin(std::clamp(forward.y, -1.0, 1.0)) / RADIANS_PER_DEGREE;
        pitchDegrees = std::clamp(pitchDegrees, -MAX_PITCH_DEGREES, MAX_PITCH_DEGREES);
        headingDegrees = std::atan2(forward.z, forward.x) / RADIANS_PER_DEGREE;
    }
    updateCamera();
}

void FlyCamera::look(double dx, double dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy)) {
        return;
    }
    // remainder keeps the heading within -180...180 however long the turning goes on: 179 plus 10
    // pixels makes 181, stored as -179.
    headingDegrees = std::remainder(headingDegrees + dx * DEGREES_PER_PIXEL, 360.0);
    pitchDegrees = std::clamp(pitchDegrees - dy * DEGREES_PER_PIXEL, -MAX_PITCH_DEGREES, MAX_PITCH_DEGREES);
    updateCamera();
}

void FlyCamera::move(double forward, double right, double up, double seconds) {
    if (!std::isfinite(forward) || !std::isfinite(right) || !std::isfinite(up) || !(seconds > 0.0) || !std::isfinite(seconds)) {
        return;
    }
    const double heading = headingDegrees * RADIANS_PER_DEGREE;
    // Stays level whatever the pitch: at heading -90 it is +x, while forward at pitch 0 is -z.
    const Vector3 rightAxis(-std::sin(heading), 0.0, std::cos(heading));
    const Vector3 upAxis(0.0, 1.0, 0.0);
    const double step = speed * seconds;
    position = position + getForward() * (forward * step) + rightAxis * (right * step) + upAxis * (up * step);
    updateCamera();
}

void FlyCamera::changeSpeed(double steps) {
    if (!std::isfinite(steps)) {
        return;
    }
    // The clamped value is what gets stored, so steps past a limit are not remembered when the
    // wheel turns back.
    speed = std::clamp(speed * std::pow(SPEED_STEP, steps), MIN_SPEED, MAX_SPEED);
}

Vector3 FlyCamera::getForward() const {
    const double heading = headingDegrees * RADIANS_PER_DEGREE;
    const double pitch = pitchDegrees * RADIANS_PER_DEGREE;
    return Vector3(std::cos(pitch) * std::cos(heading), std::sin(pitch), std::cos(pitch) * std::sin(heading));
}

Vector3 FlyCamera::getTarget() const {
    return position + getForward() * targetDistance;
}

// Needed after every change of position or angles, since getCamera() returns the stored object. Up
// is set to world up, so a roll in the starting camera is dropped.
void FlyCamera::updateCamera() {
    camera.setPosition(position.x, position.y, position.z);
    Vector3 target = getTarget();
    camera.setLookAt(target.x, target.y, target.z);
    camera.setUp(0.0, 1.0, 0.0);
}
