#pragma once
// Turns a Shadertoy JSON export (a `Shader` object with `info` and `renderpass`, as Shadertoy's
// export and its public API give it) into a demo folder that plays it: each pass as a file of
// its own, the channels wired, a Demo.js with one `shadertoy` definition (Shadertoy.js).
//
// The JSON is downloaded, untrusted input: its size, nesting, pass count and code length are
// bounded, every file name written is one of a fixed set (the JSON names none), nothing is
// written over an existing file or through a link, and nothing is written at all when the
// export is refused. What cannot be imported (sound passes, cube maps, volumes, Shadertoy's own
// media files, webcams, microphones) is one warning each; the rest still plays.

#include <map>
#include <string>
#include <vector>

struct ShadertoyImport {
    // Files to write, by their names in the demo folder.
    std::map<std::string, std::string> files;
    std::vector<std::string> warnings;
    // Empty unless the export was refused; then says why and what to do.
    std::string error;

    // Bounds on what an export may hold.
    static constexpr size_t MAX_JSON_BYTES = 8u << 20;
    static constexpr unsigned MAX_DEPTH = 32;
    static constexpr size_t MAX_PASSES = 16;
    static constexpr size_t MAX_INPUTS = 8;
    static constexpr size_t MAX_TEXT_BYTES = 4096;

    // Reads the export's text (`source` names it in messages) into files and warnings.
    static ShadertoyImport fromJson(const std::string& text, const std::string& source);

    // Reads the export at `jsonPath` and writes the demo into `folder` (made when missing).
    // False with `error` set when it was refused or could not be written.
    static ShadertoyImport importFile(const std::string& jsonPath, const std::string& folder);
};
