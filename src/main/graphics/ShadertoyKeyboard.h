#pragma once
// Shadertoy's keyboard input: a 256 x 3 texture of one byte a texel, its column the key's
// JavaScript key code (65 for A, 32 for space, 37 to 40 for the arrows). Row 0 is 255 while the
// key is held, row 1 in the frame the key went down, row 2 flips at every press. The input
// layer reports the keys, the player ends each frame; the texture is uploaded when a channel
// binds it after a change. Owns its texture, freed with freeTexture() while OpenGL is still
// there. Main thread only.

#include <array>

class Texture;

class ShadertoyKeyboard {
public:
    static constexpr unsigned KEYS = 256;
    static constexpr unsigned ROWS = 3;

    static ShadertoyKeyboard& getInstance();

    // Codes of 256 and above are ignored.
    void press(unsigned code);
    void release(unsigned code);
    // The "pressed this frame" row empties.
    void endFrame();
    // Every key up, nothing pressed, nothing toggled (a new player run).
    void reset();

    // The texture with the rows as they are now; null without OpenGL.
    Texture* getTexture();
    void freeTexture();

    // The texel of a key in a row (0 held, 1 pressed, 2 toggled).
    unsigned char texel(unsigned code, unsigned row) const { return texels[row * KEYS + code]; }

private:
    ShadertoyKeyboard() { texels.fill(0); }
    std::array<unsigned char, KEYS * ROWS> texels{};
    Texture* texture = nullptr;
    bool changed = true;
};
