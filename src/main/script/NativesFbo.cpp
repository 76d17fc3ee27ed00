// Frame buffer objects from scripts. Frame buffers belong to their cache; the quad that shows
// one's colour texture belongs to the scripts.

#include "Logger.h"
#include "graphics/Fbo.h"
#include "graphics/Graphics.h"
#include "graphics/model/TexturedQuad.h"
#include "io/MemoryManager.h"
#include "script/NativeFamilies.h"
#include "script/NativeHelpers.h"
#include "script/NativeObjects.h"
#include "script/ScriptEngineDuktape.h"

namespace {

Fbo* fboHandle(duk_context* ctx, duk_idx_t index, const char* caller) {
    return ScriptEngineDuktape::getHandleObject<Fbo>(ctx, index, caller);
}

duk_ret_t duk_fboInit(duk_context* ctx) {
    const char* name = native::getString(ctx, 0, "fboInit");
    if (name == nullptr || !native::hasGraphicsContext("fboInit")) {
        duk_push_object(ctx);
        return 1;
    }
    Fbo* fbo = MemoryManager<Fbo>::getInstance().getResource(name, false);
    if (fbo != nullptr && fbo->getColorTexture() == nullptr) {
        fbo->generate();
    }
    TexturedQuad* quad = fbo != nullptr ? TexturedQuad::newInstance(fbo, nullptr) : nullptr;
    if (quad == nullptr) {
        LOG_WARNING("Textured quad should not be NULL! fbo:%s", name);
        duk_push_object(ctx);
        return 1;
    }
    quad->init();
    duk_push_fbo_object(ctx, fbo, quad);
    return 1;
}

duk_ret_t duk_fboBind(duk_context* ctx) {
    if (duk_get_top(ctx) == 0) {
        LOG_WARNING("CAN'T UNBIND FBO");
        return 0;
    }
    Fbo* fbo = fboHandle(ctx, 0, "fboBind");
    if (fbo != nullptr && native::hasGraphicsContext("fboBind")) {
        fbo->bind();
    }
    return 0;
}

duk_ret_t duk_fboUnbind(duk_context* ctx) {
    Fbo* fbo = fboHandle(ctx, 0, "fboUnbind");
    if (fbo != nullptr && native::hasGraphicsContext("fboUnbind")) {
        fbo->unbind();
    }
    return 0;
}

duk_ret_t duk_fboUpdateViewport(duk_context*) {
    if (native::hasGraphicsContext("fboUpdateViewport")) {
        Graphics::getInstance().clear();
    }
    return 0;
}

duk_ret_t duk_fboBindTextures(duk_context* ctx) {
    if (duk_get_top(ctx) == 0) {
        LOG_WARNING("CAN'T UNBIND FBO TEXTURES");
        return 0;
    }
    Fbo* fbo = fboHandle(ctx, 0, "fboBindTextures");
    if (fbo != nullptr && native::hasGraphicsContext("fboBindTextures")) {
        fbo->textureBind();
    }
    return 0;
}

duk_ret_t duk_fboUnbindTextures(duk_context* ctx) {
    Fbo* fbo = fboHandle(ctx, 0, "fboUnbindTextures");
    if (fbo != nullptr && native::hasGraphicsContext("fboUnbindTextures")) {
        fbo->textureUnbind();
    }
    return 0;
}

duk_ret_t duk_fboGetWidth(duk_context* ctx) {
    Fbo* fbo = fboHandle(ctx, 0, "fboGetWidth");
    duk_push_uint(ctx, fbo != nullptr ? fbo->getWidth() : 0u);
    return 1;
}

duk_ret_t duk_fboGetHeight(duk_context* ctx) {
    Fbo* fbo = fboHandle(ctx, 0, "fboGetHeight");
    duk_push_uint(ctx, fbo != nullptr ? fbo->getHeight() : 0u);
    return 1;
}

// fboInit has already generated it.
duk_ret_t duk_fboGenerateFramebuffer(duk_context* ctx) {
    duk_push_int(ctx, 1);
    return 1;
}

const NativeFunction FBO_FUNCTIONS[] = {
    {"fboInit", duk_fboInit, 1,
     "name",
     "a frame buffer object {ptr, color: {ptr, id}} ({} for a name that is not a string or without OpenGL)",
     "Gets (making it when new) the frame buffer of that name and a quad that shows its colour texture."},
    {"fboBind", duk_fboBind, DUK_VARARGS,
     "ptr",
     "nothing",
     "Renders into the frame buffer from now on; without an argument it only warns."},
    {"fboUnbind", duk_fboUnbind, 1,
     "ptr",
     "nothing",
     "Stops rendering into the frame buffer."},
    {"fboUpdateViewport", duk_fboUpdateViewport, DUK_VARARGS,
     "",
     "nothing",
     "Clears the colour and depth of the bound target (unless a shadow capture holds one); arguments are ignored."},
    {"fboBindTextures", duk_fboBindTextures, DUK_VARARGS,
     "ptr",
     "nothing",
     "Binds the frame buffer's textures for drawing; without an argument it only warns."},
    {"fboUnbindTextures", duk_fboUnbindTextures, 1,
     "ptr",
     "nothing",
     "Unbinds the frame buffer's textures."},
    {"fboGetWidth", duk_fboGetWidth, 1,
     "ptr",
     "the width in pixels (0 for a stale handle)",
     "Reads the frame buffer's width."},
    {"fboGetHeight", duk_fboGetHeight, 1,
     "ptr",
     "the height in pixels (0 for a stale handle)",
     "Reads the frame buffer's height."},
    {"fboGenerateFramebuffer", duk_fboGenerateFramebuffer, 1,
     "ptr",
     "always 1",
     "Does nothing: fboInit has already made the frame buffer."},
};

}  // namespace

void bindFboFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(FBO_FUNCTIONS);
}

NativeFamilyTables getFboTables() {
    return nativeFamilyTables("Frame buffers", FBO_FUNCTIONS);
}
