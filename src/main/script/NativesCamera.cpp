// The player's camera from scripts. Its own camera, not the active one: during a shadow pass
// the active camera is the light's, which a demo's camera animation must not move.

#include "Logger.h"
#include "graphics/Camera.h"
#include "script/NativeFamilies.h"
#include "script/ScriptEngineDuktape.h"
#include "script/ScriptHost.h"

#include <cmath>

namespace {

Camera* camera() {
    ScriptHost* host = ScriptHost::host();
    return host != nullptr ? host->getDefaultCamera() : nullptr;
}

duk_ret_t duk_getCameraAspectRatio(duk_context* ctx) {
    duk_push_number(ctx, camera() != nullptr ? camera()->getAspectRatio() : 0.0);
    return 1;
}

// A projection needs a field of view between 0 and 180 degrees and aspect ratio and a depth range in front of
// the camera; anything else makes every 3D matrix undefined (and trips the maths library's
// assertions).
bool isProjection(double fov, double aspect, double near, double far) {
    return std::isfinite(fov) && std::isfinite(aspect) && std::isfinite(near) && std::isfinite(far) && fov > 0.0 && fov < 180.0 &&
           aspect > 0.0 && near > 0.0 && far > near;
}

duk_ret_t duk_setCameraPerspective(duk_context* ctx) {
    double fov = duk_get_number(ctx, 0);
    double aspect = duk_get_number(ctx, 1);
    double near = duk_get_number(ctx, 2);
    double far = duk_get_number(ctx, 3);
    if (!isProjection(fov, aspect, near, far)) {
        LOG_WARNING("setCameraPerspective(): invalid projection fov:%g, aspect:%g, near:%g, far:%g, ignored", fov, aspect, near, far);
        return 0;
    }
    if (Camera* active = camera()) {
        // Scripts give angles in degrees (the framework's default is 45); the camera keeps
        // radians. Taken as radians, 45 made a 58 degree view and 60 an upside-down one.
        active->setHorizontalFov(fov * M_PI / 180.0);
        active->setAspectRatio(aspect);
        active->setClipPlaneNear(near);
        active->setClipPlaneFar(far);
    }
    return 0;
}

duk_ret_t duk_setCameraPosition(duk_context* ctx) {
    if (Camera* active = camera()) {
        active->setPosition(duk_get_number(ctx, 0), duk_get_number(ctx, 1), duk_get_number(ctx, 2));
    }
    return 0;
}

duk_ret_t duk_setCameraLookAt(duk_context* ctx) {
    if (Camera* active = camera()) {
        active->setLookAt(duk_get_number(ctx, 0), duk_get_number(ctx, 1), duk_get_number(ctx, 2));
    }
    return 0;
}

duk_ret_t duk_setCameraUpVector(duk_context* ctx) {
    if (Camera* active = camera()) {
        active->setUp(duk_get_number(ctx, 0), duk_get_number(ctx, 1), duk_get_number(ctx, 2));
    }
    return 0;
}

duk_ret_t duk_setCameraName(duk_context* ctx) {
    const char* name = duk_is_string(ctx, 0) ? duk_get_string(ctx, 0) : "";
    if (Camera* active = camera()) {
        active->setName(name);
    }
    return 0;
}

const NativeFunction CAMERA_FUNCTIONS[] = {
    {"getCameraAspectRatio", duk_getCameraAspectRatio, 0,
     "",
     "the camera's aspect ratio (0 without a camera)",
     "Reads the player's camera aspect ratio."},
    {"setCameraPerspective", duk_setCameraPerspective, 4,
     "fov, aspect, near, far",
     "nothing",
     "Sets the camera's projection: field of view in degrees (0 to 180), aspect, and 0 < near < far; anything else is refused with a warning."},
    {"setCameraPosition", duk_setCameraPosition, 3,
     "x, y, z",
     "nothing",
     "Places the player's camera."},
    {"setCameraLookAt", duk_setCameraLookAt, 3,
     "x, y, z",
     "nothing",
     "Points the player's camera at a point."},
    {"setCameraUpVector", duk_setCameraUpVector, 3,
     "x, y, z",
     "nothing",
     "Sets the camera's up direction."},
    {"setCameraName", duk_setCameraName, 1,
     "name",
     "nothing",
     "Names the camera definition that sets the player's camera (anything but a string clears it); the tool's fly camera keeps shots in that name's tracks."},
};

}  // namespace

void bindCameraFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(CAMERA_FUNCTIONS);
}

NativeFamilyTables getCameraTables() {
    return nativeFamilyTables("Camera", CAMERA_FUNCTIONS);
}
