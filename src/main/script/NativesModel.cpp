// 3D models from scripts, and the object placement calls that act on the global matrix stack.
// This build has no model loader yet: loadObject gives an empty object and the calls on a model
// have nothing to act on.

#include "Logger.h"
#include "math/TransformationMatrix.h"
#include "script/NativeFamilies.h"
#include "script/NativeHelpers.h"
#include "script/ScriptEngineDuktape.h"

namespace {

duk_ret_t duk_loadObject(duk_context* ctx) {
    if (native::getString(ctx, 0, "loadObject") != nullptr) {
        native::reportUnavailable("loadObject", "3D models are");
    }
    duk_push_object(ctx);
    return 1;
}

duk_ret_t duk_drawObject(duk_context* ctx) {
    if (duk_get_top(ctx) > 0) {
        native::reportUnavailable("drawObject", "3D models are");
    }
    return 0;
}

duk_ret_t duk_setObjectPosition(duk_context* ctx) {
    native::matrix().translate(native::getFloat(ctx, 1), native::getFloat(ctx, 2), native::getFloat(ctx, 3));
    return 0;
}

duk_ret_t duk_setObjectScale(duk_context* ctx) {
    native::matrix().scale(native::getFloat(ctx, 1), native::getFloat(ctx, 2), native::getFloat(ctx, 3));
    return 0;
}

duk_ret_t duk_setObjectRotation(duk_context* ctx) {
    native::matrix().rotateX(native::getFloat(ctx, 1) * native::getFloat(ctx, 4));
    native::matrix().rotateY(native::getFloat(ctx, 2) * native::getFloat(ctx, 5));
    native::matrix().rotateZ(native::getFloat(ctx, 3) * native::getFloat(ctx, 6));
    return 0;
}

duk_ret_t duk_setObjectPivot(duk_context*) {
    LOG_WARNING("NOT IMPLEMENTED");
    return 0;
}

duk_ret_t duk_setObjectColor(duk_context*) {
    LOG_WARNING("NOT IMPLEMENTED");
    return 0;
}

duk_ret_t duk_setObjectNodePosition(duk_context*) {
    native::reportUnavailable("setObjectNodePosition", "3D models are");
    return 0;
}

duk_ret_t duk_setObjectNodeScale(duk_context*) {
    native::reportUnavailable("setObjectNodeScale", "3D models are");
    return 0;
}

duk_ret_t duk_setObjectNodeRotation(duk_context*) {
    native::reportUnavailable("setObjectNodeRotation", "3D models are");
    return 0;
}

duk_ret_t duk_setPerspective3d(duk_context* ctx) {
    int flag = duk_get_int(ctx, 0);
    if (!native::hasGraphicsContext("setPerspective3d")) {
        return 0;
    }
    if (flag == 1) {
        native::matrix().perspective3d();
    } else {
        native::matrix().perspective2d();
    }
    return 0;
}

const NativeFunction MODEL_FUNCTIONS[] = {
    {"loadObject", duk_loadObject, 1},
    {"drawObject", duk_drawObject, DUK_VARARGS},
    {"setObjectPosition", duk_setObjectPosition, 4},
    {"setObjectScale", duk_setObjectScale, 4},
    {"setObjectRotation", duk_setObjectRotation, 7},
    {"setObjectPivot", duk_setObjectPivot, 4},
    {"setObjectColor", duk_setObjectColor, 5},
    {"setObjectNodePosition", duk_setObjectNodePosition, 5},
    {"setObjectNodeScale", duk_setObjectNodeScale, 5},
    {"setObjectNodeRotation", duk_setObjectNodeRotation, 8},
    {"setPerspective3d", duk_setPerspective3d, 1},
};

}  // namespace

void bindModelFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(MODEL_FUNCTIONS);
}
