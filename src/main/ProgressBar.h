#pragma once
// The loading bar the player draws while a demo loads: a canvas-sized quad drawn with the
// built-in progress-bar shader, which paints the frame and the filled part from `percent`.

class ShaderProgram;
class TexturedQuad;

class ProgressBar {
public:
    ProgressBar() = default;
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    bool init();
    bool deinit();
    // `percent` is the loaded fraction, 0..1.
    void draw(double percent);

private:
    TexturedQuad* quad = nullptr;
    // Owned by the shader-program cache.
    ShaderProgram* program = nullptr;
};
