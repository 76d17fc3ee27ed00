/*
 * Sets up a camera from the canvas settings, turns a direction into a look-at point and prints its
 * state for reading.
 */
#include "graphics/Camera.h"

#include "Settings.h"

#include <sstream>

Camera::Camera(std::string name_) : name(std::move(name_)), aspectRatio(Settings::demo.graphics.aspectRatio) {}

// The target is fixed at call time: a later setPosition() leaves lookAt where it was, changing the
// viewing direction.
void Camera::setDirection(double dx, double dy, double dz) {
    lookAt = position + Vector3(dx, dy, dz);
}

std::string Camera::toString() const {
    std::ostringstream out;
    out << "name: " << name << ", position: x:" << position.x << ", y:" << position.y << ", z:" << position.z
        << ", lookAt: x:" << lookAt.x << ", y:" << lookAt.y << ", z:" << lookAt.z << ", up: x:" << up.x << ", y:" << up.y
        << ", z:" << up.z << ", aspectRatio: " << aspectRatio << ", clipPlane: " << clipPlaneNear << " - " << clipPlaneFar;
    return out.str();
}
