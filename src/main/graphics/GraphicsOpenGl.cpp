/*
 * Prepares the current OpenGL context and carries out the shared operations on it. init loads and
 * checks OpenGL once, then has setup put the fixed render state in place; setClearColor does
 * nothing until that check has passed. pushState and popState keep snapshots of the context as
 * OpenGlState objects on a stack shared by the whole class. A snapshot reads and writes the real
 * context, so bindings the engine has put off are made before either step. Problems are reported
 * through the log, by the debug callback or when checkError polls.
 */
#include "graphics/GraphicsOpenGl.h"

#include "Logger.h"
#include "Settings.h"
#include "graphics/Fbo.h"
#include "graphics/Image.h"
#include "graphics/TextureOpenGl.h"
#include "base/SystemTime.h"

#include <cstring>
#include <memory>
#include <string>

// Last in, first out: each popState brings back the snapshot of the latest pushState that has not
// been popped.
std::vector<OpenGlState> GraphicsOpenGl::stateStack;

namespace {

// The loader's result codes: 0 loaded, -1 no usable context, -3 a context too old to load.
constexpr int LOADER_OK = 0;
constexpr int LOADER_ERROR_INIT = -1;
constexpr int LOADER_ERROR_OPENGL_VERSION = -3;

// libepoxy resolves entry points on first use; what loading needs is a current desktop
// OpenGL context of at least 3.0.
int loadOpenGl() {
    // The version comes as major * 10 + minor, so OpenGL 3.3 is 33.
    int version = epoxy_gl_version();
    if (version == 0) {
        return LOADER_ERROR_INIT;
    }
    // An OpenGL ES context is refused whatever its version, since its numbers do not mean the same
    // features.
    if (!epoxy_is_desktop_gl() || version < 30) {
        return LOADER_ERROR_OPENGL_VERSION;
    }
    return LOADER_OK;
}

bool isOpenGlVersionSupported(unsigned major, unsigned minor) {
    // Uses the same scale as epoxy: a wanted 4.3 becomes 43 and is met by 43 and above. This
    // relies on a minor version of one digit.
    return static_cast<unsigned>(epoxy_gl_version()) >= major * 10 + minor;
}

// glGetString gives null on an error. The empty text keeps such a null away from the %s of the log
// formats.
const char* glString(GLenum name) {
    const GLubyte* value = glGetString(name);
    return value != nullptr ? reinterpret_cast<const char*>(value) : "";
}

// The format and its arguments are a pair: their order and number must match. Each use asks OpenGL
// for the strings again, so it needs a current context.
#define VERSION_INFO_FORMAT "OpenGL: %s, GLSL: %s, Renderer: %s, Vendor: %s"
#define VERSION_INFO_ARGUMENTS \
    glString(GL_VERSION), glString(GL_SHADING_LANGUAGE_VERSION), glString(GL_RENDERER), glString(GL_VENDOR)

bool isEnabled(GLenum capability) {
    return glIsEnabled(capability) == GL_TRUE;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Debug output

const char* getOpenGlSource(GLenum source) {
    switch (source) {
    case GL_DEBUG_SOURCE_API:
        return "API";
    case GL_DEBUG_SOURCE_WINDOW_SYSTEM:
        return "WINDOW_SYSTEM";
    case GL_DEBUG_SOURCE_SHADER_COMPILER:
        return "SHADER_COMPILER";
    case GL_DEBUG_SOURCE_THIRD_PARTY:
        return "THIRD_PARTY";
    case GL_DEBUG_SOURCE_APPLICATION:
        return "APPLICATION";
    case GL_DEBUG_SOURCE_OTHER:
        return "OTHER";
    default:
        // The exclamation mark tells an unlisted value from the real OTHER in the log.
        return "OTHER!";
    }
}

const char* getOpenGlType(GLenum type) {
    switch (type) {
    case GL_DEBUG_TYPE_ERROR:
        return "ERROR";
    case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR:
        return "DEPRECATED_BEHAVIOR";
    case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR:
        return "UNDEFINED_BEHAVIOR";
    case GL_DEBUG_TYPE_PORTABILITY:
        return "PORTABILITY";
    case GL_DEBUG_TYPE_PERFORMANCE:
        return "PERFORMANCE";
    case GL_DEBUG_TYPE_OTHER:
        return "OTHER";
    case GL_DEBUG_TYPE_MARKER:
        return "MARKER";
    // Opening and closing a debug group are logged under the same name.
    case GL_DEBUG_TYPE_PUSH_GROUP:
    case GL_DEBUG_TYPE_POP_GROUP:
        return "GROUP";
    default:
        return "OTHER!";
    }
}

const char* getOpenGlSeverity(GLenum severity) {
    switch (severity) {
    case GL_DEBUG_SEVERITY_NOTIFICATION:
        return "NOTIFICATION";
    case GL_DEBUG_SEVERITY_HIGH:
        return "HIGH";
    case GL_DEBUG_SEVERITY_MEDIUM:
        return "MEDIUM";
    case GL_DEBUG_SEVERITY_LOW:
        return "LOW";
    default:
        return "OTHER!";
    }
}

// GLAPIENTRY gives the function the calling convention that OpenGL expects of a callback; without
// it the call would break on platforms where that differs from the default.
void GLAPIENTRY openGlDebugLogProcess(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                      const GLchar* message, const void* /*userParam*/) {
    // The length is -1 or the text length; a null message is printed as empty.
    std::string text;
    if (message != nullptr) {
        text = length >= 0 ? std::string(message, static_cast<size_t>(length)) : std::string(message);
    }
    LOG_DEBUG("OpenGL LOG %s/%s/%s (%u): %s", getOpenGlSource(source), getOpenGlType(type), getOpenGlSeverity(severity), id,
              text.c_str());
}

// ---------------------------------------------------------------------------------------------
// OpenGlState

GLuint OpenGlState::vertexArrayLeftBound = 0;

// Only changes the record and makes no OpenGL call. The record of another array stays, as that one
// may still be bound.
void OpenGlState::forgetVertexArray(GLuint vertexArray) {
    if (vertexArrayLeftBound == vertexArray) {
        vertexArrayLeftBound = 0;
    }
}

// The record is zero when no array was left bound, which spares the OpenGL call. Both must change
// together, or a later call would skip an unbinding that is needed.
void OpenGlState::unbindLeftVertexArray() {
    if (vertexArrayLeftBound != 0) {
        glBindVertexArray(0);
        vertexArrayLeftBound = 0;
    }
}

// Reads the context into this object. An array that was merely left bound is released first, so
// that neither it nor its element buffer is recorded as state to restore.
void OpenGlState::save() {
    unbindLeftVertexArray();
    // The state to come back to is what the engine's bindings stand for.
    TextureOpenGl::applyPendingBindings();
    glGetIntegerv(GL_CURRENT_PROGRAM, &currentProgram);
    // This is the binding of the active texture unit alone; the bindings of other units are not
    // part of the snapshot.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &textureBinding2d);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebufferBinding);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebufferBinding);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbufferBinding);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBufferBinding);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementArrayBufferBinding);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArrayBinding);
    glGetIntegerv(GL_BLEND_SRC, &blendSrc);
    glGetIntegerv(GL_BLEND_DST, &blendDst);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEquationRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEquationAlpha);
    GLint viewport[4] = {0, 0, 0, 0};
    // OpenGL fills in x, y, width and height, in that order.
    glGetIntegerv(GL_VIEWPORT, viewport);
    viewportX = viewport[0];
    viewportY = viewport[1];
    viewportWidth = viewport[2];
    viewportHeight = viewport[3];
    blend = isEnabled(GL_BLEND);
    cullFace = isEnabled(GL_CULL_FACE);
    depthTest = isEnabled(GL_DEPTH_TEST);
    scissorTest = isEnabled(GL_SCISSOR_TEST);
    // Until this is set, load and print refuse to work, since the fields would not describe any
    // context.
    saved = true;
}

// Writes the snapshot back. The object is not changed, so the same snapshot can be loaded more
// than once.
void OpenGlState::load() const {
    if (!saved) {
        LOG_WARNING("State has not been saved yet, can't load");
        return;
    }
    // What was saved wins over a restore the engine still owes, as it would have been made.
    TextureOpenGl::applyPendingBindings();
    // Also clears the record of the array left bound, which would no longer be true once the saved
    // array is bound below.
    unbindLeftVertexArray();
    glUseProgram(static_cast<GLuint>(currentProgram));
    // The texture binding belongs to the active unit, so the unit comes first.
    glActiveTexture(static_cast<GLenum>(activeTexture));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textureBinding2d));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebufferBinding));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebufferBinding));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbufferBinding));
    glBindVertexArray(static_cast<GLuint>(vertexArrayBinding));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBufferBinding));
    // The element buffer binding is part of the vertex array's state: restore it after that.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementArrayBufferBinding));
    glBlendEquationSeparate(static_cast<GLenum>(blendEquationRgb), static_cast<GLenum>(blendEquationAlpha));
    glBlendFunc(static_cast<GLenum>(blendSrc), static_cast<GLenum>(blendDst));
    // Switches off as well as on, because the capability may have been changed either way since
    // the save.
    auto restore = [](GLenum capability, bool enabled) { enabled ? glEnable(capability) : glDisable(capability); };
    restore(GL_BLEND, blend);
    restore(GL_CULL_FACE, cullFace);
    restore(GL_DEPTH_TEST, depthTest);
    restore(GL_SCISSOR_TEST, scissorTest);
    glViewport(viewportX, viewportY, viewportWidth, viewportHeight);
}

// Writes the saved values to the debug log, not the context's present ones. The switches appear as
// 0 or 1.
void OpenGlState::print() const {
    if (!saved) {
        LOG_WARNING("State has not been saved yet, can't print");
        return;
    }
    LOG_DEBUG("currentProgram: %d", currentProgram);
    LOG_DEBUG("textureBinding2d: %d", textureBinding2d);
    LOG_DEBUG("activeTexture: %d", activeTexture);
    LOG_DEBUG("drawFramebufferBinding: %d", drawFramebufferBinding);
    LOG_DEBUG("readFramebufferBinding: %d", readFramebufferBinding);
    LOG_DEBUG("renderbufferBinding: %d", renderbufferBinding);
    LOG_DEBUG("arrayBufferBinding: %d", arrayBufferBinding);
    LOG_DEBUG("elementArrayBufferBinding: %d", elementArrayBufferBinding);
    LOG_DEBUG("vertexArrayBinding: %d", vertexArrayBinding);
    LOG_DEBUG("blendSrc: %d", blendSrc);
    LOG_DEBUG("blendDst: %d", blendDst);
    LOG_DEBUG("blendEquationRgb: %d", blendEquationRgb);
    LOG_DEBUG("blendEquationAlpha: %d", blendEquationAlpha);
    LOG_DEBUG("viewport: x:%d, y:%d, w:%d, h:%d", viewportX, viewportY, viewportWidth, viewportHeight);
    LOG_DEBUG("blend: %d", blend);
    LOG_DEBUG("cullFace: %d", cullFace);
    LOG_DEBUG("depthTest: %d", depthTest);
    LOG_DEBUG("scissorTest: %d", scissorTest);
}

// ---------------------------------------------------------------------------------------------
// GraphicsOpenGl

GraphicsOpenGl::~GraphicsOpenGl() {
    // Only warns about pushes without a pop. The snapshots are not loaded, so the destructor makes
    // no OpenGL calls.
    if (!stateStack.empty()) {
        LOG_WARNING("Non-empty state stack during destructor. size:%u", static_cast<unsigned>(stateStack.size()));
    }
}

// Loading and checking happen until they succeed once; after a failure the next call tries again.
// The render state is set on every successful call, so a repeated init brings it back.
bool GraphicsOpenGl::init() {
    if (!initialized) {
        int result = loadOpenGl();
        if (result < 0) {
            // The version text is asked for only here, as the other failure means there is no
            // usable context to ask.
            if (result == LOADER_ERROR_OPENGL_VERSION) {
                LOG_WARNING("Invalid OpenGL version: %s", glString(GL_VERSION));
            }
            LOG_FATAL("Failed to initialize OpenGL: %d", result);
            return false;
        }

        LOG_DEBUG(VERSION_INFO_FORMAT, VERSION_INFO_ARGUMENTS);

        // Lower levels log more, so this holds for debug and anything more detailed. With a higher
        // level the callback is not installed.
        if (Settings::logger.logLevel <= LOG_LEVEL_DEBUG) {
            // Debug output is core in 4.3; older contexts may still offer it as an extension.
            if (epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug")) {
                glEnable(GL_DEBUG_OUTPUT);
                // Makes OpenGL call back before the call that caused the message returns, so
                // messages stay in order with the program's own log lines.
                glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
                glDebugMessageCallback(openGlDebugLogProcess, nullptr);
                // Don't-care for source, type and severity with an empty list of ids selects all
                // messages, including low-severity ones that are off by default.
                glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
            }
        }

        GLint maxTextureSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
        LOG_TRACE("OpenGL variables: GL_MAX_TEXTURE_SIZE:%d", maxTextureSize);

        const GraphicsSettings& graphics = Settings::demo.graphics;
        // The settings may ask for more than the 3.0 that loading needs: with 4.3 set, a 3.3
        // context loads but is refused here.
        if (!isOpenGlVersionSupported(graphics.openGlVersionMajor, graphics.openGlVersionMinor)) {
            LOG_ERROR("OpenGL %d.%d not supported", graphics.openGlVersionMajor, graphics.openGlVersionMinor);
            return false;
        }
        // Set only after the last check, because setClearColor takes it as the sign that OpenGL
        // can be called.
        initialized = true;
    }
    return setup();
}

bool GraphicsOpenGl::exit() {
    return true;
}

bool GraphicsOpenGl::setup() {
    // With the scissor test on, clearing stays inside the rectangle that setViewport last gave;
    // glClear takes no notice of the viewport itself.
    setCapability(GL_SCISSOR_TEST, true);
    setCapability(GL_BLEND, true);
    // The source counts by its alpha and what is already there by the rest: at alpha 0.25 a pixel
    // becomes a quarter new colour and three quarters old.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    setDepthTest(true);
    // Lets a fragment of equal depth pass, so later drawing at the same depth replaces earlier
    // drawing. The OpenGL default, GL_LESS, would drop it.
    glDepthFunc(GL_LEQUAL);
    // Smoothed lines get their soft edges through alpha, so they depend on the blending set above.
    setCapability(GL_LINE_SMOOTH, true);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glFrontFace(GL_CCW);
    return true;
}

void GraphicsOpenGl::setCapability(GLenum capability, bool enable) {
    if (enable) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

void GraphicsOpenGl::setViewport() {
    const WindowSettings& window = Settings::window;
    setViewport(window.canvasX, window.canvasY, window.canvasWidth, window.canvasHeight);
}

// Viewport and scissor rectangle are set together: the first places the drawing, the second limits
// clearing and drawing to the same area.
void GraphicsOpenGl::setViewport(unsigned x, unsigned y, unsigned width, unsigned height) {
    GLint glX = static_cast<GLint>(x);
    GLint glY = static_cast<GLint>(y);
    GLsizei glWidth = static_cast<GLsizei>(width);
    GLsizei glHeight = static_cast<GLsizei>(height);
    glViewport(glX, glY, glWidth, glHeight);
    glScissor(glX, glY, glWidth, glHeight);
}

// Before a successful init the colour is dropped, not kept for later, so it has to be set again
// afterwards.
void GraphicsOpenGl::setClearColor(Color color) {
    if (!initialized) {
        return;
    }
    glClearColor(static_cast<GLfloat>(color.r), static_cast<GLfloat>(color.g), static_cast<GLfloat>(color.b),
                 static_cast<GLfloat>(color.a));
}

void GraphicsOpenGl::clear() {
    // A held frame buffer (a shadow capture) collects every scene's drawing: none clears it.
    if (Fbo::getHeld() != nullptr) {
        return;
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

bool GraphicsOpenGl::handleErrors() {
    return checkError();
}

// Takes one error per call, and reading it clears it. When several are pending, the next call
// finds another, so a caller that wants them all repeats until it gets false.
bool GraphicsOpenGl::checkError() {
    // Static, so the version details are logged with the first error and not again with later
    // ones.
    static bool showVersionInfo = true;

    GLenum error = glGetError();
    if (error == GL_NO_ERROR) {
        return false;
    }
    std::string name;
    switch (error) {
    case GL_INVALID_ENUM:
        name = "GL_INVALID_ENUM";
        break;
    case GL_INVALID_VALUE:
        name = "GL_INVALID_VALUE";
        break;
    case GL_INVALID_OPERATION:
        name = "GL_INVALID_OPERATION";
        break;
    case GL_STACK_OVERFLOW:
        name = "GL_STACK_OVERFLOW";
        break;
    case GL_STACK_UNDERFLOW:
        name = "GL_STACK_UNDERFLOW";
        break;
    case GL_OUT_OF_MEMORY:
        name = "GL_OUT_OF_MEMORY";
        break;
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        name = "GL_INVALID_FRAMEBUFFER_OPERATION";
        break;
    default:
        // A code without a case here is logged as its decimal number.
        name = std::to_string(error);
        break;
    }
    LOG_ERROR("OpenGL Error: %s", name.c_str());
    if (showVersionInfo) {
        LOG_ERROR(VERSION_INFO_FORMAT, VERSION_INFO_ARGUMENTS);
        showVersionInfo = false;
    }
    return true;
}

bool GraphicsOpenGl::takeScreenshot(int width, int height) {
    // No file of this name exists yet, so it lands in the working directory.
    std::string name = "screenshot_" + std::to_string(SystemTime::getTimeInMillis()) + ".png";
    // The unique_ptr owns the new image, so the early returns below release it too.
    std::unique_ptr<Image> image(Image::newInstance(name));
    if (!image) {
        return false;
    }
    // Must come before the buffer is sized: a negative int turned into size_t would become a huge
    // number.
    if (width <= 0 || height <= 0) {
        return false;
    }
    // Three bytes per pixel and one spare row: 100 x 50 pixels fill 15000 bytes of a buffer of
    // 15300.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height + 1) * 3);

    // Rows of width * 3 bytes are not 4-byte aligned for every width: with the default pack
    // alignment OpenGL pads each row, which neither matches the writer's tight rows nor fits
    // the buffer of a tall, narrow window.
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // With an alignment of 4, a row of 5 pixels would take 16 bytes instead of its 15. The former
    // value is put back after the read, so other readers of pixels see no change.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL delivers the bottom row first, and the rows are handed to the writer in that order.
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);

    return Image::write(*image, width, height, 3, pixels.data());
}

void GraphicsOpenGl::setBlending(bool enable) {
    setCapability(GL_BLEND, enable);
}

void GraphicsOpenGl::setDepthTest(bool enable) {
    setCapability(GL_DEPTH_TEST, enable);
}

// Saving flushes pending texture bindings and may unbind a vertex array, so a push can itself
// change the context.
void GraphicsOpenGl::pushState() {
    OpenGlState state;
    state.save();
    stateStack.push_back(state);
}

// A pop without a push leaves the context as it is and only logs a warning.
void GraphicsOpenGl::popState() {
    if (stateStack.empty()) {
        LOG_WARNING("Attempting to pop empty stack");
        return;
    }
    stateStack.back().load();
    stateStack.pop_back();
}

// Blocks the calling thread until the GPU is done, so frequent use costs speed.
void GraphicsOpenGl::finish() {
    glFinish();
}
