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
#include <cstddef>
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

// The values a program's auto-bound uniforms last received, so that binding the program writes
// only what changed since (a quad drawn a thousand times a frame rewrites its matrix and
// colour, not the lights, material and samplers). ShaderProgramOpenGl makes its cache the
// current one while its setters run, and clears it at every link (locations then mean other
// uniforms). Whatever writes uniforms behind the table's back (a script's glUniformf, shader
// variables, the loading bar) calls forgetAll(): every cache then writes everything once more.
// Main thread only.
class UniformCache {
public:
    void clear() { entries.clear(); }
    // True when the `bytes` at `data` are not what `location` last received through this
    // cache; they are recorded as its value. Values too large to keep always count as changed.
    bool changed(GLint location, const void* data, size_t bytes);

    static UniformCache* current() { return active; }
    static void setCurrent(UniformCache* cache) { active = cache; }
    static void forgetAll() { epoch++; }

private:
    static constexpr size_t MAX_BYTES = 64;
    static constexpr GLint MAX_LOCATION = 4096;
    struct Entry {
        unsigned epoch = 0;
        unsigned char size = 0;
        unsigned char data[MAX_BYTES];
    };
    std::vector<Entry> entries;
    static inline UniformCache* active = nullptr;
    static inline unsigned epoch = 1;
};

// The writes of the rows: through the current cache, so an unchanged value is not written.
namespace uniformWrite {

inline bool unchanged(GLint location, const void* data, size_t bytes) {
    UniformCache* cache = UniformCache::current();
    return cache != nullptr && !cache->changed(location, data, bytes);
}

inline void float1(GLint location, float value) {
    if (!unchanged(location, &value, sizeof(value))) {
        glUniform1f(location, value);
    }
}

inline void int1(GLint location, GLint value) {
    if (!unchanged(location, &value, sizeof(value))) {
        glUniform1i(location, value);
    }
}

// `count` vec3 values.
inline void vec3(GLint location, const float* values, GLsizei count = 1) {
    if (!unchanged(location, values, sizeof(float) * 3 * static_cast<size_t>(count))) {
        glUniform3fv(location, count, values);
    }
}

inline void vec4(GLint location, const float* values) {
    if (!unchanged(location, values, sizeof(float) * 4)) {
        glUniform4fv(location, 1, values);
    }
}

inline void mat3(GLint location, const float* values) {
    if (!unchanged(location, values, sizeof(float) * 9)) {
        glUniformMatrix3fv(location, 1, GL_FALSE, values);
    }
}

inline void mat4(GLint location, const float* values) {
    if (!unchanged(location, values, sizeof(float) * 16)) {
        glUniformMatrix4fv(location, 1, GL_FALSE, values);
    }
}

}  // namespace uniformWrite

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
                return [location, read]() { uniformWrite::float1(location, static_cast<float>(read())); };
            }};
}

template <typename Read>
UniformRow int1(std::string name, Read read, const void* owner = nullptr) {
    return {std::move(name), false, UniformType::INT, owner,
            [read](const UniformTarget& target) -> UniformSetter {
                GLint location = target.location;
                return [location, read]() { uniformWrite::int1(location, static_cast<GLint>(read())); };
            }};
}

// A vec3 of whatever type the shader declares, like the struct members of the old binding.
template <typename Read>
UniformRow vec3(std::string name, Read read, const void* owner = nullptr, UniformType type = UniformType::VEC3) {
    return {std::move(name), false, type, owner,
            [read](const UniformTarget& target) -> UniformSetter {
                GLint location = target.location;
                return [location, read]() { uniformWrite::vec3(location, read().data()); };
            }};
}

template <typename Read>
UniformRow vec4(std::string name, Read read, const void* owner = nullptr) {
    return {std::move(name), false, UniformType::VEC4, owner,
            [read](const UniformTarget& target) -> UniformSetter {
                GLint location = target.location;
                return [location, read]() { uniformWrite::vec4(location, read().data()); };
            }};
}

template <typename Read>
UniformRow mat4(std::string name, Read read, const void* owner = nullptr) {
    return {std::move(name), false, UniformType::MAT4, owner,
            [read](const UniformTarget& target) -> UniformSetter {
                GLint location = target.location;
                return [location, read]() { uniformWrite::mat4(location, read()); };
            }};
}

}  // namespace uniformRow
