#pragma once
// The editor's arithmetic, kept apart from Dear ImGui so it can be checked on its own: how a
// texture fits a window, and the names the uniform
// list gives OpenGL's types.

struct EditorSize {
    float width = 0.0f;
    float height = 0.0f;
};

class EditorLayout {
public:
    // The texture's picture in a window: as wide as the window, unless that makes it taller
    // than the window; then as high as the window less 30 pixels for the title bar. Keeps the
    // texture's aspect ratio; a texture without a size (or a window too small) gives 0 x 0.
    static EditorSize fitTexture(float textureWidth, float textureHeight, float windowWidth, float windowHeight);
    // "int", "float", "vec3", "mat4", "sampler2D", ... for an OpenGL uniform type; null for a
    // type the uniform list does not show.
    static const char* uniformTypeName(unsigned glType);
    // How many numbers the list shows for a type it knows (mat3 and mat4 show none).
    static int uniformComponents(unsigned glType);
};
