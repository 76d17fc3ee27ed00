/*
 * Picks the known name with the fewest edits from a given one. suggestion() wraps find(), which
 * runs distance() on each candidate of at most 64 characters and keeps the smallest result within
 * a limit set by the name's length.
 */
#include "base/NearestName.h"

#include <algorithm>
#include <cctype>

size_t NearestName::distance(const std::string& a, const std::string& b) {
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    const size_t rows = a.size() + 1;
    const size_t columns = b.size() + 1;
    std::vector<size_t> table(rows * columns);
    // Cell (i, j) is the distance between the first i characters of a and the first j of b, so row
    // 0 and column 0 are pure inserts or deletes.
    auto at = [&](size_t i, size_t j) -> size_t& { return table[i * columns + j]; };
    for (size_t i = 0; i < rows; i++) {
        at(i, 0) = i;
    }
    for (size_t j = 0; j < columns; j++) {
        at(0, j) = j;
    }
    for (size_t i = 1; i < rows; i++) {
        for (size_t j = 1; j < columns; j++) {
            size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
            // A swap of neighbours costs one edit from two cells back: "lenght" to "length" gives
            // 1 instead of 2.
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1])) {
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
            }
        }
    }
    return at(rows - 1, columns - 1);
}

std::string NearestName::find(const std::string& name, const std::vector<std::string>& known) {
    // Names are short; anything long is no key anyone misspelt, and the table would be large.
    constexpr size_t LONGEST = 64;
    if (name.empty() || name.size() > LONGEST) {
        return "";
    }
    size_t allowed = name.size() >= 10 ? 3 : name.size() >= 5 ? 2 : 1;
    std::string best;
    // Starting one past the limit makes the strict comparison below reject anything further away;
    // among equally close candidates the first wins.
    size_t bestDistance = allowed + 1;
    for (const std::string& candidate : known) {
        if (candidate.size() > LONGEST) {
            continue;
        }
        size_t d = distance(name, candidate);
        if (d < bestDistance) {
            bestDistance = d;
            best = candidate;
        }
    }
    return best;
}

std::string NearestName::suggestion(const std::string& name, const std::vector<std::string>& known) {
    std::string nearest = find(name, known);
    return nearest.empty() ? "" : " Did you mean '" + nearest + "'?";
}
