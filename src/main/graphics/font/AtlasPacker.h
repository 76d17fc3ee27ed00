#pragma once
// Places glyph rectangles in the atlas bitmap: a skyline of the lowest free height across the
// width, each rectangle put where it rises least. The area can grow (the atlas doubles) without
// moving what is placed already.

#include <cstddef>
#include <vector>

namespace font {

class AtlasPacker {
public:
    AtlasPacker(int width, int height);

    // Finds room for width x height; false (and nothing placed) when there is none.
    bool add(int width, int height, int& x, int& y);
    // Enlarges the area; what is placed keeps its position.
    void expand(int width, int height);
    // Empties the area, keeping its size.
    void reset();

    int getWidth() const { return areaWidth; }
    int getHeight() const { return areaHeight; }

private:
    struct Node {
        int x;
        int y;
        int width;
    };
    // The height a rectangle of `width` would rest at from node `index`, or -1 when it does not fit.
    int fit(std::size_t index, int width, int height) const;
    void place(std::size_t index, int x, int y, int width, int height);

    int areaWidth;
    int areaHeight;
    std::vector<Node> skyline;
};

}  // namespace font
