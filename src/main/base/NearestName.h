#pragma once
// The known name a misspelt one most likely meant ("lenght" -> "length"), for messages that
// say "did you mean ...?". Case is ignored; letters swapped next to each other count as one
// edit, as that is the commonest typing slip.

#include <string>
#include <vector>

class NearestName {
public:
    // The known name closest to `name`, when it is close enough to be a slip (at most one edit
    // for short names, two for names of five letters or more, three from ten); else empty.
    static std::string find(const std::string& name, const std::vector<std::string>& known);
    // Edits (insert, delete, replace, swap two neighbours) between two names, ignoring case.
    static size_t distance(const std::string& a, const std::string& b);
    // " Did you mean 'x'?" or nothing, to end a message with.
    static std::string suggestion(const std::string& name, const std::vector<std::string>& known);
};
