#pragma once
// A perspective camera: where the 3D view looks from and to, its field of view and clip
// planes. The player owns the default one; the matrix stack builds the 3D view from the
// active camera.

#include "base/Vector3.h"

#include <string>

class Camera {
public:
    // The aspect ratio is taken from the canvas settings at construction.
    explicit Camera(std::string name = "Default");

    void setName(const std::string& name_) { name = name_; }
    const std::string& getName() const { return name; }
    void setAspectRatio(double ratio) { aspectRatio = ratio; }
    double getAspectRatio() const { return aspectRatio; }
    void setClipPlaneNear(double near) { clipPlaneNear = near; }
    double getClipPlaneNear() const { return clipPlaneNear; }
    void setClipPlaneFar(double far) { clipPlaneFar = far; }
    double getClipPlaneFar() const { return clipPlaneFar; }
    // Radians; used as the vertical angle of the projection.
    void setHorizontalFov(double fov) { horizontalFov = fov; }
    double getHorizontalFov() const { return horizontalFov; }
    void setPosition(double x, double y, double z) { position = Vector3(x, y, z); }
    Vector3 getPosition() const { return position; }
    void setLookAt(double x, double y, double z) { lookAt = Vector3(x, y, z); }
    Vector3 getLookAt() const { return lookAt; }
    void setUp(double x, double y, double z) { up = Vector3(x, y, z); }
    Vector3 getUp() const { return up; }
    // Looks from the current position along the given offset.
    void setDirection(double dx, double dy, double dz);

    std::string toString() const;

private:
    std::string name;
    double aspectRatio;
    double clipPlaneNear = 0.1;
    double clipPlaneFar = 1000.0;
    double horizontalFov = 0.7853981633974483;
    Vector3 position{0.0, 0.0, 2.0};
    Vector3 lookAt{0.0, 0.0, 0.0};
    Vector3 up{0.0, 1.0, 0.0};
};
