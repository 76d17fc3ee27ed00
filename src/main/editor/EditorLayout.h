#pragma once
// The editor's arithmetic, kept apart from Dear ImGui so it can be checked on its own: how the
// panels tile the window, how a texture fits a window, and the names the uniform list gives
// OpenGL's types.

struct EditorSize {
    float width = 0.0f;
    float height = 0.0f;
};

// A band of the window across its whole width: its top and its height, in pixels.
struct EditorBand {
    float top = 0.0f;
    float height = 0.0f;
};

// The tiled panels, top to bottom; a hidden panel's band is empty.
struct EditorTiles {
    EditorBand picture;
    EditorBand timeline;
    EditorBand tracks;
};

class EditorLayout {
public:
    // The timeline's share of what the picture leaves when the track panel shows too, and the
    // least it takes then (its toolbar, ruler and some envelope) while there is room.
    static constexpr float TIMELINE_SHARE = 0.5f;
    static constexpr float TIMELINE_MIN_HEIGHT = 110.0f;

    // The shown panels stacked under the menu bar down to the window's bottom: the picture takes
    // `pictureShare` of the height when anything shows below it, the timeline and the tracks
    // share the rest, and a panel alone takes it all.
    static EditorTiles tile(float windowHeight, float menuBarHeight, bool picture, bool timeline, bool tracks,
                            float pictureShare);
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
