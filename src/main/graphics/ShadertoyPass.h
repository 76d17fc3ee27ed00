#pragma once
// One pass of a Shadertoy effect: the pass's program drawn over the whole of its target, with
// up to four pictures on iChannel0 to iChannel3, each read through the filter and wrap its
// channel asks for (OpenGL sampler objects, so the pictures' own settings stay as they are).
// Blending, depth test and face culling are off while it draws: a pass writes what its shader
// returns, alpha included, as Shadertoy does. Owns a full-screen quad and the samplers, freed
// with freeResources() while OpenGL is still there. Main thread only.

#include "base/TextureTypes.h"

#include <array>

class Fbo;
class ShaderProgram;
class Texture;
struct ShadertoyClock;

struct ShadertoyChannel {
    // Null leaves the channel reading the default texture.
    Texture* texture = nullptr;
    // MIPMAP on a picture without mipmaps reads it LINEAR.
    TextureFilter filter = TextureFilter::LINEAR;
    TextureWrap wrap = TextureWrap::CLAMP_TO_EDGE;
};

class ShadertoyPass {
public:
    static constexpr unsigned CHANNELS = 4;

    // Draws `program` into `target` (its back picture for a feedback frame buffer, which then
    // swaps), or, with a null target, into the target bound now at the viewport set now. The
    // clock stands for the player's while the program's uniforms are filled. False when nothing
    // was drawn: a program that did not link, or a shadow capture holding the frame buffers.
    static bool draw(ShaderProgram& program, Fbo* target, const std::array<ShadertoyChannel, CHANNELS>& channels,
                     const ShadertoyClock& clock);
    static void freeResources();
};
