/*
 * Wraps one OpenGL texture per object and decides which texture a unit shows. create() makes the
 * name, binds it on unit 0, sets wrap and filter, uploads the pixels and unbinds; update()
 * replaces the pixels in the same bind and unbind frame. bind() acts at once and pushes onto a
 * stack shared by the objects, while unbind() pops and merely queues the fallback, which
 * applyPendingBindings() carries out later. For mipmapped textures two flags decide, at the next
 * bind, whether the smaller levels are rebuilt or sampling is limited to level 0.
 */
#include "graphics/TextureOpenGl.h"

#include "Logger.h"
#include "Settings.h"
#include "graphics/Graphics.h"

#include <algorithm>

std::vector<TextureOpenGl::Binding> TextureOpenGl::bindStack;
// Holds names rather than objects, with at most one entry per unit and target, since unbind()
// drops the older one before adding its own.
std::vector<TextureOpenGl::PendingBinding> TextureOpenGl::pendingBindings;
TextureOpenGl* TextureOpenGl::defaultOpenGl = nullptr;

namespace {

// Rows of RGB or single-channel pixels are not 4-byte multiples for every width: uploads read
// tightly packed rows, whatever the caller left as the unpack alignment.
class TightUnpackAlignment {
public:
    // With an alignment of 4, a 5 pixel wide RGB row of 15 bytes would be read as 16, shifting
    // each following row by a byte. The old value comes back when the object leaves its scope,
    // which is why uploads sit in a block of their own.
    TightUnpackAlignment() {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &previous);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~TightUnpackAlignment() { glPixelStorei(GL_UNPACK_ALIGNMENT, previous); }

private:
    GLint previous = 4;
};

// Gives null for null and for a Texture of another class; setDefault() treats both as having no
// default.
TextureOpenGl* asOpenGl(Texture* texture) {
    return dynamic_cast<TextureOpenGl*>(texture);
}

}  // namespace

// Only copies settings and makes no OpenGL call: id stays 0 until generate() or create(). Later
// changes to the settings do not reach existing objects.
TextureOpenGl::TextureOpenGl() {
    const GraphicsSettings& graphics = Settings::demo.graphics;
    dataType = graphics.defaultTextureDataType;
    targetType = graphics.defaultTextureTargetType;
    type = graphics.defaultTextureType;
    format = graphics.defaultTextureFormat;
    wrap = graphics.defaultTextureWrap;
    filter = graphics.defaultTextureFilter;
}

TextureOpenGl::~TextureOpenGl() {
    free();
    // A destroyed texture must never be bound again by a later unbind.
    bindStack.erase(std::remove_if(bindStack.begin(), bindStack.end(), [this](const Binding& binding) { return binding.texture == this; }),
                    bindStack.end());
    // Both pointers go together, because unbind() reads defaultOpenGl and not defaultTexture.
    // Units then fall back to name 0.
    if (defaultTexture == this) {
        defaultTexture = nullptr;
        defaultOpenGl = nullptr;
    }
}

bool TextureOpenGl::generate() {
    // A second generate would otherwise lose the first name for good.
    free();
    // free() has left id at 0, so a 0 here means that OpenGL handed out no name.
    glGenTextures(1, &id);
    if (id == 0) {
        LOG_ERROR("Could not generate texture ID! texture:0x%p", static_cast<void*>(this));
        return false;
    }
    return true;
}

// Succeeds on a texture without a name, so the destructor and generate() can call it
// unconditionally.
bool TextureOpenGl::free() {
    if (id == 0) {
        return true;
    }
    glDeleteTextures(1, &id);
    // Deleting a bound texture leaves its units with nothing bound; a restore still waiting
    // must not bind the freed name again.
    for (PendingBinding& pending : pendingBindings) {
        if (pending.id == id) {
            pending.id = 0;
        }
    }
    bool failed = Graphics::getInstance().handleErrors();
    if (failed) {
        LOG_ERROR("Could not free texture. texture:0x%p, id:%u", static_cast<void*>(this), id);
    } else {
        LOG_TRACE("Freed texture. texture:0x%p", static_cast<void*>(this));
    }
    // Cleared even after an error, so the same name is not deleted twice; OpenGL may hand it out
    // again for another texture.
    id = 0;
    return !failed;
}

void TextureOpenGl::bind(unsigned unit) {
    bindStack.push_back({this, unit});
    // A restore still queued for this unit and target would otherwise run at the next draw and
    // replace the texture bound here.
    dropPendingBinding(unit, getTargetTypeOpenGl());
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(getTargetTypeOpenGl(), id);
    // Must happen while this unit is active and the texture bound, since mipmap generation and
    // texture parameters act on the active unit's binding.
    if (samplingDependsOnDraw()) {
        applySampling(nextBindMinified);
    }
    // What prepareSampling() said holds for one bind; the next one counts as minified again unless
    // told otherwise.
    nextBindMinified = true;
    glActiveTexture(GL_TEXTURE0);
}

void TextureOpenGl::markDrawnInto() {
    // Other filters read level 0 alone, so there is nothing to go stale.
    if (filter == TextureFilter::MIPMAP) {
        mipmapsOutOfDate = true;
    }
}

bool TextureOpenGl::samplingDependsOnDraw() const {
    return filter == TextureFilter::MIPMAP && (mipmapsOutOfDate || levelZeroOnly);
}

// Example: after markDrawnInto(), a bind with minified false sets the limit to level 0 and leaves
// the levels marked stale. More such binds change nothing. The first bind with minified true lifts
// the limit, rebuilds the levels and clears both flags, after which samplingDependsOnDraw() is
// false and later binds skip this method.
void TextureOpenGl::applySampling(bool minified) {
    GLenum target = getTargetTypeOpenGl();
    if (minified) {
        // 1000 is OpenGL's initial value for this parameter, so the limit is gone. It has to be
        // lifted before glGenerateMipmap, which makes no levels beyond it.
        if (levelZeroOnly) {
            // The levels above 0 may never have been made, or not from the last drawing.
            glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 1000);
            levelZeroOnly = false;
            mipmapsOutOfDate = true;
        }
        if (mipmapsOutOfDate) {
            glGenerateMipmap(target);
            mipmapsOutOfDate = false;
        }
    } else if (mipmapsOutOfDate && !levelZeroOnly) {
        // The out-of-date levels must not be read; with level 0 as the last one the texture
        // stays complete.
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
        levelZeroOnly = true;
    }
}

void TextureOpenGl::updateMipmaps() {
    if (!samplingDependsOnDraw() || id == 0) {
        return;
    }
    // The bind does the work through applySampling(), as an unannounced bind counts as minified;
    // the unbind then queues what unit 0 showed before.
    bind(0);
    unbind(0);
}

// Entries are matched by unit alone, so binds and unbinds must nest per unit. Example: with A on
// unit 0, B on unit 1 and C on unit 0 pushed in that order, unbind(0) removes C and queues A for
// unit 0, while B's entry stays. With no entry for the unit it warns and still queues the default.
void TextureOpenGl::unbind(unsigned unit) {
    auto sameUnit = [unit](const Binding& binding) { return binding.unit == unit; };
    auto last = std::find_if(bindStack.rbegin(), bindStack.rend(), sameUnit);
    if (last == bindStack.rend()) {
        LOG_WARNING("Texture unbound, but nothing is bound on its unit. texture:0x%p, unit:%u", static_cast<void*>(this), unit);
    } else {
        // A reverse iterator's base() points one element past it, so stepping on once first gives
        // the forward iterator to the found entry itself.
        bindStack.erase(std::next(last).base());
    }
    auto previous = std::find_if(bindStack.rbegin(), bindStack.rend(), sameUnit);
    TextureOpenGl* restored = previous != bindStack.rend() ? previous->texture : defaultOpenGl;
    GLenum target = getTargetTypeOpenGl();
    // Name 0 stays when there is nothing to restore or the targets differ, which leaves the unit's
    // target with no texture.
    GLuint restoredId = 0;
    // A name made for another target cannot be bound to this one.
    if (restored != nullptr && restored->getTargetTypeOpenGl() == target) {
        restoredId = restored->id;
    }
    dropPendingBinding(unit, target);
    pendingBindings.push_back({unit, target, restoredId});
}

void TextureOpenGl::applyPendingBindings() {
    // Runs before every draw, so the usual case without queued restores costs no OpenGL call.
    if (pendingBindings.empty()) {
        return;
    }
    for (const PendingBinding& pending : pendingBindings) {
        glActiveTexture(GL_TEXTURE0 + pending.unit);
        glBindTexture(pending.target, pending.id);
    }
    pendingBindings.clear();
    glActiveTexture(GL_TEXTURE0);
}

void TextureOpenGl::dropPendingBinding(unsigned unit, GLenum target) {
    pendingBindings.erase(std::remove_if(pendingBindings.begin(), pendingBindings.end(),
                                         [unit, target](const PendingBinding& pending) {
                                             return pending.unit == unit && pending.target == target;
                                         }),
                          pendingBindings.end());
}

void TextureOpenGl::setDefault() {
    // Taken over even when the stack is in use: the warning below skips only the immediate
    // binding, and later unbinds already fall back to the new default.
    defaultOpenGl = asOpenGl(defaultTexture);
    if (!bindStack.empty()) {
        LOG_WARNING("Texture set as default, but texture bind stack is not empty");
        return;
    }
    TextureOpenGl* texture = defaultOpenGl;
    // Without a default, name 0 is bound to the 2D target, which clears that binding on each unit.
    GLenum target = texture != nullptr ? texture->getTargetTypeOpenGl() : GL_TEXTURE_2D;
    GLuint name = texture != nullptr ? texture->id : 0;
    for (unsigned unit = 0; unit < Settings::demo.graphics.maxTextureUnits; unit++) {
        dropPendingBinding(unit, target);
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(target, name);
    }
    glActiveTexture(GL_TEXTURE0);
}

// Needs the texture bound on the active unit, as create() arranges. Calling a setter alone changes
// only the field; the OpenGL texture follows when this runs. An unknown value leaves its
// parameters as they were.
void TextureOpenGl::applyWrapProperties() {
    GLint value = 0;
    switch (wrap) {
    case TextureWrap::REPEAT:
        value = GL_REPEAT;
        break;
    case TextureWrap::MIRRORED_REPEAT:
        value = GL_MIRRORED_REPEAT;
        break;
    case TextureWrap::CLAMP_TO_EDGE:
        value = GL_CLAMP_TO_EDGE;
        break;
    case TextureWrap::CLAMP_TO_BORDER:
        value = GL_CLAMP_TO_BORDER;
        break;
    default:
        LOG_ERROR("Unknown wrap property. wrap:%d, texture:0x%p", static_cast<int>(wrap), static_cast<void*>(this));
        return;
    }
    GLenum target = getTargetTypeOpenGl();
    glTexParameteri(target, GL_TEXTURE_WRAP_S, value);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, value);
}

void TextureOpenGl::applyFilterProperties() {
    GLint magnification = 0;
    GLint minification = 0;
    switch (filter) {
    case TextureFilter::NEAREST:
        magnification = GL_NEAREST;
        minification = GL_NEAREST;
        break;
    case TextureFilter::LINEAR:
        magnification = GL_LINEAR;
        minification = GL_LINEAR;
        break;
    // Magnification has no mipmap modes in OpenGL, so only minification blends between levels.
    case TextureFilter::MIPMAP:
        magnification = GL_LINEAR;
        minification = GL_LINEAR_MIPMAP_LINEAR;
        break;
    default:
        LOG_ERROR("Unknown filter property. filter:%d, texture:0x%p", static_cast<int>(filter), static_cast<void*>(this));
        return;
    }
    GLenum target = getTargetTypeOpenGl();
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magnification);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minification);
}

// Builds the smaller levels from level 0 of the bound texture, so it has to follow the upload.
void TextureOpenGl::processFilterProperties() {
    if (filter == TextureFilter::MIPMAP) {
        glGenerateMipmap(getTargetTypeOpenGl());
        mipmapsOutOfDate = false;
    }
}

bool TextureOpenGl::create(int width_, int height_, const void* data) {
    width = width_;
    height = height_;
    // Called again, the same name is re-specified: holders of this texture keep showing it.
    if (id == 0 && !generate()) {
        return false;
    }

    // For a texture created before, this bind may also lift a level 0 limit left from drawing,
    // before the new pixels arrive.
    bind(0);
    applyWrapProperties();
    applyFilterProperties();
    // Nothing to filter yet (a frame buffer's texture): level 0 is the last level, which keeps
    // the texture complete, until a draw first could read smaller levels; they are made from
    // level 0 then. Generating them from an empty picture cost a full-size draw per texture at
    // start-up, and a frame buffer only ever drawn at its own size (most are, and their depth
    // textures) never holds the memory of its levels.
    bool levelsWhenNeeded = data == nullptr && filter == TextureFilter::MIPMAP && getTargetTypeOpenGl() == GL_TEXTURE_2D;
    // Both flags are set so that the first minified bind lifts the limit and builds the levels,
    // while other binds find the limit already in place.
    if (levelsWhenNeeded) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        levelZeroOnly = true;
        mipmapsOutOfDate = true;
    }
    {
        TightUnpackAlignment alignment;
        glTexImage2D(getTargetTypeOpenGl(), 0, getInternalFormatOpenGl(), width, height, 0, getFormatOpenGl(), getDataTypeOpenGl(),
                     data);
    }
    if (!levelsWhenNeeded) {
        processFilterProperties();
    }

    Graphics& graphics = Graphics::getInstance();
    if (graphics.handleErrors()) {
        LOG_ERROR("Could not create texture. texture:0x%p", static_cast<void*>(this));
        // Left bound, the entry would make every later unbind restore the wrong texture.
        unbind(0);
        return false;
    }
    LOG_DEBUG("Created texture. id:%u dimensions:%dx%d, type:%s, format:%s, wrap:%s, filter:%s, texture:0x%p", id, width, height,
              getTypeName(), getFormatName(), getWrapName(), getFilterName(), static_cast<void*>(this));

    unbind(0);
    if (graphics.handleErrors()) {
        LOG_WARNING("Errorssss!. texture:0x%p", static_cast<void*>(this));
    }
    return true;
}

// Needs an earlier create(), whose size and storage it keeps; data must hold width x height pixels
// in the format and component type that create() used.
bool TextureOpenGl::update(const void* data) {
    if (id == 0) {
        LOG_ERROR("Texture not generated, cannot update. id:%u dimensions:%dx%d, format:%s, wrap:%s, filter:%s, targetType:%s, "
                  "texture:0x%p, data:0x%p",
                  id, width, height, getFormatName(), getWrapName(), getFilterName(), getTargetTypeName(),
                  static_cast<void*>(this), data);
        return false;
    }
    // Without a pixel buffer bound, OpenGL would read the pixels from address 0.
    if (data == nullptr) {
        LOG_ERROR("Texture update without data. id:%u, texture:0x%p", id, static_cast<void*>(this));
        return false;
    }
    bind(0);
    {
        TightUnpackAlignment alignment;
        glTexSubImage2D(getTargetTypeOpenGl(), 0, 0, 0, width, height, getFormatOpenGl(), getDataTypeOpenGl(), data);
    }
    // The smaller levels still show the old picture until they are rebuilt here.
    processFilterProperties();
    unbind(0);
    return true;
}

GLenum TextureOpenGl::getFormatOpenGl() {
    switch (format) {
    case TextureFormat::RGBA:
        return GL_RGBA;
    case TextureFormat::RGB:
        return GL_RGB;
    case TextureFormat::DEPTH_COMPONENT:
        return GL_DEPTH_COMPONENT;
    case TextureFormat::RED:
        return GL_RED;
    default:
        LOG_ERROR("Unknown format property. format:%d, texture:0x%p", static_cast<int>(format), static_cast<void*>(this));
        return GL_RGBA;
    }
}

// Chooses how OpenGL stores the pixels, while getFormatOpenGl() and getDataTypeOpenGl() describe
// the caller's memory. Example: RGB with HALF_FLOAT is stored as GL_RGB16F but uploaded as GL_RGB
// with GL_FLOAT, so the caller supplies 12 bytes per pixel.
GLint TextureOpenGl::getInternalFormatOpenGl() {
    GLenum pixelFormat = getFormatOpenGl();
    if (dataType == TextureDataType::HALF_FLOAT) {
        switch (pixelFormat) {
        case GL_RGB:
            return GL_RGB16F;
        case GL_RED:
            return GL_R16F;
        // OpenGL has no 16-bit float depth format, so half-float depth shares the 32-bit one with
        // FLOAT.
        case GL_DEPTH_COMPONENT:
            return GL_DEPTH_COMPONENT32F;
        default:
            return GL_RGBA16F;
        }
    }
    if (dataType != TextureDataType::FLOAT) {
        return static_cast<GLint>(pixelFormat);
    }
    switch (pixelFormat) {
    case GL_RGB:
        return GL_RGB32F;
    case GL_DEPTH_COMPONENT:
        return GL_DEPTH_COMPONENT32F;
    case GL_RED:
        return GL_R32F;
    default:
        return GL_RGBA32F;
    }
}

// Binding, parameters, uploads and queued restores all take their target from here, so targetType
// must not change between a bind and its unbind: the restore would go to the other target.
GLenum TextureOpenGl::getTargetTypeOpenGl() {
    switch (targetType) {
    case TextureTargetType::TEXTURE_2D:
        return GL_TEXTURE_2D;
    case TextureTargetType::TEXTURE_1D_ARRAY:
        return GL_TEXTURE_1D_ARRAY;
    default:
        LOG_ERROR("Unknown texture target type. targetType:%d, texture:0x%p", static_cast<int>(targetType),
                  static_cast<void*>(this));
        return GL_TEXTURE_2D;
    }
}

GLenum TextureOpenGl::getDataTypeOpenGl() {
    switch (dataType) {
    case TextureDataType::UNSIGNED_BYTE:
        return GL_UNSIGNED_BYTE;
    case TextureDataType::FLOAT:
        return GL_FLOAT;
    // Uploads of half-float textures hand over 32-bit floats; OpenGL converts them.
    case TextureDataType::HALF_FLOAT:
        return GL_FLOAT;
    default:
        LOG_ERROR("Unknown texture data type. dataType:%d, texture:0x%p", static_cast<int>(dataType), static_cast<void*>(this));
        return GL_UNSIGNED_BYTE;
    }
}

const char* TextureOpenGl::getTypeName() const {
    switch (type) {
    case TextureType::DIFFUSE:
        return "DIFFUSE";
    case TextureType::AMBIENT:
        return "AMBIENT";
    case TextureType::SPECULAR:
        return "SPECULAR";
    case TextureType::NORMAL:
        return "NORMAL";
    default:
        return "Unknown type";
    }
}

const char* TextureOpenGl::getFormatName() const {
    switch (format) {
    case TextureFormat::RGBA:
        return "RGBA";
    case TextureFormat::RGB:
        return "RGB";
    case TextureFormat::DEPTH_COMPONENT:
        return "DEPTH_COMPONENT";
    case TextureFormat::RED:
        return "RED";
    default:
        return "Unknown format";
    }
}

// Compares plain numbers, so it depends on the wrap values being numbered 0 to 3 in this order;
// renumbering them would mislabel the log messages.
const char* TextureOpenGl::wrapName(int value) {
    return value == 0 ? "REPEAT" : value == 1 ? "MIRRORED_REPEAT" : value == 2 ? "CLAMP_TO_EDGE" : value == 3 ? "CLAMP_TO_BORDER" : "Unknown wrap";
}

const char* TextureOpenGl::getWrapName() const {
    return wrapName(static_cast<int>(wrap));
}

const char* TextureOpenGl::getFilterName() const {
    switch (filter) {
    case TextureFilter::NEAREST:
        return "NEAREST";
    case TextureFilter::LINEAR:
        return "LINEAR";
    case TextureFilter::MIPMAP:
        return "MIPMAP";
    default:
        // The filter shares the wrap's fallback name.
        return "Unknown wrap";
    }
}

const char* TextureOpenGl::getTargetTypeName() const {
    switch (targetType) {
    case TextureTargetType::TEXTURE_2D:
        return "TEXTURE_2D";
    case TextureTargetType::TEXTURE_1D_ARRAY:
        return "TEXTURE_1D_ARRAY";
    default:
        return "Unknown target type";
    }
}

// The two mipmap flags travel with the name because they describe the state of that OpenGL
// texture. Format, filter, wrap and target stay behind, so both objects must agree on them.
// Bindings already made or queued carry names, and keep showing the old picture until the next
// bind().
void TextureOpenGl::swapStorage(TextureOpenGl& other) {
    std::swap(id, other.id);
    std::swap(width, other.width);
    std::swap(height, other.height);
    std::swap(mipmapsOutOfDate, other.mipmapsOutOfDate);
    std::swap(levelZeroOnly, other.levelZeroOnly);
}

void TextureOpenGl::clearToTransparent() {
    if (id == 0) {
        return;
    }
    // A frame buffer of its own for the clear: the texture may be attached to none, and the
    // caller's binding stays untouched.
    GLint drawn = 0;
    GLint read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    // Attaching works by name and needs no texture binding, so the bind stack and the queued
    // restores are not involved.
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id, 0);
    const GLfloat transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Takes its colour as an argument, so the caller's glClearColor value is neither used nor
    // changed.
    glClearBufferfv(GL_COLOR, 0, transparent);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawn));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    glDeleteFramebuffers(1, &framebuffer);
    // Only level 0 was cleared; a mipmapped texture would otherwise still show the old picture
    // when drawn small.
    markDrawnInto();
}
