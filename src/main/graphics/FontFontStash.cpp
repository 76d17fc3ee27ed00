/*
 * Loads a TrueType file into a glyph atlas of its own and draws centred text from it. load()
 * builds and fills a complete new atlas in a local pointer and hands it to the object only once
 * every step has succeeded; drawText() then uses that atlas together with the font id it gave out.
 * Atlas errors come back through a callback that carries the font object, so the log can name the
 * file.
 */
#include "graphics/FontFontStash.h"

#include "Logger.h"
#include "graphics/ShaderProgram.h"
#include "graphics/font/GlyphAtlas.h"
#include "graphics/font/GlyphAtlasOpenGl.h"

#include <new>

namespace {

// The atlas starts small and doubles up to the largest size as glyphs come; glyphs are
// rasterised at most this high (pixels) and scaled from there, so that a whole alphabet and
// more fit at once and text stays sharp at the sizes a canvas shows.
font::AtlasParams atlasParams() {
    font::AtlasParams params;
    params.width = 512;
    params.height = 512;
    params.maxWidth = 4096;
    params.maxHeight = 4096;
    // Text asked for at 256 pixels is therefore rasterised at 128 and drawn at twice that scale.
    params.rasterSizeLimit = 128;
    return params;
}

}  // namespace

// load() registers this with the font itself as userData, which is why the cast is valid; another
// kind of object must not be passed here. A null userData logs an empty path.
void fontStashHandleError(void* userData, int error, int value) {
    const char* path = userData != nullptr ? static_cast<FontFontStash*>(userData)->getFilePath().c_str() : "";
    switch (error) {
    case font::ATLAS_FULL:
        LOG_WARNING("Font atlas full. error:FONS_ATLAS_FULL(%d), value:%d, path:'%s'", error, value, path);
        break;
    case font::SCRATCH_FULL:
        LOG_WARNING("Font scratch full. error:FONS_SCRATCH_FULL(%d), value:%d, path:'%s'", error, value, path);
        break;
    case font::STATES_OVERFLOW:
        LOG_WARNING("Font states overflow. error:FONS_STATES_OVERFLOW(%d), value:%d, path:'%s'", error, value, path);
        break;
    case font::STATES_UNDERFLOW:
        LOG_WARNING("Font states underflow. error:FONS_STATES_UNDERFLOW(%d), value:%d, path:'%s'", error, value, path);
        break;
    default:
        LOG_WARNING("Unknown font error. error:%d, value:%d, path:'%s'", error, value, path);
        break;
    }
}

FontFontStash::FontFontStash(std::string path) : Font(std::move(path)) {}

FontFontStash::~FontFontStash() {
    if (context != nullptr) {
        LOG_DEBUG("Deleting font. file:'%s', font:0x%p", getFilePath().c_str(), static_cast<void*>(this));
        context.reset();
    }
}

bool FontFontStash::isSupported() {
    // Judges by the extension alone. A file with other contents named .ttf passes here and is
    // refused later, when addFont() returns -1.
    return getFileExtensionLowerCase() == "ttf";
}

bool FontFontStash::isLoaded() {
    return getData() != nullptr && fontId != -1;
}

bool FontFontStash::load() {
    // Recorded before anything can fail, so a failed attempt also leaves the time of the file it
    // tried.
    setLoadedModifiedTime(lastModified());
    warnedUninitialized = false;
    const char* path = getFilePath().c_str();
    if (!loadSupportedFile()) {
        setFailure(isSupported() ? "could not read the file" : "not a TrueType font (.ttf)");
        return false;
    }

    auto* renderer = new (std::nothrow) font::GlyphAtlasOpenGl();
    std::unique_ptr<font::GlyphAtlas> fresh;
    if (renderer != nullptr) {
        fresh.reset(new (std::nothrow) font::GlyphAtlas(atlasParams(), std::unique_ptr<font::GlyphAtlasRenderer>(renderer)));
    }
    if (fresh == nullptr || !fresh->init()) {
        LOG_ERROR("Could not initialize FontStash font");
        setFailure("could not make a glyph atlas for it");
        return false;
    }
    // Set before addFont(), so that an error raised while the font is being added already reaches
    // the log with its path.
    fresh->setErrorCallback(fontStashHandleError, this);
    int id = fresh->addFont(getFilePath(), getData(), static_cast<size_t>(getDataLength()));
    if (id == -1) {
        LOG_ERROR("Could not read TrueType font. file:'%s'", path);
        setFailure("not a TrueType font the engine reads; use a .ttf file");
        return false;
    }

    // Only now the previous atlas goes (and its texture with it): a failed reload above left
    // the last good font drawing.
    context = std::move(fresh);
    // The id is only meaningful in the atlas that returned it, so it must change together with
    // context. The failure returns above touch neither.
    fontId = id;
    setError(false);
    LOG_INFO("Loaded font. file:'%s', fontId:%d, this:0x%p", path, fontId.load(), static_cast<void*>(this));
    return true;
}

// Draws white text at x, y and ignores z. Without a successful load it draws nothing and warns
// once; after a failed reload, context and fontId still hold the earlier font, so drawing goes on.
void FontFontStash::drawText(double x, double y, double z, double size, std::string& text) {
    (void)z;
    if (context == nullptr || fontId == -1) {
        if (!warnedUninitialized) {
            LOG_WARNING("Font has not been initialized! font:0x%p, fontInternalId:%d", static_cast<void*>(this), fontId.load());
            warnedUninitialized = true;
        }
        return;
    }
    ShaderProgram::useCurrentBind();
    // The atlas keeps its state between calls; clearing it and then setting font, size, colour and
    // alignment keeps one draw's settings out of the next.
    context->clearState();
    context->setFont(fontId.load());
    context->setSize(static_cast<float>(size));
    context->setColor(0xFFFFFFFFu);
    context->setAlign(font::ALIGN_CENTER | font::ALIGN_MIDDLE);
    context->drawText(static_cast<float>(x), static_cast<float>(y), text);
}
