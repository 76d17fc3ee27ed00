#pragma once
// Texture on OpenGL 3.3 core. Holds the process-wide bind stack; a texture that is destroyed
// leaves the stack and stops being the default, so nothing ever binds a freed object.
//
// The stack remembers the unit of every bind: unbinding a unit restores what was bound to that
// same unit before (else the default texture), so a material that binds several units and
// unbinds them leaves no unit holding another unit's texture.
//
// The restore itself waits until something could see it: unbind() only records what the unit
// falls back to, and applyPendingBindings() makes those bindings. Every draw calls it first, as
// does code that binds or reads texture bindings by hand. A thousand pictures drawn one after
// another then switch textures once per picture, not twice (picture, default, next picture);
// on a software renderer each switch re-validates the samplers of the next draw.

#include "graphics/Texture.h"

#include <epoxy/gl.h>

#include <vector>

class TextureOpenGl : public Texture {
public:
    TextureOpenGl();
    ~TextureOpenGl() override;
    TextureOpenGl(const TextureOpenGl&) = delete;
    TextureOpenGl& operator=(const TextureOpenGl&) = delete;

    bool generate() override;
    bool free() override;
    void bind(unsigned unit) override;
    void unbind(unsigned unit) override;
    void setType(TextureType type_) override { type = type_; }
    void setFormat(TextureFormat format_) override { format = format_; }
    void applyWrapProperties() override;
    void applyFilterProperties() override;
    void processFilterProperties() override;
    void markDrawnInto() override;
    void prepareSampling(bool minified) override { nextBindMinified = minified; }
    bool samplingDependsOnDraw() const override;
    void updateMipmaps() override;
    bool create(int width, int height, const void* data) override;
    bool update(const void* data) override;
    void setWrap(TextureWrap wrap_) override { wrap = wrap_; }
    void setFilter(TextureFilter filter_) override { filter = filter_; }
    void setTargetType(TextureTargetType targetType_) override { targetType = targetType_; }
    void setDataType(TextureDataType dataType_) override { dataType = dataType_; }

    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    TextureType getType() const override { return type; }
    TextureFormat getFormat() const override { return format; }
    TextureWrap getWrap() const override { return wrap; }
    TextureFilter getFilter() const override { return filter; }
    TextureTargetType getTargetType() const override { return targetType; }
    TextureDataType getDataType() const override { return dataType; }

    GLuint getId() const { return id; }
    // Exchanges the OpenGL textures (and their sizes and mipmap state) of two texture objects,
    // so whoever points to either object sees the other's pixels from now on: a feedback frame
    // buffer shows the picture just drawn under the name that showed the previous one.
    void swapStorage(TextureOpenGl& other);
    // Every pixel of level 0 to (0, 0, 0, 0), whatever the texture is attached to.
    void clearToTransparent();
    GLenum getFormatOpenGl();
    // Float data gets a sized float format (GL_R32F, ...), so values outside 0..1 and their
    // precision survive; everything else uses the format itself, unsized.
    GLint getInternalFormatOpenGl();
    GLenum getTargetTypeOpenGl();
    GLenum getDataTypeOpenGl();
    const char* getTypeName() const;
    const char* getFormatName() const;
    const char* getWrapName() const;
    const char* getFilterName() const;
    const char* getTargetTypeName() const;

    // Binds the default texture on every texture unit, unless something is bound.
    static void setDefault();
    struct Binding {
        TextureOpenGl* texture;
        unsigned unit;
    };
    static const std::vector<Binding>& getBindStack() { return bindStack; }
    // Makes the bindings unbind() left for later; the active unit is unit 0 afterwards.
    static void applyPendingBindings();

private:
    static const char* wrapName(int value);
    // With the texture bound to the active unit: the mipmaps or the level-0 limit the coming
    // draw needs (see prepareSampling).
    void applySampling(bool minified);

    GLuint id = 0;
    int width = 0;
    int height = 0;
    TextureDataType dataType;
    TextureType type;
    TextureFormat format;
    TextureWrap wrap;
    TextureFilter filter;
    TextureTargetType targetType;
    bool mipmapsOutOfDate = false;
    bool levelZeroOnly = false;
    bool nextBindMinified = true;

    struct PendingBinding {
        unsigned unit;
        GLenum target;
        GLuint id;
    };
    static void dropPendingBinding(unsigned unit, GLenum target);

    static std::vector<Binding> bindStack;
    static std::vector<PendingBinding> pendingBindings;
    // The default texture as this class: every unbind restores it, and a cast per unbind
    // showed in the frame's profile.
    static TextureOpenGl* defaultOpenGl;
};
