#pragma once
// Where in a demo's script each animation definition was written. The interpreter knows only
// the line a call ends on ("data/Demo.js:52" for an addAnimation([...]) spanning lines 40-52),
// so the definitions of one call would all be named at its last line. This reads the script's
// text, finds the addAnimation call that ends on that line and the line each element of its
// array (or its one object) starts on. Messages about a definition then name its own line.
//
// The text is scanned, not parsed: strings and comments are skipped and brackets counted. A
// call whose argument is not written out where it is made (a variable, a function's result)
// keeps the call's line. Files are cached by path and size and date. Main thread only.

#include <string>

class DefinitionPlaces {
public:
    // `place` is "path:line" of an addAnimation call; the place of element `index` of its
    // argument, or `place` itself when the text does not show it.
    static std::string refine(const std::string& place, unsigned index);
    // Forgets the cached files.
    static void clear();
};
