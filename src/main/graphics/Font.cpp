#include "graphics/Font.h"

#include "Logger.h"
#include "graphics/FontFontStash.h"

#include <new>

Font* Font::newInstance(std::string path) {
    Font* font = new (std::nothrow) FontFontStash(std::move(path));
    if (font == nullptr) {
        LOG_FATAL("Could not allocate memory for font");
    }
    return font;
}

Font::Font(std::string path) : File(std::move(path)) {
    // Font editors save in several steps; wait for the last one.
    setModifyGracePeriod(1000);
}
