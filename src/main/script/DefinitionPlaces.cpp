/*
 * Turns the line an addAnimation call ends on into the line where one element of its argument
 * starts. The entry point takes "path:line", checks the file with stat, and scans its text only
 * when the cached entry is absent or no longer matches in size and modification time. The scan
 * walks the characters once with a stack of open brackets and yields the calls in the order they
 * open. Whatever fails on the way, from a malformed place to an index past the elements, hands the
 * place back unchanged.
 */
#include "script/DefinitionPlaces.h"

#include "io/FileContents.h"

#include <map>
#include <vector>

#include <sys/stat.h>

namespace {

struct Call {
    int endLine = 0;
    std::vector<int> elementLines;
};

struct ScannedFile {
    off_t size = -1;
    struct timespec modified {};
    std::vector<Call> calls;
};

// Scripts larger than this are no demo anyone writes by hand; they keep the call's line.
constexpr size_t MAX_SCANNED_BYTES = 8u << 20;
// At this many files the whole cache is dropped; nothing tracks which entry was used last.
constexpr size_t MAX_CACHED_FILES = 64;

std::map<std::string, ScannedFile>& cache() {
    static std::map<std::string, ScannedFile> files;
    return files;
}

bool isIdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Every addAnimation( ... ) call in the text: the line of its closing parenthesis and the lines
// its array's elements (or its object) start on.
std::vector<Call> scan(const std::string& text) {
    struct Open {
        char bracket;
        bool isCall;        // the "(" of an addAnimation call
        bool isCallArray;   // the "[" that is such a call's argument
        size_t call;        // index into calls
    };
    // Stack entries refer to calls by index, since a nested call can grow this vector and move its
    // elements.
    std::vector<Call> calls;
    std::vector<Open> open;
    int line = 1;
    bool expectArgument = false;   // just after an addAnimation call's "("
    bool expectElement = false;    // just after the argument array's "[" or a "," at its top
    const std::string name = "addAnimation";
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '\n') {
            line++;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            // Stops before the newline so that the main loop still counts it.
            while (i + 1 < text.size() && text[i + 1] != '\n') {
                i++;
            }
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            for (i += 2; i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/'); i++) {
                line += text[i] == '\n' ? 1 : 0;
            }
            i++;
            continue;
        }
        // Both flags hold for one significant character only. Blanks, newlines and comments have
        // already continued above, so they may stand between a bracket or comma and the element it
        // announces.
        bool argumentStart = expectArgument;
        bool elementStart = expectElement;
        expectArgument = false;
        expectElement = false;
        // An argument that is a lone object counts as element 0. The top of the stack is still the
        // call's "(", as this brace is pushed further down.
        if (argumentStart && c == '{' && !open.empty()) {
            calls[open.back().call].elementLines.push_back(line);
        }
        // A "]" here means an empty array or a trailing comma, neither of which adds an element.
        if (elementStart && c != ']' && !open.empty()) {
            calls[open.back().call].elementLines.push_back(line);
        }
        if (c == '"' || c == '\'') {
            for (i++; i < text.size() && text[i] != c && text[i] != '\n'; i++) {
                if (text[i] == '\\') {
                    i++;
                }
            }
            continue;
        }
        if (c == '(' || c == '[' || c == '{') {
            Open entry{c, false, false, 0};
            // The name must touch the "(" and must not be the tail of a longer identifier:
            // "player.addAnimation(" counts, "myaddAnimation(" does not.
            if (c == '(' && i >= name.size() && text.compare(i - name.size(), name.size(), name) == 0 &&
                (i == name.size() || !isIdentifierChar(text[i - name.size() - 1]))) {
                entry.isCall = true;
                entry.call = calls.size();
                calls.emplace_back();
                expectArgument = true;
            } else if (c == '[' && argumentStart && !open.empty()) {
                entry.isCallArray = true;
                entry.call = open.back().call;
                expectElement = true;
            }
            open.push_back(entry);
            continue;
        }
        // Whitespace between the name and "(" ("addAnimation (") is not written in practice.
        if (c == ')' || c == ']' || c == '}') {
            if (open.empty()) {
                continue;
            }
            Open closed = open.back();
            open.pop_back();
            if (closed.isCall) {
                calls[closed.call].endLine = line;
            }
            continue;
        }
        if (c == ',' && !open.empty() && open.back().isCallArray) {
            expectElement = true;
        }
    }
    return calls;
}

}  // namespace

std::string DefinitionPlaces::refine(const std::string& place, unsigned index) {
    size_t colon = place.rfind(':');
    if (colon == std::string::npos || colon + 1 >= place.size()) {
        return place;
    }
    std::string path = place.substr(0, colon);
    int line = 0;
    for (size_t i = colon + 1; i < place.size(); i++) {
        // The limit is tested before multiplying, so the largest result is 1000000009, which fits
        // an int.
        if (place[i] < '0' || place[i] > '9' || line > 100000000) {
            return place;
        }
        line = line * 10 + (place[i] - '0');
    }
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || static_cast<size_t>(status.st_size) > MAX_SCANNED_BYTES) {
        return place;
    }
    std::map<std::string, ScannedFile>& files = cache();
    auto found = files.find(path);
    if (found == files.end() || found->second.size != status.st_size || found->second.modified.tv_sec != status.st_mtim.tv_sec ||
        found->second.modified.tv_nsec != status.st_mtim.tv_nsec) {
        std::string text;
        if (!readWholeFile(path, text)) {
            return place;
        }
        // Clearing invalidates `found`, which is therefore looked up again after the new entry is
        // filled.
        if (files.size() >= MAX_CACHED_FILES) {
            files.clear();
        }
        ScannedFile& scanned = files[path];
        scanned.size = status.st_size;
        scanned.modified = status.st_mtim;
        scanned.calls = scan(text);
        found = files.find(path);
    }
    const std::vector<Call>& calls = found->second.calls;
    // The last call ending on that line is the one that ran last there.
    for (auto call = calls.rbegin(); call != calls.rend(); ++call) {
        if (call->endLine == line) {
            if (index < call->elementLines.size()) {
                return path + ":" + std::to_string(call->elementLines[index]);
            }
            break;
        }
    }
    return place;
}

void DefinitionPlaces::clear() {
    cache().clear();
}
