// Images, videos and the textured quads that show them, from scripts. Every load makes a new
// quad owned by the scripts (released with the script that was loading, or by the engine's
// garbage collection); the image, video or frame buffer it shows belongs to its cache. The
// video calls act on the video a quad shows and do nothing for any other quad.

#include "Logger.h"
#include "io/File.h"
#include "Settings.h"
#include "audio/AudioSdl.h"
#include "graphics/Fbo.h"
#include "graphics/Image.h"
#include "graphics/Texture.h"
#include "graphics/model/Material.h"
#include "graphics/model/TexturedQuad.h"
#include "graphics/video/VideoFile.h"
#include "io/MemoryManager.h"
#include "script/AnimationList.h"
#include "script/NativeFamilies.h"
#include "script/NativeHelpers.h"
#include "script/NativeObjects.h"
#include "script/ScriptEngineDuktape.h"

#include <cstring>
#include <string>

namespace {

TexturedQuad* quadHandle(duk_context* ctx, duk_idx_t index, const char* caller) {
    return ScriptEngineDuktape::getHandleObject<TexturedQuad>(ctx, index, caller);
}

// The alignment a script's number names (1 centre, 2 horizontal, 3 vertical; others centre).
Alignment alignmentOf(int value) {
    return value == 2 ? Alignment::HORIZONTAL : value == 3 ? Alignment::VERTICAL : Alignment::CENTER;
}

// "name.fbo", "name.color.fbo": the colour texture of the frame buffer "name";
// "name.depth.fbo" its depth texture.
TexturedQuad* quadForFbo(const std::string& name, Fbo*& fbo) {
    size_t firstDot = name.find('.');
    std::string fboName = name.substr(0, firstDot);
    bool depth = name.substr(firstDot) == ".depth.fbo";
    fbo = MemoryManager<Fbo>::getInstance().getResource(fboName, false);
    Texture* texture = nullptr;
    if (fbo != nullptr) {
        if (fbo->getColorTexture() == nullptr) {
            fbo->generate();
        }
        texture = fbo->getColorTexture();
        if (depth) {
            if (fbo->getDepthTexture() == nullptr) {
                fbo->generate();
            }
            texture = fbo->getDepthTexture();
        }
    }
    LOG_TRACE("Image from fbo! filename:'%s', fboName:'%s', ptr:0x%p", name.c_str(), fboName.c_str(), static_cast<void*>(fbo));
    if (fbo == nullptr || texture == nullptr) {
        LOG_WARNING("Couldn't find FBO! '%s'", name.c_str());
        return nullptr;
    }
    return TexturedQuad::newInstance(fbo, texture);
}

// "fft0": the music's spectrum, 32 x 1 texels of one float each (band 0 on the left), made
// when the demo loads and updated every frame. It belongs to the audio service, which frees
// it only after the scripts are gone. The quad is the canvas's size, not the texture's: it is
// drawn through a shader that reads the bands, and a 32 x 1 quad would show nothing of it.
TexturedQuad* quadForSpectrum(const char* name) {
    Texture* texture = getFftTexture();
    if (texture == nullptr) {
        LOG_WARNING("Image from FFT can't be created, FFT texture not initialized! filename:'%s'", name);
        return nullptr;
    }
    const GraphicsSettings& canvas = Settings::demo.graphics;
    TexturedQuad* quad = TexturedQuad::newInstance(canvas.canvasWidth, canvas.canvasHeight);
    if (quad != nullptr) {
        quad->setTexture(texture, 0);
    }
    return quad;
}

// "music0": the song as Shadertoy's music input, 512 x 2 texels (spectrum row, waveform row).
TexturedQuad* quadForMusic(const char* name) {
    Texture* texture = getShadertoyMusicTexture();
    if (texture == nullptr) {
        LOG_WARNING("Image from the music can't be created, texture not made! filename:'%s'", name);
        return nullptr;
    }
    TexturedQuad* quad = TexturedQuad::newInstance(texture->getWidth(), texture->getHeight());
    if (quad != nullptr) {
        quad->setTexture(texture, 0);
    }
    return quad;
}

// The empty object a failed load returns, with `problem` saying why for the definition's
// error message.
void pushProblem(duk_context* ctx, const std::string& problem) {
    duk_push_object(ctx);
    duk_push_lstring(ctx, problem.data(), problem.size());
    duk_put_prop_string(ctx, -2, "problem");
}

duk_ret_t loadImage(duk_context* ctx, const char* caller) {
    const char* name = native::getFileName(ctx, 0, caller);
    if (name == nullptr || !native::hasGraphicsContext(caller)) {
        duk_push_object(ctx);
        return 1;
    }
    std::string fileName = name;
    Image* image = MemoryManager<Image>::getInstance().getResource(fileName, false);
    if (image == nullptr) {
        image = MemoryManager<VideoFile>::getInstance().getResource(fileName, false);
    }
    if (image != nullptr && (!image->isLoaded() || image->modified())) {
        image->load();
    }

    TexturedQuad* quad = nullptr;
    const ManagedMemoryObject* shows = image;
    size_t lastDot = fileName.rfind('.');
    if (image == nullptr) {
        if (lastDot != std::string::npos && fileName.substr(lastDot) == ".fbo") {
            Fbo* fbo = nullptr;
            quad = quadForFbo(fileName, fbo);
            shows = fbo;
        } else if (fileName == "fft0") {
            quad = quadForSpectrum(name);
        } else if (fileName == "music0") {
            quad = quadForMusic(name);
        }
    }
    bool special = fileName == "fft0" || fileName == "music0" || (lastDot != std::string::npos && fileName.substr(lastDot) == ".fbo");
    if (quad == nullptr && image != nullptr && image->getTexture() == nullptr) {
        // Its load said why; the definition that named it shows the reason too.
        pushProblem(ctx, image->getErrorMessage());
        return 1;
    }
    if (quad == nullptr && image != nullptr) {
        quad = TexturedQuad::newInstance(image);
    } else if (quad == nullptr && !special) {
        // One message that says why, so a typo in a name is found at once.
        std::string why = File(fileName).exists() ? "it is not a PNG image or an Ogg Theora video"
                                                  : "not found at " + File::describePlacesLookedIn(fileName) + "; check the name";
        LOG_ERROR("Could not load picture '%s': %s", name, why.c_str());
        pushProblem(ctx, why);
        return 1;
    }
    if (quad == nullptr) {
        LOG_ERROR("Error in initializing image '%s'", name);
        duk_push_object(ctx);
        return 1;
    }
    quad->init();
    duk_push_texture_object(ctx, quad, shows);
    return 1;
}

duk_ret_t duk_imageLoadImage(duk_context* ctx) {
    return loadImage(ctx, "imageLoadImage");
}

duk_ret_t duk_videoLoad(duk_context* ctx) {
    return loadImage(ctx, "videoLoad");
}

duk_ret_t duk_setTexturePosition(duk_context* ctx) {
    if (TexturedQuad* quad = quadHandle(ctx, 0, "setTexturePosition")) {
        quad->setPosition(duk_get_number(ctx, 1), duk_get_number(ctx, 2), duk_get_number(ctx, 3));
    }
    return 0;
}

duk_ret_t duk_setTextureScale(duk_context* ctx) {
    if (TexturedQuad* quad = quadHandle(ctx, 0, "setTextureScale")) {
        quad->setScale(duk_get_number(ctx, 1), duk_get_number(ctx, 2), duk_get_number(ctx, 3));
    }
    return 0;
}

duk_ret_t duk_setTextureRotation(duk_context* ctx) {
    if (TexturedQuad* quad = quadHandle(ctx, 0, "setTextureRotation")) {
        quad->setAngle(duk_get_number(ctx, 1), duk_get_number(ctx, 2), duk_get_number(ctx, 3));
    }
    return 0;
}

duk_ret_t duk_setTextureColor(duk_context* ctx) {
    if (TexturedQuad* quad = quadHandle(ctx, 0, "setTextureColor")) {
        quad->setColor(native::getColor255(ctx, 1), native::getColor255(ctx, 2), native::getColor255(ctx, 3),
                       native::getColor255(ctx, 4));
    }
    return 0;
}

duk_ret_t duk_setTextureCenterAlignment(duk_context* ctx) {
    if (TexturedQuad* quad = quadHandle(ctx, 0, "setTextureCenterAlignment")) {
        quad->setAlignment(alignmentOf(duk_get_int(ctx, 1)));
    }
    return 0;
}

duk_ret_t duk_setTexturePerspective3d(duk_context* ctx) {
    TexturedQuad* quad = quadHandle(ctx, 0, "setTexturePerspective3d");
    if (quad != nullptr && native::hasGraphicsContext("setTexturePerspective3d")) {
        quad->setPerspective2d(duk_get_int(ctx, 1) != 1);
    }
    return 0;
}

duk_ret_t duk_setTextureUnitTexture(duk_context* ctx) {
    TexturedQuad* quad = quadHandle(ctx, 0, "setTextureUnitTexture");
    unsigned unit = duk_get_uint(ctx, 1);
    TexturedQuad* other = quadHandle(ctx, 2, "setTextureUnitTexture");
    if (quad == nullptr || other == nullptr) {
        return 0;
    }
    unsigned units = Settings::demo.graphics.maxTextureUnits;
    if (unit >= units) {
        LOG_WARNING("setTextureUnitTexture(): texture unit %u out of range, %u units", unit, units);
        return 0;
    }
    quad->setTexture(other->getTexture(0), unit);
    // The quad now shows the other one's texture too, so it must not outlive its owner.
    ScriptEngineDuktape::getInstance().getHandles().copyDependencies(
        HandleRegistry::fromPointer(duk_get_pointer(ctx, 2)), HandleRegistry::fromPointer(duk_get_pointer(ctx, 0)));
    return 0;
}

duk_ret_t duk_setTextureSizeToScreenSize(duk_context* ctx) {
    TexturedQuad* quad = quadHandle(ctx, 0, "setTextureSizeToScreenSize");
    if (quad == nullptr || !native::hasGraphicsContext("setTextureSizeToScreenSize")) {
        return 0;
    }
    double width = Settings::demo.graphics.canvasWidth;
    double height = Settings::demo.graphics.canvasHeight;
    if (quad->getWidth() != width || quad->getHeight() != height) {
        quad->setDimensions(width, height);
        quad->init();
    }
    return 0;
}

// The values at `time` of the definition's (at index 2) list `key`, which is at `list`, from
// Player.<defaults>; `synced` tells whether the definition has a sync object its lists may follow.
void listValues(duk_context* ctx, double time, bool synced, duk_idx_t list, const char* key, const char* defaults,
                const char* const* keys, double* values, int count) {
    animationList::evaluate(ctx, time, 2, list, synced ? key : nullptr, defaults, keys, values, count);
}

// setTextureAnimation(ptr, time, definition): the angle (when the definition has one), scale,
// position (when it has one), alignment (when it has one) and colour of an image definition at
// `time`, evaluated and set on the quad in one call, in the order the player's list
// evaluations and setter calls had. The quad is looked up after the definition's code ran,
// which may have released it.
// The definition is at index 2, the time at 1, the quad's handle at 0; `caller` names the
// binding in messages. The quad, or null.
TexturedQuad* applyTextureAnimation(duk_context* ctx, const char* caller) {
    static const char* const ANGLE_KEYS[] = {"degreesX", "degreesY", "degreesZ"};
    static const char* const XYZ_KEYS[] = {"x", "y", "z"};
    static const char* const COLOR_KEYS[] = {"r", "g", "b", "a"};
    if (!duk_is_object(ctx, 2)) {
        return quadHandle(ctx, 0, caller);
    }
    double time = duk_to_number(ctx, 1);
    // Each list is read once and stays on the stack while it is evaluated.
    duk_idx_t angleList = duk_get_top(ctx);
    native::getLiteralProperty(ctx, 2, "angle");
    bool hasAngle = !duk_is_undefined(ctx, angleList);
    duk_idx_t positionList = angleList + 1;
    native::getLiteralProperty(ctx, 2, "position");
    bool hasPosition = !duk_is_undefined(ctx, positionList);
    native::getLiteralProperty(ctx, 2, "align");
    bool hasAlign = !duk_is_undefined(ctx, -1);
    int align = duk_get_int(ctx, -1);
    native::getLiteralProperty(ctx, 2, "sync");
    bool synced = duk_is_object(ctx, -1) && !duk_is_function(ctx, -1);
    duk_pop_2(ctx);

    double angle[3];
    if (hasAngle) {
        listValues(ctx, time, synced, angleList, "angle", "ANGLE_DEFAULTS", ANGLE_KEYS, angle, 3);
    }
    double scale[3];
    native::getLiteralProperty(ctx, 2, "scale");
    listValues(ctx, time, synced, -1, "scale", "SCALE_DEFAULTS", XYZ_KEYS, scale, 3);
    double position[3];
    if (hasPosition) {
        listValues(ctx, time, synced, positionList, "position", "ORIGIN_DEFAULTS", XYZ_KEYS, position, 3);
    }
    double color[4];
    native::getLiteralProperty(ctx, 2, "color");
    listValues(ctx, time, synced, -1, "color", "COLOR_DEFAULTS", COLOR_KEYS, color, 4);
    duk_set_top(ctx, angleList);

    TexturedQuad* quad = quadHandle(ctx, 0, caller);
    if (quad == nullptr) {
        return nullptr;
    }
    if (hasAngle) {
        quad->setAngle(angle[0], angle[1], angle[2]);
    }
    quad->setScale(scale[0], scale[1], scale[2]);
    if (hasPosition) {
        quad->setPosition(position[0], position[1], position[2]);
    }
    if (hasAlign) {
        quad->setAlignment(alignmentOf(align));
    }
    quad->setColor(color[0] / 255.0, color[1] / 255.0, color[2] / 255.0, color[3] / 255.0);
    return quad;
}

duk_ret_t duk_setTextureAnimation(duk_context* ctx) {
    applyTextureAnimation(ctx, "setTextureAnimation");
    return 0;
}

// drawTextureAnimation(ptr, time, definition): the perspective (3D when the definition's
// `perspective` is "3d"), then setTextureAnimation, then the draw: a picture without videos
// in one call.
duk_ret_t duk_drawTextureAnimation(duk_context* ctx) {
    TexturedQuad* quad = quadHandle(ctx, 0, "drawTextureAnimation");
    bool hasContext = native::hasGraphicsContext("drawTextureAnimation");
    if (quad != nullptr && hasContext && duk_is_object(ctx, 2)) {
        native::getLiteralProperty(ctx, 2, "perspective");
        bool perspective3d = duk_is_string(ctx, -1) && std::strcmp(duk_get_string(ctx, -1), "3d") == 0;
        duk_pop(ctx);
        quad->setPerspective2d(!perspective3d);
    }
    quad = applyTextureAnimation(ctx, "drawTextureAnimation");
    if (quad != nullptr && hasContext) {
        quad->draw();
    }
    return 0;
}

duk_ret_t duk_drawTexture(duk_context* ctx) {
    TexturedQuad* quad = quadHandle(ctx, 0, "drawTexture");
    if (quad != nullptr && native::hasGraphicsContext("drawTexture")) {
        quad->draw();
    }
    return 0;
}

// The video a quad shows; null for a quad over an image, a frame buffer or nothing. The quad
// keeps its source as an untyped pointer, so it is matched against the cached videos rather
// than cast.
VideoFile* quadVideo(duk_context* ctx, const char* caller) {
    TexturedQuad* quad = quadHandle(ctx, 0, caller);
    if (quad == nullptr || quad->getParent() == nullptr) {
        return nullptr;
    }
    for (VideoFile* video : MemoryManager<VideoFile>::getInstance().snapshot()) {
        if (static_cast<void*>(static_cast<Image*>(video)) == quad->getParent()) {
            return video;
        }
    }
    return nullptr;
}

duk_ret_t duk_videoSetStartTime(duk_context* ctx) {
    if (VideoFile* video = quadVideo(ctx, "videoSetStartTime")) {
        video->setStartTime(static_cast<float>(duk_get_number(ctx, 1)));
    }
    return 0;
}

duk_ret_t duk_videoSetSpeed(duk_context* ctx) {
    if (VideoFile* video = quadVideo(ctx, "videoSetSpeed")) {
        video->setSpeed(duk_get_number(ctx, 1));
    }
    return 0;
}

duk_ret_t duk_videoSetFps(duk_context* ctx) {
    if (VideoFile* video = quadVideo(ctx, "videoSetFps")) {
        video->setFps(duk_get_number(ctx, 1));
    }
    return 0;
}

duk_ret_t duk_videoSetLoop(duk_context* ctx) {
    if (VideoFile* video = quadVideo(ctx, "videoSetLoop")) {
        video->setLoop(duk_get_uint(ctx, 1) == 1);
    }
    return 0;
}

duk_ret_t duk_videoPlay(duk_context* ctx) {
    if (VideoFile* video = quadVideo(ctx, "videoPlay")) {
        video->play();
    }
    return 0;
}

duk_ret_t duk_videoDraw(duk_context* ctx) {
    VideoFile* video = quadVideo(ctx, "videoDraw");
    if (video != nullptr && native::hasGraphicsContext("videoDraw")) {
        video->draw();
    }
    return 0;
}

const NativeFunction IMAGE_FUNCTIONS[] = {
    {"imageLoadImage", duk_imageLoadImage, 1,
     "fileName",
     "a texture object {ptr, id}, or {problem} saying why it cannot be loaded",
     "Loads a PNG picture or Ogg Theora video into a new quad; \"name.fbo\" / \"name.color.fbo\" / \"name.depth.fbo\" show a frame buffer's textures, \"fft0\" the music's spectrum, \"music0\" the music as Shadertoy's input."},
    {"videoLoad", duk_videoLoad, 1,
     "fileName",
     "a texture object {ptr, id}, or {problem}",
     "The same as imageLoadImage."},
    {"setTexturePosition", duk_setTexturePosition, 4,
     "ptr, x, y, z",
     "nothing",
     "Places the quad."},
    {"setTextureScale", duk_setTextureScale, 4,
     "ptr, x, y, z",
     "nothing",
     "Scales the quad."},
    {"setTextureRotation", duk_setTextureRotation, 7,
     "ptr, degreesX, degreesY, degreesZ",
     "nothing",
     "Turns the quad (the framework passes three more arguments, which are ignored)."},
    {"setTextureColor", duk_setTextureColor, 5,
     "ptr, r, g, b, a",
     "nothing",
     "Sets the quad's colour (0 to 255)."},
    {"setTextureCenterAlignment", duk_setTextureCenterAlignment, 2,
     "ptr, align",
     "nothing",
     "Aligns the quad: 2 horizontal, 3 vertical, anything else centre."},
    {"setTexturePerspective3d", duk_setTexturePerspective3d, 2,
     "ptr, flag",
     "nothing",
     "Draws the quad in 3D when flag is 1, else in 2D."},
    {"setTextureUnitTexture", duk_setTextureUnitTexture, 3,
     "ptr, unit, otherPtr",
     "nothing",
     "Shows the other quad's texture on that texture unit of this quad."},
    {"setTextureSizeToScreenSize", duk_setTextureSizeToScreenSize, 1,
     "ptr",
     "nothing",
     "Resizes the quad to the canvas."},
    {"setTextureAnimation", duk_setTextureAnimation, 3,
     "ptr, time, definition",
     "nothing",
     "Sets the angle, scale, position, alignment and colour of an image definition at that time in one call."},
    {"drawTextureAnimation", duk_drawTextureAnimation, 3,
     "ptr, time, definition",
     "nothing",
     "Sets the perspective (3D when the definition's perspective is \"3d\"), then does setTextureAnimation and draws the quad."},
    {"drawTexture", duk_drawTexture, 1,
     "ptr",
     "nothing",
     "Draws the quad."},
    {"videoSetStartTime", duk_videoSetStartTime, 2,
     "ptr, seconds",
     "nothing",
     "Sets when the quad's video starts; does nothing for a quad that shows no video."},
    {"videoSetSpeed", duk_videoSetSpeed, 2,
     "ptr, speed",
     "nothing",
     "Sets the video's playback speed."},
    {"videoSetFps", duk_videoSetFps, 2,
     "ptr, fps",
     "nothing",
     "Sets the video's frame rate."},
    {"videoSetLoop", duk_videoSetLoop, 2,
     "ptr, loop",
     "nothing",
     "Loops the video when loop is 1."},
    {"videoPlay", duk_videoPlay, 1,
     "ptr",
     "nothing",
     "Starts the video."},
    {"videoDraw", duk_videoDraw, 1,
     "ptr",
     "nothing",
     "Decodes the video's frame for the demo time into its texture (drawTexture shows it)."},
};

}  // namespace

void bindImageFunctions(ScriptEngineDuktape& engine) {
    engine.registerFunctions(IMAGE_FUNCTIONS);
}

NativeFamilyTables getImageTables() {
    return nativeFamilyTables("Images, videos and textured quads", IMAGE_FUNCTIONS);
}
