// The player's active camera from scripts.

#include "EnginePlayer.h"
#include "graphics/Camera.h"
#include "script/NativeFamilies.h"
#include "script/ScriptEngineDuktape.h"

namespace {

Camera* camera() {
    return EnginePlayer::getInstance().getActiveCamera();
}

duk_ret_t duk_getCameraAspectRatio(duk_context* ctx) {
    duk_push_number(ctx, camera() != nullptr ? camera()->getAspectRatio() : 0.0);
    return 1;
}

duk_ret_t duk_setCameraPerspective(duk_context* ctx) {
    if (Camera* active = camera()) {
        active->setHorizontalFov(duk_get_number(ctx, 0));
        active->setAspectRatio(duk_get_number(ctx, 1));
        active->setClipPlaneNear(duk_get_number(ctx, 2));
        active->setClipPlaneFar(duk_get_number(ctx, 3));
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

const NativeFunction CAMERA_FUNCTIONS[] = {
    {"getCameraAspectRatio", duk_getCameraAspectRatio, 0},
    {"setCameraPerspective", duk_setCameraPerspective, 4},
    {"setCameraPosition", duk_setCameraPosition, 3},
    {"setCameraLookAt", duk_setCameraLookAt, 3},
    {"setCameraUpVector", duk_setCameraUpVector, 3},
};

}  // namespace

void bindCameraFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(CAMERA_FUNCTIONS);
}
