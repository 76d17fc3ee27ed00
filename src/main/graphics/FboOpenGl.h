#pragma once
// Fbo on OpenGL 3.3 core, with the process-wide bind stack.

#include "graphics/Fbo.h"

#include <epoxy/gl.h>

#include <vector>

class FboOpenGl : public Fbo {
public:
    explicit FboOpenGl(std::string name);
    ~FboOpenGl() override;
    FboOpenGl(const FboOpenGl&) = delete;
    FboOpenGl& operator=(const FboOpenGl&) = delete;

    bool generate() override;
    bool free() override;
    void bind() override;
    void unbind() override;
    void start() override;
    void end() override;
    void setDimensions(unsigned width_, unsigned height_) override {
        width = width_;
        height = height_;
    }
    unsigned getWidth() override { return width; }
    unsigned getHeight() override { return height; }
    void textureBind() override;
    void textureUnbind() override;
    Texture* getColorTexture() override { return colorTexture; }
    Texture* getDepthTexture() override { return depthTexture; }
    bool setOptions(const FboOptions& options) override;
    const FboOptions& getOptions() const override { return options; }
    void restartFeedback() override;
    void stepFeedbackBack() override;

    GLuint getId() const { return id; }
    GLenum checkFramebufferStatus();

    static const std::vector<FboOpenGl*>& getBindStack() { return bindStack; }
    static const char* getStatusName(GLenum status);

private:
    // Makes or re-sizes one attachment texture; false after logging `failure`. True in
    // `resized` when the texture got new storage.
    bool prepareTexture(Texture*& texture, bool depth, const char* failure, bool& resized);
    // Drops the attachment textures (the frame buffer object stays).
    void freeTextures();
    // The colour attachment a bind draws into: the back picture of a feedback frame buffer.
    void attachColor();
    static void bindTarget(const FboOpenGl* fbo);

    GLuint id = 0;
    Texture* colorTexture = nullptr;
    Texture* depthTexture = nullptr;
    // A feedback frame buffer's second colour picture, drawn into while colorTexture shows the
    // previous one.
    Texture* backTexture = nullptr;
    FboOptions options;
    // Until a definition gives options, they follow the settings' defaults at each generate.
    bool optionsGiven = false;
    unsigned width = 0;
    unsigned height = 0;

    static std::vector<FboOpenGl*> bindStack;
};
