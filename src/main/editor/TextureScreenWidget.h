#pragma once
// An editor window showing a texture (the canvas, a frame buffer, an image) fitted to the
// window with its aspect ratio kept, optionally with a grid over it in texture pixels.

#include <imgui.h>

#include <string>

class Fbo;
class Image;
class Texture;

class TextureScreenWidget {
public:
    explicit TextureScreenWidget(Fbo& fbo);
    explicit TextureScreenWidget(Image& image);

    void setWindowPosition(float x, float y) { position = ImVec2(x, y); }
    void setWindowSize(float w, float h) { size = ImVec2(w, h); }
    void setGrid(bool grid_) { grid = grid_; }
    // A tiled window keeps the place and size it is given, every frame (the editor's own
    // panels); others get them the first time they show and then go where the user puts them.
    void setTiled(bool tiled_) { tiled = tiled_; }
    // `open` is the window's close box.
    void Draw(const std::string& title, bool* open);
    // Where the texture was drawn, in window pixels (empty when it was not), and whether the
    // pointer is over it and nothing in front of it.
    ImVec2 getPictureMin() const { return pictureMin; }
    ImVec2 getPictureMax() const { return pictureMax; }
    bool isPictureHovered() const { return pictureHovered; }

private:
    void placeAtHalfWindow();
    void drawContents();

    // Sampled by the overlay behind the texture bind stack's back: its mipmaps are brought up
    // to date before each picture.
    Texture* texture = nullptr;
    unsigned textureId = 0;
    int width = 0;
    int height = 0;
    bool opaque = false;
    bool grid = false;
    bool tiled = false;
    int gridSpacingX = 50;
    int gridSpacingY = 50;
    ImVec2 position;
    ImVec2 size;
    ImVec2 pictureMin;
    ImVec2 pictureMax;
    bool pictureHovered = false;
};
