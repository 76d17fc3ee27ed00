/*
 * Tracks free space as a skyline: segments ordered from left to right that together span the
 * area's width, each with the height from which it is free. add() asks fit() about every segment,
 * picks the lowest resulting top and lets place() raise the skyline there. Gaps buried under a
 * placed rectangle are not used again until reset().
 */
#include "graphics/font/AtlasPacker.h"

#include <algorithm>

namespace font {

AtlasPacker::AtlasPacker(int width, int height) : areaWidth(width), areaHeight(height) {
    reset();
}

void AtlasPacker::reset() {
    skyline.clear();
    skyline.push_back(Node{0, 0, areaWidth});
}

void AtlasPacker::expand(int width, int height) {
    if (width > areaWidth) {
        // The new strip is free from height 0 and goes last, which keeps the segments ordered and
        // without gaps. Smaller sizes are ignored.
        skyline.push_back(Node{areaWidth, 0, width - areaWidth});
        areaWidth = width;
    }
    areaHeight = std::max(areaHeight, height);
}

int AtlasPacker::fit(size_t index, int width, int height) const {
    int x = skyline[index].x;
    if (x + width > areaWidth) {
        return -1;
    }
    int y = skyline[index].y;
    int remaining = width;
    for (size_t i = index; remaining > 0; i++) {
        if (i == skyline.size()) {
            return -1;
        }
        // A rectangle rests on the highest segment it spans: width 15 over segments of width 10 at
        // height 5 and width 20 at height 0 rests at 5.
        y = std::max(y, skyline[i].y);
        if (y + height > areaHeight) {
            return -1;
        }
        remaining -= skyline[i].width;
    }
    return y;
}

bool AtlasPacker::add(int width, int height, int& x, int& y) {
    if (width <= 0 || height <= 0 || width > areaWidth || height > areaHeight) {
        return false;
    }
    // One more than any reachable top, so the first fit always wins. Equal tops go to the narrower
    // segment.
    int bestTop = areaHeight + 1;
    int bestWidth = areaWidth + 1;
    size_t bestIndex = skyline.size();
    for (size_t i = 0; i < skyline.size(); i++) {
        int restsAt = fit(i, width, height);
        if (restsAt < 0) {
            continue;
        }
        int top = restsAt + height;
        if (top < bestTop || (top == bestTop && skyline[i].width < bestWidth)) {
            bestTop = top;
            bestWidth = skyline[i].width;
            bestIndex = i;
            y = restsAt;
        }
    }
    if (bestIndex == skyline.size()) {
        return false;
    }
    x = skyline[bestIndex].x;
    place(bestIndex, x, y, width, height);
    return true;
}

void AtlasPacker::place(size_t index, int x, int y, int width, int height) {
    skyline.insert(skyline.begin() + static_cast<std::ptrdiff_t>(index), Node{x, y + height, width});
    // Nodes now under the new one shrink from the left or go.
    for (size_t i = index + 1; i < skyline.size();) {
        Node& previous = skyline[i - 1];
        Node& node = skyline[i];
        int previousEnd = previous.x + previous.width;
        if (node.x >= previousEnd) {
            break;
        }
        // After a node covering 0 to 15 is inserted over 0 to 10 and 10 to 30, the first is erased
        // and the second becomes 15 to 30.
        int shrink = previousEnd - node.x;
        node.x += shrink;
        node.width -= shrink;
        if (node.width <= 0) {
            skyline.erase(skyline.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        break;
    }
    // Neighbours at the same height become one.
    for (size_t i = 0; i + 1 < skyline.size();) {
        // The index stays put after a merge, so a run of equal heights collapses into one segment.
        if (skyline[i].y == skyline[i + 1].y) {
            skyline[i].width += skyline[i + 1].width;
            skyline.erase(skyline.begin() + static_cast<std::ptrdiff_t>(i + 1));
        } else {
            i++;
        }
    }
}

}  // namespace font
