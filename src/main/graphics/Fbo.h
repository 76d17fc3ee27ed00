#pragma once
// A named off-screen render target: a frame buffer with a colour texture (sampled on unit 0)
// and a depth texture (unit 1) that later draws can sample. Sized to the canvas rectangle the
// window shows, so a frame buffer's picture maps one to one onto the window's canvas. The
// player renders every frame into "mainOutputFbo"; scripts make more for multi-pass effects.
// Cached by name (MemoryManager<Fbo>), which owns them. Binding goes through a stack so nested
// targets restore the outer one. FboOpenGl implements it.

#include "base/TextureTypes.h"
#include "io/ManagedMemoryObject.h"

#include <string>

class Texture;

// The colour attachment's storage: 8 bits a channel, or floats for pictures that hold state
// (simulations, accumulation) rather than colours.
enum class FboColorFormat { RGBA8 = 0, RGBA16F = 1, RGBA32F = 2 };

// What a definition may ask of a frame buffer besides its name. A feedback (double-buffered)
// frame buffer draws into a second colour texture while the first still shows the previous
// picture; the two swap when the drawing ends (unbind), so a pass can read its own last frame.
struct FboOptions {
    bool feedback = false;
    FboColorFormat format = FboColorFormat::RGBA8;
    TextureFilter filter = TextureFilter::MIPMAP;
    TextureWrap wrap = TextureWrap::CLAMP_TO_EDGE;

    // The settings' defaults (defaultFboTextureFilter and defaultFboTextureWrap).
    static FboOptions defaults();
    bool operator==(const FboOptions& other) const {
        return feedback == other.feedback && format == other.format && filter == other.filter && wrap == other.wrap;
    }
    bool operator!=(const FboOptions& other) const { return !(*this == other); }
};

class Fbo : public ManagedMemoryObject {
public:
    // A new FboOpenGl without OpenGL objects, size 0 x 0.
    static Fbo* newInstance(std::string name);
    // While a frame buffer is held, binding any other draws into the held one instead and
    // clearing the target does nothing: a shadow capture takes in what a demo draws into its
    // scenes' own frame buffers, without one scene's clear wiping another's depth. Null releases.
    static void hold(Fbo* fbo) { held = fbo; }
    static Fbo* getHeld() { return held; }

    explicit Fbo(std::string name_) : name(std::move(name_)) {}
    ~Fbo() override = default;
    std::string getName() override { return name; }

    // Creates the attachments at the canvas size, or, called again after the canvas changed,
    // re-sizes the same attachments (the texture objects stay, so quads showing them follow).
    virtual bool generate() = 0;
    virtual bool free() = 0;
    virtual void bind() = 0;
    virtual void unbind() = 0;
    // bind(), full-size viewport, clear.
    virtual void start() = 0;
    // unbind(), the window's canvas viewport, clear.
    virtual void end() = 0;
    virtual void setDimensions(unsigned width, unsigned height) = 0;
    virtual unsigned getWidth() = 0;
    virtual unsigned getHeight() = 0;
    virtual void textureBind() = 0;
    virtual void textureUnbind() = 0;
    virtual Texture* getColorTexture() = 0;
    virtual Texture* getDepthTexture() = 0;

    // Options apply from the next generate(); changed ones on a generated frame buffer make its
    // textures anew at once (the texture objects stay, so quads showing them follow).
    virtual bool setOptions(const FboOptions& options) = 0;
    virtual const FboOptions& getOptions() const = 0;
    // Both pictures of a feedback frame buffer to transparent black: its next pass reads an
    // empty previous frame (the first frame, after a seek). A resize does it by itself.
    virtual void restartFeedback() = 0;
    // Shows the picture before the last one again (the two swap back): a pass drawn again at
    // the same time then makes the last picture anew instead of taking a step further.
    virtual void stepFeedbackBack() = 0;

private:
    std::string name;
    static inline Fbo* held = nullptr;
};
