#pragma once
// A TrueType font file from the project, owned by the font cache (MemoryManager<Font>) and
// reloaded in place when the file changes. Text (graphics/Text.h) draws with it; the font
// draws a string centred on a point in the current model space. FontFontStash implements it on
// the engine's own glyph atlas (graphics/font/GlyphAtlas.h).

#include "io/File.h"

#include <string>

class Font : public File {
public:
    // A FontFontStash for any name; load() tells whether it is a font.
    static Font* newInstance(std::string path);

    explicit Font(std::string path);

    // Draws `text` with its centre and middle at x, y; size is the font's pixel height.
    virtual void drawText(double x, double y, double z, double size, std::string& text) = 0;
};
