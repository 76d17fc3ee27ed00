#pragma once
// A flat picture: a rectangle mesh with a texture, position, rotation, scale and colour,
// drawn on the 2D canvas (one unit a canvas pixel, origin bottom-left) or in the 3D world of
// the active camera. Behind images, video frames, frame buffers (the canvas on the window
// too) and the loading bar. The quad owns its mesh and material; the textures belong to the
// image, frame buffer or video they come from.

#include "base/Color.h"
#include "graphics/model/Mesh.h"

class Fbo;
class Image;
class Texture;

enum class Alignment { CENTER = 1, HORIZONTAL = 2, VERTICAL = 3 };

class TexturedQuad {
public:
    // A quad of that size with no texture.
    static TexturedQuad* newInstance(double width, double height);
    // A quad of the image's size showing its texture; null (with a warning) without one.
    static TexturedQuad* newInstance(Image* image);
    // A quad filling its canvas with a frame buffer's texture (the colour one when none is
    // given); null (with a warning) for a frame buffer without colour texture.
    static TexturedQuad* newInstance(Fbo* fbo, Texture* texture);

    TexturedQuad(double width, double height);
    ~TexturedQuad();
    TexturedQuad(const TexturedQuad&) = delete;
    TexturedQuad& operator=(const TexturedQuad&) = delete;

    // Builds the vertex data for the current size and perspective.
    bool init();
    void deinit();
    void draw();

    void setTexture(Texture* texture, unsigned unit);
    Texture* getTexture(unsigned unit) const;
    // Stored only: takes effect at the next init().
    void setDimensions(double width_, double height_) {
        width = width_;
        height = height_;
    }
    void setCanvasDimensions(double width, double height) {
        canvasWidth = width;
        canvasHeight = height;
    }
    void setPerspective2d(bool perspective2d);
    bool getPerspective2d() const { return perspective2d; }
    // Only in 2D; CENTER puts the quad in the middle of its canvas.
    void setAlignment(Alignment alignment);
    void setPosition(double x, double y, double z);
    void setAngle(double x, double y, double z);
    void setScale(double x, double y, double z);
    void setColor(double r, double g, double b, double a) { color = Color(r, g, b, a); }
    void setParent(void* parent_) { parent = parent_; }
    void* getParent() const { return parent; }
    double getWidth() const { return width; }
    double getHeight() const { return height; }
    double getCanvasWidth() const { return canvasWidth; }
    double getCanvasHeight() const { return canvasHeight; }
    const double* getPosition() const { return position; }
    Color getColor() const { return color; }
    Mesh& getMesh() { return mesh; }

private:
    // Whether the texture could be sampled below its size by this draw, `mvp` the quad's
    // transform: in 3D, turned off the axes, or smaller than the texture in window pixels.
    bool couldMinify(const Texture& texture, const float* mvp) const;

    Mesh mesh;
    double width;
    double height;
    bool perspective2d = true;
    void* parent = nullptr;
    double position[3] = {0.0, 0.0, 0.0};
    double angle[3] = {0.0, 0.0, 0.0};
    double scale[3] = {1.0, 1.0, 1.0};
    Color color;
    double canvasWidth;
    double canvasHeight;
};
