#include "graphics/FboOpenGl.h"

#include "Logger.h"
#include "Settings.h"
#include "graphics/Graphics.h"
#include "graphics/Texture.h"
#include "graphics/TextureOpenGl.h"

#include <algorithm>

std::vector<FboOpenGl*> FboOpenGl::bindStack;

namespace {

// Unit 0 carries the colour attachment and unit 1 the depth one, as texture0 and texture1 of
// the default shaders expect.
constexpr unsigned COLOR_UNIT = 0;
constexpr unsigned DEPTH_UNIT = 1;

}  // namespace

FboOpenGl::FboOpenGl(std::string name) : Fbo(std::move(name)) {}

FboOpenGl::~FboOpenGl() {
    free();
    bindStack.erase(std::remove(bindStack.begin(), bindStack.end(), this), bindStack.end());
}

const char* FboOpenGl::getStatusName(GLenum status) {
    switch (status) {
    case GL_FRAMEBUFFER_UNDEFINED:
        return "GL_FRAMEBUFFER_UNDEFINED";
    case GL_FRAMEBUFFER_COMPLETE:
        return "GL_FRAMEBUFFER_COMPLETE";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
        return "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
        return "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER";
    case GL_FRAMEBUFFER_UNSUPPORTED:
        return "GL_FRAMEBUFFER_UNSUPPORTED";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
        return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
    case GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS:
        return "GL_FRAMEBUFFER_INCOMPLETE_LAYER_TARGETS";
    default:
        return "Unknown error code";
    }
}

bool FboOpenGl::prepareTexture(Texture*& texture, bool depth, const char* failure, bool& resized) {
    int textureWidth = static_cast<int>(width);
    int textureHeight = static_cast<int>(height);
    bool fresh = texture == nullptr;
    if (fresh) {
        texture = Texture::newInstance();
        if (texture == nullptr) {
            return false;
        }
    }
    TextureDataType dataType = Settings::demo.graphics.defaultTextureDataType;
    if (!depth && options.format == FboColorFormat::RGBA16F) {
        dataType = TextureDataType::HALF_FLOAT;
    } else if (!depth && options.format == FboColorFormat::RGBA32F) {
        dataType = TextureDataType::FLOAT;
    }
    bool same = !fresh && texture->getWidth() == textureWidth && texture->getHeight() == textureHeight &&
                texture->getFilter() == options.filter && texture->getWrap() == options.wrap && texture->getDataType() == dataType;
    if (same) {
        return true;
    }
    texture->setFilter(options.filter);
    texture->setWrap(options.wrap);
    texture->setDataType(dataType);
    if (depth) {
        texture->setFormat(TextureFormat::DEPTH_COMPONENT);
    }
    // A canvas of another size (or other options) re-specifies the same texture object: quads
    // showing it follow.
    if (!texture->create(textureWidth, textureHeight, nullptr)) {
        LOG_ERROR(failure, getName().c_str());
        if (fresh) {
            delete texture;
            texture = nullptr;
        }
        return false;
    }
    resized = true;
    return true;
}

bool FboOpenGl::generate() {
    const WindowSettings& window = Settings::window;
    width = window.canvasWidth;
    height = window.canvasHeight;
    if (!optionsGiven) {
        options = FboOptions::defaults();
    }

    bool resized = false;
    if (!prepareTexture(colorTexture, false, "Could not create FBO color texture. name:'%s'", resized)) {
        return false;
    }
    if (options.feedback && !prepareTexture(backTexture, false, "Could not create FBO feedback texture. name:'%s'", resized)) {
        return false;
    }
    if (!prepareTexture(depthTexture, true, "Could not create FBO depth texture. name:'%s'", resized)) {
        return false;
    }
    // The previous frame of another size means nothing at the new one.
    if (options.feedback && resized) {
        restartFeedback();
    }

    // Generating again keeps the frame buffer's name: nothing is left behind. Depth is the depth
    // texture (which shadows and shaders sample), so no render buffer is needed beside it.
    if (id == 0) {
        glGenFramebuffers(1, &id);
        if (id == 0) {
            Graphics::getInstance().handleErrors();
            LOG_ERROR("Could not create FBO framebuffer. name:'%s'", getName().c_str());
            return false;
        }
    }
    bind();

    auto textureId = [](Texture* texture) -> GLuint {
        auto* openGl = dynamic_cast<TextureOpenGl*>(texture);
        return openGl != nullptr ? openGl->getId() : 0;
    };
    attachColor();
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, textureId(depthTexture), 0);

    GLenum status = checkFramebufferStatus();
    // Not a pass: nothing was drawn, so a feedback frame buffer keeps its pictures in place.
    bindStack.pop_back();
    bindTarget(bindStack.empty() ? nullptr : bindStack.back());
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        return false;
    }
    LOG_INFO("Created FBO. name:'%s' id:%u dimensions:%ux%u, colorTexture:0x%p, depthTexture:0x%p%s", getName().c_str(), id, width,
             height, static_cast<void*>(colorTexture), static_cast<void*>(depthTexture), options.feedback ? ", feedback" : "");
    return true;
}

bool FboOpenGl::setOptions(const FboOptions& wanted) {
    optionsGiven = true;
    if (wanted == options && colorTexture != nullptr) {
        return true;
    }
    options = wanted;
    if (!options.feedback) {
        delete backTexture;
        backTexture = nullptr;
    }
    // Generated already: the same texture objects take the new options now.
    return colorTexture == nullptr || generate();
}

void FboOpenGl::restartFeedback() {
    for (Texture* texture : {colorTexture, backTexture}) {
        if (auto* openGl = dynamic_cast<TextureOpenGl*>(texture)) {
            openGl->clearToTransparent();
        }
    }
}

void FboOpenGl::stepFeedbackBack() {
    auto* front = dynamic_cast<TextureOpenGl*>(colorTexture);
    auto* back = dynamic_cast<TextureOpenGl*>(backTexture);
    if (options.feedback && front != nullptr && back != nullptr) {
        front->swapStorage(*back);
        front->markDrawnInto();
    }
}

void FboOpenGl::attachColor() {
    Texture* drawn = options.feedback && backTexture != nullptr ? backTexture : colorTexture;
    auto* openGl = dynamic_cast<TextureOpenGl*>(drawn);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, openGl != nullptr ? openGl->getId() : 0, 0);
}

GLenum FboOpenGl::checkFramebufferStatus() {
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        LOG_ERROR("FBO framebuffer status not OK. name:'%s', error:%s (0x%X)", getName().c_str(), getStatusName(status), status);
    }
    return status;
}

void FboOpenGl::bindTarget(const FboOpenGl* fbo) {
    if (auto* held = dynamic_cast<const FboOpenGl*>(getHeld())) {
        fbo = held;
    }
    // Draw and read target in one call: binds are frequent (every pass, every scene), and each
    // call into the driver costs as much as the bookkeeping around it.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo != nullptr ? fbo->id : 0);
}

void FboOpenGl::bind() {
    bindStack.push_back(this);
    bindTarget(this);
    // A feedback frame buffer's back picture changes name at every swap. Held by a shadow
    // capture, the frame buffer bound is another one, whose attachments stay as they are.
    if (options.feedback && (getHeld() == nullptr || getHeld() == this)) {
        attachColor();
    }
}

void FboOpenGl::unbind() {
    if (bindStack.empty()) {
        LOG_WARNING("FBO unbound with an empty bind stack. name:'%s'", getName().c_str());
        return;
    }
    // What was rendered is mip-mapped when a draw that could read the mipmaps binds it
    // (Texture::prepareSampling), once, not after every pass.
    bindStack.pop_back();
    // The pass that drew into the back picture is over: it becomes the picture shown, and the
    // one shown until now is drawn over next time. Only at the outermost unbind of this frame
    // buffer, so a nested bind of it does not swap mid-pass.
    // Looked into only for a feedback frame buffer: every other bind stays as cheap as the
    // driver's own.
    if (options.feedback) {
        bool stillBound = std::find(bindStack.begin(), bindStack.end(), this) != bindStack.end();
        auto* front = dynamic_cast<TextureOpenGl*>(colorTexture);
        auto* back = dynamic_cast<TextureOpenGl*>(backTexture);
        bool drawnInto = getHeld() == nullptr || getHeld() == this;
        if (!stillBound && drawnInto && front != nullptr && back != nullptr) {
            front->swapStorage(*back);
        }
    }
    if (colorTexture != nullptr) {
        colorTexture->markDrawnInto();
    }
    if (depthTexture != nullptr) {
        depthTexture->markDrawnInto();
    }
    bindTarget(bindStack.empty() ? nullptr : bindStack.back());
}

void FboOpenGl::start() {
    bind();
    Graphics& graphics = Graphics::getInstance();
    graphics.setViewport(0, 0, width, height);
    graphics.clear();
}

void FboOpenGl::end() {
    unbind();
    Graphics& graphics = Graphics::getInstance();
    graphics.setViewport();
    graphics.clear();
}

void FboOpenGl::textureBind() {
    if (depthTexture != nullptr) {
        depthTexture->bind(DEPTH_UNIT);
    }
    if (colorTexture != nullptr) {
        colorTexture->bind(COLOR_UNIT);
    }
}

void FboOpenGl::textureUnbind() {
    if (depthTexture != nullptr) {
        depthTexture->unbind(DEPTH_UNIT);
    }
    if (colorTexture != nullptr) {
        colorTexture->unbind(COLOR_UNIT);
    }
}

bool FboOpenGl::free() {
    if (id == 0 && colorTexture == nullptr && depthTexture == nullptr && backTexture == nullptr) {
        return true;
    }
    if (getHeld() == this) {
        hold(nullptr);
    }
    bool current = !bindStack.empty() && bindStack.back() == this;
    bindStack.erase(std::remove(bindStack.begin(), bindStack.end(), this), bindStack.end());
    if (current) {
        bindTarget(bindStack.empty() ? nullptr : bindStack.back());
    }

    freeTextures();
    GLuint freedId = id;
    if (id != 0) {
        glDeleteFramebuffers(1, &id);
    }
    id = 0;
    LOG_DEBUG("Freed FBO. name:'%s'", getName().c_str());
    if (Graphics::getInstance().handleErrors()) {
        LOG_ERROR("Could not cleanly free FBO. name:'%s' id:%u, dimensions:%ux%u, colorTexture:0x%p, depthTexture:0x%p",
                  getName().c_str(), freedId, width, height, static_cast<void*>(colorTexture),
                  static_cast<void*>(depthTexture));
        return false;
    }
    return true;
}

void FboOpenGl::freeTextures() {
    delete colorTexture;
    colorTexture = nullptr;
    delete backTexture;
    backTexture = nullptr;
    delete depthTexture;
    depthTexture = nullptr;
}
