#pragma once
// Graphics on OpenGL 3.3 core, with entry points from libepoxy. Also holds the record of
// saved OpenGL state and the driver debug-message callback with its name tables.

#include "graphics/Graphics.h"

#include <epoxy/gl.h>

#include <vector>

// The OpenGL state that pushState() and popState() save and restore.
struct OpenGlState {
    bool saved = false;
    GLint currentProgram = 0;
    GLint textureBinding2d = 0;
    GLint activeTexture = 0;
    GLint drawFramebufferBinding = 0;
    GLint readFramebufferBinding = 0;
    GLint renderbufferBinding = 0;
    GLint arrayBufferBinding = 0;
    GLint elementArrayBufferBinding = 0;
    GLint vertexArrayBinding = 0;
    GLint blendSrc = 0;
    GLint blendDst = 0;
    GLint blendEquationRgb = 0;
    GLint blendEquationAlpha = 0;
    GLint viewportX = 0;
    GLint viewportY = 0;
    GLint viewportWidth = 0;
    GLint viewportHeight = 0;
    bool blend = false;
    bool cullFace = false;
    bool depthTest = false;
    bool scissorTest = false;

    void save();
    void load() const;
    void print() const;

    // A mesh draw leaves its vertex array bound, so the next draw of the same buffers switches
    // nothing. Saving the state unbinds it first: the record then holds what the draw would
    // have left, never an array that may be deleted before the record is restored.
    static void leaveVertexArrayBound(GLuint vertexArray) { vertexArrayLeftBound = vertexArray; }
    static void forgetVertexArray(GLuint vertexArray);
    static void unbindLeftVertexArray();

private:
    static GLuint vertexArrayLeftBound;
};

class GraphicsOpenGl : public Graphics {
public:
    GraphicsOpenGl() = default;
    ~GraphicsOpenGl() override;

    bool init() override;
    bool exit() override;
    void setViewport() override;
    void setViewport(unsigned x, unsigned y, unsigned width, unsigned height) override;
    void setClearColor(Color color) override;
    void setColor(Color color) override { currentColor = color; }
    Color& getColor() override { return currentColor; }
    void clear() override;
    bool handleErrors() override;
    void finish() override;
    bool takeScreenshot(int width, int height) override;
    void setDepthTest(bool enable) override;
    void setBlending(bool enable) override;
    void pushState() override;
    void popState() override;

    bool setup();
    bool checkError();
    void setCapability(GLenum capability, bool enable);
    bool isInitialized() const { return initialized; }
    static size_t getStateStackSize() { return stateStack.size(); }

private:
    Color currentColor;
    bool initialized = false;
    static std::vector<OpenGlState> stateStack;
};

const char* getOpenGlSource(GLenum source);
const char* getOpenGlType(GLenum type);
const char* getOpenGlSeverity(GLenum severity);
void GLAPIENTRY openGlDebugLogProcess(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                      const GLchar* message, const void* userParam);
