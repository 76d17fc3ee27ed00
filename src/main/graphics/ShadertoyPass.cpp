/*
 * Draws one full-screen pass and puts back the OpenGL state it changes for it. The order is target
 * and viewport, capabilities, channel pictures with their samplers, then the program, whose
 * uniforms are filled from a clock that exists only during the bind. The quad and samplers are
 * made when first needed and shared by later passes through one file-level record. Freeing empties
 * that record, so a later draw makes them again.
 */
#include "graphics/ShadertoyPass.h"

#include "graphics/Fbo.h"
#include "graphics/ShaderProgram.h"
#include "graphics/ShadertoyClock.h"
#include "graphics/Texture.h"
#include "graphics/TextureOpenGl.h"

#include <epoxy/gl.h>


namespace {

struct Resources {
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    // By filter (nearest, linear, mipmap) and wrap (repeat, clamp).
    GLuint samplers[3][2] = {{0, 0}, {0, 0}, {0, 0}};
};

Resources resources;

// Made once; a nonzero vertex array handle marks the buffer as made too.
GLuint quad() {
    if (resources.vertexArray != 0) {
        return resources.vertexArray;
    }
    // Two triangles over clip space; texCoord 0 to 1 across, so the Shadertoy header's
    // fragCoord lands on pixel centres.
    const float vertices[] = {-1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f,
                              -1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f,  0.0f, 1.0f, 1.0f, -1.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    glGenVertexArrays(1, &resources.vertexArray);
    glGenBuffers(1, &resources.vertexBuffer);
    glBindVertexArray(resources.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, resources.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    // Five floats a vertex, 20 bytes: the position at byte 0 and the texture coordinate at byte
    // 12.
    const GLsizei stride = 5 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    // The vertex array remembers the buffer its attributes were set with, so unbinding it here
    // loses nothing.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return resources.vertexArray;
}

GLuint sampler(TextureFilter filter, TextureWrap wrap) {
    unsigned filterIndex = filter == TextureFilter::NEAREST ? 0 : filter == TextureFilter::LINEAR ? 1 : 2;
    unsigned wrapIndex = wrap == TextureWrap::REPEAT ? 0 : 1;
    // A reference into the table, so the handle generated below is kept for the next pass with the
    // same pair. Linear with clamp, for example, is entry [1][1].
    GLuint& made = resources.samplers[filterIndex][wrapIndex];
    if (made == 0) {
        glGenSamplers(1, &made);
        GLint minification = filterIndex == 0 ? GL_NEAREST : filterIndex == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR;
        glSamplerParameteri(made, GL_TEXTURE_MIN_FILTER, minification);
        // Magnification has no mipmap modes, so MIPMAP magnifies as linear.
        glSamplerParameteri(made, GL_TEXTURE_MAG_FILTER, filterIndex == 0 ? GL_NEAREST : GL_LINEAR);
        GLint repeat = wrapIndex == 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glSamplerParameteri(made, GL_TEXTURE_WRAP_S, repeat);
        glSamplerParameteri(made, GL_TEXTURE_WRAP_T, repeat);
    }
    return made;
}

// Switches a capability for the pass and back after it.
class Capability {
public:
    // The previous state is read before the new one is set, as the destructor returns to it.
    // Copying is forbidden because two copies would both restore.
    Capability(GLenum capability_, bool wanted) : capability(capability_), previous(glIsEnabled(capability_) == GL_TRUE) {
        set(wanted);
    }
    ~Capability() { set(previous); }
    Capability(const Capability&) = delete;
    Capability& operator=(const Capability&) = delete;

private:
    void set(bool enabled) const {
        if (enabled) {
            glEnable(capability);
        } else {
            glDisable(capability);
        }
    }
    GLenum capability;
    bool previous;
};

}  // namespace

bool ShadertoyPass::draw(ShaderProgram& program, Fbo* target, const std::array<ShadertoyChannel, CHANNELS>& channels,
                         const ShadertoyClock& clock) {
    // A shadow capture takes in geometry: a full-screen pass there would only cover the map.
    if (!program.isLinked() || Fbo::getHeld() != nullptr) {
        // No state has been changed yet, so there is nothing to put back.
        return false;
    }
    GLint viewport[4] = {0, 0, 0, 0};
    // Read before the target changes it: it is restored at the end, and gives the resolution when
    // there is no target.
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (target != nullptr) {
        target->bind();
        glViewport(0, 0, static_cast<GLsizei>(target->getWidth()), static_cast<GLsizei>(target->getHeight()));
    }
    Capability blend(GL_BLEND, false);
    Capability depth(GL_DEPTH_TEST, false);
    Capability cull(GL_CULL_FACE, false);

    // Bound before the program, whose iChannelResolution row reads the sizes bound then.
    for (unsigned unit = 0; unit < CHANNELS; unit++) {
        Texture* texture = channels[unit].texture;
        if (texture == nullptr) {
            continue;
        }
        TextureFilter filter = channels[unit].filter;
        // A mipmap filter on a texture without its mipmap levels makes it incomplete in OpenGL,
        // and it would not read as the picture.
        if (filter == TextureFilter::MIPMAP && texture->getFilter() != TextureFilter::MIPMAP) {
            filter = TextureFilter::LINEAR;
        }
        texture->prepareSampling(filter == TextureFilter::MIPMAP);
        texture->bind(unit);
        // A sampler object bound to a unit overrides the filter and wrap of the texture there.
        glBindSampler(unit, sampler(filter, channels[unit].wrap));
    }
    // A copy, because the size belongs to this pass and the caller's clock is const. Without a
    // target, a viewport 800 wide and 450 high gives 800 by 450.
    ShadertoyClock passClock = clock;
    passClock.width = static_cast<float>(target != nullptr ? target->getWidth() : static_cast<unsigned>(viewport[2]));
    passClock.height = static_cast<float>(target != nullptr ? target->getHeight() : static_cast<unsigned>(viewport[3]));
    ShadertoyClock::setCurrent(&passClock);
    program.bind();
    // Cleared right after the bind, as the pointer refers to a local that ends with this call.
    ShadertoyClock::setCurrent(nullptr);

    TextureOpenGl::applyPendingBindings();
    glBindVertexArray(quad());
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);

    program.unbind();
    for (unsigned unit = 0; unit < CHANNELS; unit++) {
        if (channels[unit].texture != nullptr) {
            // A sampler left on the unit would go on overriding whichever texture is bound there
            // next.
            glBindSampler(unit, 0);
            channels[unit].texture->unbind(unit);
        }
    }
    if (target != nullptr) {
        target->unbind();
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    return true;
}

void ShadertoyPass::freeResources() {
    if (resources.vertexArray != 0) {
        glDeleteVertexArrays(1, &resources.vertexArray);
        glDeleteBuffers(1, &resources.vertexBuffer);
    }
    for (auto& byWrap : resources.samplers) {
        for (GLuint& made : byWrap) {
            if (made != 0) {
                glDeleteSamplers(1, &made);
            }
        }
    }
    // Zeroed handles stop a second call from deleting again and let the next draw start afresh.
    resources = Resources();
}
