#pragma once
// Uniform auto-binding as a table of value sources.
//
// A row names the uniforms it serves (an exact name, or a regular expression matched against
// the whole name), the uniform type it serves, and how to read the value. When a program
// links, ShaderProgramOpenGl resolves each active uniform once against the rows: rows with an
// exact name are tried first, then the patterns in the order they were added; the first row
// that matches takes the uniform, and the setter it makes runs on every bind. A row may take
// a uniform and leave it unbound (an empty setter), so no later row is tried.
//
// Adding an input is one row, added by whoever owns the value: the rendering core adds its own
// (matrices, colour, lights, material, samplers, iResolution, iDate and the sync tracks through
// UniformSources) on first use; the player adds the demo clock, the frame counters, the sample
// rate and the active camera when it is made; the shadow renderer adds the shadow matrix, its
// map's sampler and the switch that turns shadows on (Shadow.h). Main thread only.

#include <epoxy/gl.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

// The class of an active uniform's OpenGL type, as auto-binding sees it. ANY is for rows only:
// such a row decides by name whatever the declared type (members of the light, material and
// camera structs).
enum class UniformType { MAT4 = 0, MAT3 = 1, SAMPLER = 2, VEC4 = 3, VEC3 = 4, VEC2 = 5, FLOAT = 6, INT = 7, UNSUPPORTED = 8, ANY = 9 };
UniformType getUniformType(GLenum type);

// Readers of values owned by a subsystem built on top of the rendering core (sync), read by
// the table's row for sync tracks. The subsystem installs its readers when it comes up. A
// uniform whose reader is unset when the program links stays unbound.
struct UniformSources {
    // Sync tracks by name: any other float uniform follows the track of its name.
    std::function<bool(const std::string& track)> hasSyncTrack;
    std::function<float(const std::string& track)> syncTrackValue;
    // Shadertoy's "iMouse" (the input layer's mouse in canvas pixels); zero while unset.
    std::function<std::array<float, 4>()> mouse;
};

// One active uniform of a linked program, as a row sees it.
struct UniformTarget {
    const std::string& programName;
    const std::string& name;
    GLint location;
    // The pattern's groups for a pattern row; empty for an exact name.
    std::vector<std::string> groups;
};

using UniformSetter = std::function<void()>;

struct UniformRow {
    // An exact uniform name, or the text of the pattern.
    std::string name;
    bool pattern = false;
    UniformType type = UniformType::ANY;
    // Rows are removed by owner (a service that goes away takes its rows along).
    const void* owner = nullptr;
    // The setter for one uniform; empty leaves it unbound (the row may log why).
    std::function<UniformSetter(const UniformTarget& target)> bind;
};

class UniformTable {
public:
    static void add(UniformRow row);
    static void removeRowsOf(const void* owner);
    // The setter for one active uniform of the given type; empty when no row serves it.
    static UniformSetter resolve(const std::string& programName, const std::string& uniformName, GLint location, UniformType type);
    static UniformSources& sources();

    // The texture unit a sampler's name asks for ("iChannel2": 2); -1 for other names and for
    // numbers beyond the units OpenGL offers.
    static GLint samplerUnit(const std::string& uniformName);
};

// Rows for one exact name, read through `read` on every bind. The reader is kept by value, so
// a bind costs one call per uniform. Vectors are read as std::array<float, N>, matrices as a
// pointer to column-major floats.
namespace uniformRow {

template <typename Read>
UniformRow float1(std::string name, Read read, const void* owner = nullptr) {
    return {std::move(name), false, UniformType::FLOAT, owner,
            [read](const UniformTarget& target) -> UniformSetter {
                GLint location = target.location;
                return [location, read]() { glUniform1f(location, static_cast<float>(read())); };
            }};
}

template <typename Read>
UniformRow int1(std::string name, Read read, const void* owner = nullptr) {
    return {std::move(name), false, UniformType::INT, owner,
            [read](const UniformTarget& target) -> UniformSetter {
                GLint location = target.location;
                return [location, read]() { glUniform1i(location, static_cast<int>(read())); };
            }};
}

// A vec3 of whatever type the shader declares, like the struct members of the old binding.
template <typename Read>
UniformRow vec3(std::string name, Read read, const void* owner = nullptr, UniformType type = UniformType::VEC3) {
    return {std::move(name), false, type, owner,
            [read](const UniformTarget& target) -> UniformSetter {
                GLint location = target.location;
                return [location, read]() { glUniform3fv(location, 1, read().data()); };
            }};
}

template <typename Read>
UniformRow vec4(std::string name, Read read, const void* owner = nullptr) {
    return {std::move(name), false, UniformType::VEC4, owner,
            [read](const UniformTarget& target) -> UniformSetter {
                GLint location = target.location;
                return [location, read]() { glUniform4fv(location, 1, read().data()); };
            }};
}

template <typename Read>
UniformRow mat4(std::string name, Read read, const void* owner = nullptr) {
    return {std::move(name), false, UniformType::MAT4, owner,
            [read](const UniformTarget& target) -> UniformSetter {
                GLint location = target.location;
                return [location, read]() { glUniformMatrix4fv(location, 1, GL_FALSE, read()); };
            }};
}

}  // namespace uniformRow
