#pragma once
// One OpenGL texture with the few properties the engine varies (role, pixel format, wrap,
// filter, target, component type). Made from raw pixels (images, video frames, glyph atlases,
// the audio spectrum) or as a frame buffer attachment. Binding goes through a process-wide
// stack, so unbinding restores the previous texture, or the default texture when none is left.
// TextureOpenGl implements it.
//
// Ownership: whoever creates a texture owns it (an image, a frame buffer, a video, the audio
// spectrum); quads and materials only point to it. An owner that replaces its pixels does so
// in place on the same object (create() again or update()), so those pointers stay valid.

#include "base/TextureTypes.h"

class Texture {
public:
    // A new TextureOpenGl with the graphics settings' defaults and no OpenGL object yet.
    static Texture* newInstance();
    // Remembers the texture every unbind falls back to, and binds it to every unit when
    // nothing else is bound. Null forgets it.
    static void setDefault(Texture* texture);
    static Texture* getDefault() { return defaultTexture; }

    virtual ~Texture() = default;
    virtual bool generate() = 0;
    virtual bool free() = 0;
    virtual void bind(unsigned unit) = 0;
    virtual void unbind(unsigned unit) = 0;
    virtual void setType(TextureType type) = 0;
    virtual void setFormat(TextureFormat format) = 0;
    virtual void applyWrapProperties() = 0;
    virtual void applyFilterProperties() = 0;
    virtual void processFilterProperties() = 0;

    // Mipmaps of a texture that is drawn into (a frame buffer attachment) are made again only
    // when something could read them, once per time it was drawn into, not after every pass.
    // The pixels changed: the mipmaps are out of date.
    virtual void markDrawnInto() {}
    // Tells the next bind() what the draw it is for does: `minified` when the picture could be
    // sampled below its size (drawn smaller, rotated, in 3D, or by a demo's own shader, which
    // may sample it anywhere), which brings out-of-date
    // mipmaps up to date; otherwise sampling is kept to level 0 (the texture stays
    // mipmap-complete) and the pixels come out as drawn. A bind nothing was said for counts as
    // minified.
    virtual void prepareSampling(bool minified) { (void)minified; }
    // Whether the next draw's choice matters: out-of-date mipmaps, or sampling kept to level 0.
    virtual bool samplingDependsOnDraw() const { return false; }
    // Brings the mipmaps up to date now, for code that samples the texture without binding it
    // through the stack (the editor's picture of a frame buffer).
    virtual void updateMipmaps() {}
    // Specifies the whole texture; data may be null for an empty one. Called again, it
    // re-specifies the same OpenGL texture (new size, new pixels) under the same name.
    virtual bool create(int width, int height, const void* data) = 0;
    // Replaces every pixel, keeping the size; data has width x height pixels of the format.
    virtual bool update(const void* data) = 0;
    virtual void setWrap(TextureWrap wrap) = 0;
    virtual void setFilter(TextureFilter filter) = 0;
    virtual void setTargetType(TextureTargetType targetType) = 0;
    virtual void setDataType(TextureDataType dataType) = 0;

    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual TextureType getType() const = 0;
    virtual TextureFormat getFormat() const = 0;
    virtual TextureWrap getWrap() const = 0;
    virtual TextureFilter getFilter() const = 0;
    virtual TextureTargetType getTargetType() const = 0;
    virtual TextureDataType getDataType() const = 0;

protected:
    static Texture* defaultTexture;
};
