// The scene's lights from scripts (colours 0..255). An index at or above the number of lights
// the graphics settings allow names no light: the call is refused with a warning.

#include "Logger.h"
#include "Settings.h"
#include "graphics/LightManager.h"
#include "script/NativeFamilies.h"
#include "script/NativeHelpers.h"
#include "script/ScriptEngineDuktape.h"

namespace {

// Each light binding goes through here first and does nothing more on null, so a refused index
// changes no light. An index that is not a number reads as 0 and therefore names the first light.
Light* light(duk_context* ctx, const char* caller) {
    unsigned index = duk_get_uint(ctx, 0);
    unsigned maximum = Settings::demo.graphics.maxActiveLightCount;
    if (index >= maximum) {
        LOG_WARNING("%s(): light index %u out of range, %u lights allowed", caller, index, maximum);
        return nullptr;
    }
    LightManager& lights = LightManager::getInstance();
    // Lights come into being in index order.
    for (unsigned i = 0; i < index; i++) {
        // Only the call matters, its result is dropped: for index 3 the lights 0, 1 and 2 are
        // asked for before light 3, so a script may set up its lights in any order.
        lights.getLight(i);
    }
    return lights.getLight(index);
}

// Argument 0 is the light's index, so the colour starts at 1. All four components are read; there
// is no default alpha here.
duk_ret_t duk_lightSetAmbientColor(duk_context* ctx) {
    if (Light* target = light(ctx, "lightSetAmbientColor")) {
        target->setAmbient(native::getColor255(ctx, 1), native::getColor255(ctx, 2), native::getColor255(ctx, 3),
                           native::getColor255(ctx, 4));
    }
    return 0;
}

duk_ret_t duk_lightSetDiffuseColor(duk_context* ctx) {
    if (Light* target = light(ctx, "lightSetDiffuseColor")) {
        target->setDiffuse(native::getColor255(ctx, 1), native::getColor255(ctx, 2), native::getColor255(ctx, 3),
                           native::getColor255(ctx, 4));
    }
    return 0;
}

duk_ret_t duk_lightSetSpecularColor(duk_context* ctx) {
    if (Light* target = light(ctx, "lightSetSpecularColor")) {
        target->setSpecular(native::getColor255(ctx, 1), native::getColor255(ctx, 2), native::getColor255(ctx, 3),
                            native::getColor255(ctx, 4));
    }
    return 0;
}

// A coordinate that is missing or not a number arrives as NaN, not as 0, so scripts have to pass
// all three.
duk_ret_t duk_lightSetPosition(duk_context* ctx) {
    if (Light* target = light(ctx, "lightSetPosition")) {
        target->setPosition(duk_get_number(ctx, 1), duk_get_number(ctx, 2), duk_get_number(ctx, 3));
    }
    return 0;
}

duk_ret_t duk_lightSetDirection(duk_context* ctx) {
    if (Light* target = light(ctx, "lightSetDirection")) {
        target->setDirection(duk_get_number(ctx, 1), duk_get_number(ctx, 2), duk_get_number(ctx, 3));
    }
    return 0;
}

duk_ret_t duk_lightSetType(duk_context* ctx) {
    if (Light* target = light(ctx, "lightSetType")) {
        unsigned type = duk_get_uint(ctx, 1);
        // An unknown type is not refused: 0, 1, 7 or a missing argument all make the light
        // directional.
        target->setType(type == 2 ? LightType::POINT : type == 3 ? LightType::SPOT : LightType::DIRECTIONAL);
    }
    return 0;
}

duk_ret_t duk_lightSetGenerateShadowMap(duk_context* ctx) {
    if (Light* target = light(ctx, "lightSetGenerateShadowMap")) {
        // Only the number 1 switches shadows on. A script's true is not a number to duk_get_uint,
        // reads as 0 and switches them off.
        target->setGenerateShadowMap(duk_get_uint(ctx, 1) == 1);
    }
    return 0;
}

// There is no switch per light, only a count of active lights from index 0 up. lightSetOn(2) makes
// 3 active, lights 0 to 2; a later lightSetOn(0) lowers the count to 1 and so turns lights 1 and 2
// off.
duk_ret_t duk_lightSetOn(duk_context* ctx) {
    if (light(ctx, "lightSetOn") != nullptr) {
        // The range check in light() has passed, so index + 1 is at most the allowed number of
        // lights and cannot overflow. It has also asked for each light up to the index before the
        // count covers them.
        LightManager::getInstance().setActiveLightCount(duk_get_uint(ctx, 0) + 1);
    }
    return 0;
}

// With 3 lights active, lightSetOff(1) leaves only light 0, and lightSetOff(0) leaves none. The
// count is set, not just lowered: with 1 active, lightSetOff(2) makes it 2 and turns light 1 on.
duk_ret_t duk_lightSetOff(duk_context* ctx) {
    if (light(ctx, "lightSetOff") != nullptr) {
        LightManager::getInstance().setActiveLightCount(duk_get_uint(ctx, 0));
    }
    return 0;
}

// Index and four components make the 5 arguments of the colour calls; index and three coordinates
// the 4 of position and direction.
const NativeFunction LIGHT_FUNCTIONS[] = {
    {"lightSetAmbientColor", duk_lightSetAmbientColor, 5,
     "index, r, g, b, a",
     "nothing",
     "Sets a light's ambient colour (components 0 to 255)."},
    {"lightSetDiffuseColor", duk_lightSetDiffuseColor, 5,
     "index, r, g, b, a",
     "nothing",
     "Sets a light's diffuse colour (0 to 255)."},
    {"lightSetSpecularColor", duk_lightSetSpecularColor, 5,
     "index, r, g, b, a",
     "nothing",
     "Sets a light's specular colour (0 to 255)."},
    {"lightSetPosition", duk_lightSetPosition, 4,
     "index, x, y, z",
     "nothing",
     "Places a light."},
    {"lightSetDirection", duk_lightSetDirection, 4,
     "index, x, y, z",
     "nothing",
     "Sets a light's direction."},
    {"lightSetType", duk_lightSetType, 2,
     "index, type",
     "nothing",
     "Sets the light type: 2 point, 3 spot, anything else directional."},
    {"lightSetGenerateShadowMap", duk_lightSetGenerateShadowMap, 2,
     "index, generate",
     "nothing",
     "Makes the light cast shadows (1) or not (any other value)."},
    {"lightSetOn", duk_lightSetOn, 1,
     "index",
     "nothing",
     "Sets the active light count to index + 1 (so it also switches on every lower index)."},
    {"lightSetOff", duk_lightSetOff, 1,
     "index",
     "nothing",
     "Sets the active light count to index (so it also switches off every higher index)."},
};

}  // namespace

void bindLightFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(LIGHT_FUNCTIONS);
}

NativeFamilyTables getLightTables() {
    return nativeFamilyTables("Lights", LIGHT_FUNCTIONS);
}
