#pragma once
// Font on the engine's glyph atlas. Every successful load builds a new atlas (its own texture,
// its own copy of the font bytes) and then frees the previous one, so a reload starts from an
// empty atlas and a reload that fails keeps drawing with the last good font.

#include "graphics/Font.h"

#include <atomic>
#include <memory>
#include <string>

namespace font {
class GlyphAtlas;
}

class FontFontStash : public Font {
public:
    explicit FontFontStash(std::string path);
    ~FontFontStash() override;
    FontFontStash(const FontFontStash&) = delete;
    FontFontStash& operator=(const FontFontStash&) = delete;

    bool isSupported() override;
    bool isLoaded() override;
    bool load() override;
    void drawText(double x, double y, double z, double size, std::string& text) override;

    // Null until loaded.
    font::GlyphAtlas* getContext() const { return context.get(); }
    int getFontId() const { return fontId.load(); }

private:
    std::unique_ptr<font::GlyphAtlas> context;
    // Atomic: the hot-reload watcher asks isLoaded() while the main thread reloads.
    std::atomic<int> fontId{-1};
    // The "not initialized" warning is given once per load attempt, not once per frame.
    bool warnedUninitialized = false;
};

// The atlas's error callback: logs the error with the font's path (user data, may be null).
void fontStashHandleError(void* userData, int error, int value);
