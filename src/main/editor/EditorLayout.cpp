/*
 * Stacks the editor's panels into bands, scales a texture into a window and names OpenGL uniform
 * types. No function keeps state, so calls may come in any order. uniformComponents falls back on
 * uniformTypeName: a type named there counts as one number unless it has a case of its own.
 */
#include "editor/EditorLayout.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

EditorTiles EditorLayout::tile(float windowHeight, float menuBarHeight, bool picture, bool timeline, bool tracks,
                               float pictureShare) {
    EditorTiles tiles;
    const float top = std::max(0.0f, menuBarHeight);
    const float available = std::max(0.0f, windowHeight - top);
    const bool below = timeline || tracks;
    if (picture) {
        tiles.picture = {top, below ? available * std::clamp(pictureShare, 0.0f, 1.0f) : available};
    }
    // A hidden picture keeps its default height of 0, so rest is then the whole available height.
    const float rest = available - tiles.picture.height;
    const float restTop = top + tiles.picture.height;
    // With 240 pixels left and the tracks shown, half (120) beats the minimum of 110. With 150
    // left the timeline takes 110 and the tracks 40; with 80 left it takes all 80 and the tracks
    // get none.
    if (timeline) {
        tiles.timeline = {restTop, tracks ? std::max(rest * TIMELINE_SHARE, std::min(rest, TIMELINE_MIN_HEIGHT)) : rest};
    }
    if (tracks) {
        tiles.tracks = {restTop + tiles.timeline.height, rest - tiles.timeline.height};
    }
    return tiles;
}

EditorSize EditorLayout::fitTexture(float textureWidth, float textureHeight, float windowWidth, float windowHeight) {
    EditorSize size;
    // Written as negated comparisons so that NaN is refused along with zero and negative sizes.
    if (!(textureWidth > 0.0f) || !(textureHeight > 0.0f) || !(windowWidth > 0.0f) || !(windowHeight > 0.0f)) {
        return size;
    }
    size.width = windowWidth;
    size.height = windowWidth / (textureWidth / textureHeight);
    if (size.height > windowHeight) {
        // A 200 x 100 texture in a 400 x 150 window would be 200 high, so it becomes 120 high and
        // 240 wide.
        size.height = windowHeight - 30.0f;
        if (size.height <= 0.0f) {
            return EditorSize();
        }
        size.width = size.height / (textureHeight / textureWidth);
    }
    return size;
}

const char* EditorLayout::uniformTypeName(unsigned glType) {
    switch (glType) {
    case GL_INT:
        return "int";
    case GL_FLOAT:
        return "float";
    case GL_DOUBLE:
        return "double";
    case GL_FLOAT_VEC2:
    case GL_DOUBLE_VEC2:
        return "vec2";
    case GL_FLOAT_VEC3:
    case GL_DOUBLE_VEC3:
        return "vec3";
    case GL_FLOAT_VEC4:
    case GL_DOUBLE_VEC4:
        return "vec4";
    case GL_FLOAT_MAT3:
    case GL_DOUBLE_MAT3:
        return "mat3";
    case GL_FLOAT_MAT4:
    case GL_DOUBLE_MAT4:
        return "mat4";
    case GL_SAMPLER_1D:
        return "sampler1D";
    case GL_SAMPLER_2D:
        return "sampler2D";
    case GL_SAMPLER_3D:
        return "sampler3D";
    default:
        return nullptr;
    }
}

int EditorLayout::uniformComponents(unsigned glType) {
    switch (glType) {
    case GL_FLOAT_VEC2:
    case GL_DOUBLE_VEC2:
        return 2;
    case GL_FLOAT_VEC3:
    case GL_DOUBLE_VEC3:
        return 3;
    case GL_FLOAT_VEC4:
    case GL_DOUBLE_VEC4:
        return 4;
    case GL_FLOAT_MAT3:
    case GL_DOUBLE_MAT3:
    case GL_FLOAT_MAT4:
    case GL_DOUBLE_MAT4:
        return 0;
    default:
        return uniformTypeName(glType) != nullptr ? 1 : 0;
    }
}
