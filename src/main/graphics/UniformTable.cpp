/*
 * Picks a value source for each active uniform of a program and returns a closure that writes that
 * value whenever it is called. The rows sit in one shared store, built on first use. resolve()
 * filters them by type, tries exact names before patterns, and returns whatever the chosen row's
 * bind() gives. Binding fixes the location, the name's parts and the readers taken from sources(),
 * so a reader installed later does not reach setters already made. The values themselves are read
 * when a setter runs, then pass through uniformWrite, where UniformCache::changed() can suppress
 * the OpenGL call.
 */
#include "graphics/UniformTable.h"

#include "Logger.h"
#include "Settings.h"
#include "graphics/Graphics.h"
#include "graphics/LightManager.h"
#include "graphics/ShadertoyClock.h"
#include "graphics/TextureOpenGl.h"
#include "graphics/model/Material.h"
#include "math/TransformationMatrix.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <regex>

// Sections: conversions; the rows of the rendering core; the table (adding, resolving); the
// cache of written values.

namespace {

std::array<float, 4> toArray(const Color& color) {
    return {static_cast<float>(color.r), static_cast<float>(color.g), static_cast<float>(color.b),
            static_cast<float>(color.a)};
}

std::array<float, 3> toArray(const Vector3& vector) {
    return {static_cast<float>(vector.x), static_cast<float>(vector.y), static_cast<float>(vector.z)};
}

// (year, month 1-12, day of month, seconds since local midnight), from the local wall clock.
std::array<float, 4> currentDate() {
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    // 13:30:15 gives 46800 + 1800 + 15 = 48615. The largest values of a day are still whole
    // numbers a float holds exactly.
    float seconds = static_cast<float>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    // The C library counts years from 1900 and months from 0, hence the two offsets.
    return {static_cast<float>(local.tm_year + 1900), static_cast<float>(local.tm_mon + 1),
            static_cast<float>(local.tm_mday), seconds};
}

const std::regex& textureRegex() {
    // Compiled once and kept, since building a regex is costly. Its text matches the sampler row's
    // pattern below: a prefix added to one alone would be refused by samplerUnit() or never reach
    // it. Group 2 holds the digits.
    static const std::regex regex("(texture|iChannel|shadow)([0-9]+)", std::regex::ECMAScript);
    return regex;
}

// The owner is null, so removeRowsOf() never takes such a row away.
UniformRow patternRow(std::string pattern, UniformType type, std::function<UniformSetter(const UniformTarget&)> bind) {
    return {std::move(pattern), true, type, nullptr, std::move(bind)};
}

// A row that takes a name the engine does not fill, with a warning.
UniformRow unsupported(std::string name, bool pattern, UniformType type) {
    return {std::move(name), pattern, type, nullptr, [](const UniformTarget& target) -> UniformSetter {
                LOG_WARNING("%s auto-binding not currently supported", target.name.c_str());
                // The empty setter still ends the search in resolve(), so the name does not fall
                // through to a later pattern.
                return {};
            }};
}

UniformRow matrixRow(const char* name, const float* (TransformationMatrix::*getter)()) {
    // Only the instance and the getter are captured. The getter runs again on every bind, so the
    // setter follows matrix changes made after the link.
    TransformationMatrix* matrix = &TransformationMatrix::getInstance();
    return uniformRow::mat4(name, [matrix, getter]() { return (matrix->*getter)(); });
}

// ---------------------------------------------------------------------------------------------
// The rows of the rendering core

std::vector<UniformRow> renderingCoreRows() {
    // The order of the pattern rows matters, because the first match wins: the catch-all for
    // floats has to stay behind the light, material and camera patterns. add() builds this table
    // before inserting, so a FLOAT pattern added from outside comes after the catch-all and is not
    // reached; an exact name is.
    std::vector<UniformRow> rows;

    rows.push_back(matrixRow("mvp", &TransformationMatrix::getMvp));
    rows.push_back(matrixRow("projection", &TransformationMatrix::getProjectionMatrix));
    rows.push_back(matrixRow("model", &TransformationMatrix::getModelMatrix));
    rows.push_back(matrixRow("view", &TransformationMatrix::getViewMatrix));
    rows.push_back({"normalMatrix", false, UniformType::MAT3, nullptr, [](const UniformTarget& target) -> UniformSetter {
                        TransformationMatrix* matrix = &TransformationMatrix::getInstance();
                        // The target lives only for the duration of bind() and holds references,
                        // so the setter copies the location instead of capturing the target.
                        GLint location = target.location;
                        return [location, matrix]() { uniformWrite::mat3(location, matrix->getNormalMatrix()); };
                    }});
    Graphics* graphics = &Graphics::getInstance();
    rows.push_back(uniformRow::vec4("color", [graphics]() { return toArray(graphics->getColor()); }));
    rows.push_back(uniformRow::vec4("iDate", currentDate));
    rows.push_back({"iMouse", false, UniformType::VEC4, nullptr, [](const UniformTarget& target) -> UniformSetter {
                        // The reader is copied here. A program resolved while it is unset keeps
                        // writing zeros until it is resolved again.
                        std::function<std::array<float, 4>()> mouse = UniformTable::sources().mouse;
                        GLint location = target.location;
                        if (!mouse) {
                            return [location]() {
                                const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                                uniformWrite::vec4(location, zero);
                            };
                        }
                        // The array mouse() returns is a temporary that lasts until the end of the
                        // full expression, so its data() pointer is valid during the write and
                        // must not be stored.
                        return [location, mouse]() { uniformWrite::vec4(location, mouse().data()); };
                    }});
    // Shadertoy's per-channel sizes: whatever is bound to units 0 to 3 when the program draws.
    rows.push_back({"iChannelResolution[0]", false, UniformType::VEC3, nullptr, [](const UniformTarget& target) -> UniformSetter {
                        GLint location = target.location;
                        return [location]() {
                            // A channel with no texture keeps the size 0, 0, 0.
                            std::array<float, 12> sizes{};
                            for (const TextureOpenGl::Binding& binding : TextureOpenGl::getBindStack()) {
                                if (binding.unit < 4 && binding.texture != nullptr) {
                                    // Three floats per unit: unit 2 fills indexes 6 to 8. If a
                                    // unit occurs twice in the stack, the later entry wins.
                                    sizes[binding.unit * 3] = static_cast<float>(binding.texture->getWidth());
                                    sizes[binding.unit * 3 + 1] = static_cast<float>(binding.texture->getHeight());
                                    sizes[binding.unit * 3 + 2] = 1.0f;
                                }
                            }
                            // Twelve floats are 48 bytes, within the 64 the cache can compare, so
                            // unchanged sizes are not sent again.
                            uniformWrite::vec3(location, sizes.data(), 4);
                        };
                    }});
    rows.push_back(uniformRow::vec3("iResolution", []() {
        // A Shadertoy effect's pass works in its target's pixels (ShadertoyClock.h).
        if (const ShadertoyClock* effect = ShadertoyClock::current()) {
            // The third component is the aspect ratio: 1920 by 1080 gives about 1.78, and a height
            // of zero gives 1 instead of dividing by zero.
            return std::array<float, 3>{effect->width, effect->height, effect->height > 0.0f ? effect->width / effect->height : 1.0f};
        }
        const GraphicsSettings& canvas = Settings::demo.graphics;
        return std::array<float, 3>{canvas.canvasWidth, canvas.canvasHeight, canvas.aspectRatio};
    }));
    rows.push_back(uniformRow::int1("activeLightCount", []() { return LightManager::getInstance().getActiveLightCount(); }));

    // Members of the light, material and camera structs decide by their name whatever the
    // declared type. Every light slot is bound at link: lights switched on later (a demo's
    // init runs after the built-in programs link) still reach the shaders. A slot past the
    // active count is left as it is; the shaders do not read it.
    rows.push_back(patternRow("light\\[([0-3])\\]\\.([\\w]+)", UniformType::ANY, [](const UniformTarget& target) -> UniformSetter {
        // "light[2].diffuse" arrives as the groups "2" and "diffuse". The pattern admits one digit
        // from 0 to 3, so stoi cannot throw here.
        unsigned index = static_cast<unsigned>(std::stoi(target.groups[0]));
        const std::string& field = target.groups[1];
        GLint location = target.location;
        // Wraps a writer so that the light is looked up anew on each bind; the setter holds the
        // slot number, not a light that may be switched off or replaced. A null light means no
        // write at all.
        auto withLight = [index](auto write) {
            return [index, write]() {
                if (const Light* light = LightManager::getInstance().getActiveLight(index)) {
                    write(*light);
                }
            };
        };
        if (field == "diffuse") {
            return withLight([location](const Light& light) { uniformWrite::vec4(location, toArray(light.getDiffuse()).data()); });
        } else if (field == "ambient") {
            return withLight([location](const Light& light) { uniformWrite::vec4(location, toArray(light.getAmbient()).data()); });
        } else if (field == "specular") {
            return withLight([location](const Light& light) { uniformWrite::vec4(location, toArray(light.getSpecular()).data()); });
        } else if (field == "position") {
            return withLight([location](const Light& light) { uniformWrite::vec3(location, toArray(light.getPosition()).data()); });
        } else if (field == "direction") {
            return withLight([location](const Light& light) { uniformWrite::vec3(location, toArray(light.getDirection()).data()); });
        } else if (field == "type") {
            return withLight([location](const Light& light) { uniformWrite::int1(location, static_cast<GLint>(light.getType())); });
        }
        // An unknown member is taken but left unbound, so a float member does not go on to the
        // sync track row.
        return {};
    }));
    rows.push_back(patternRow("material\\.([\\w]+)", UniformType::ANY, [](const UniformTarget& target) -> UniformSetter {
        const std::string& field = target.groups[0];
        // The getter is chosen once at link, which keeps string comparisons out of the setter that
        // runs on every bind.
        Color (Material::*colour)() const;
        if (field == "diffuse") {
            colour = &Material::getDiffuse;
        } else if (field == "ambient") {
            colour = &Material::getAmbient;
        } else if (field == "specular") {
            colour = &Material::getSpecular;
        } else {
            // Other members, whatever their type, stay unbound and are not tried as sync tracks.
            return {};
        }
        // With no material bound the colour is opaque white.
        GLint location = target.location;
        return [location, colour]() {
            const Material* material = Material::getCurrentMaterial();
            uniformWrite::vec4(location, toArray(material != nullptr ? (material->*colour)() : Color(1.0, 1.0, 1.0, 1.0)).data());
        };
    }));
    // The camera's members the player serves are exact rows, tried before this one.
    rows.push_back(patternRow("camera\\.([\\w]+)", UniformType::ANY, [](const UniformTarget&) -> UniformSetter { return {}; }));

    rows.push_back(patternRow("(texture|iChannel|shadow)([0-9]+)", UniformType::SAMPLER, [](const UniformTarget& target) -> UniformSetter {
        GLint unit = UniformTable::samplerUnit(target.name);
        if (unit < 0) {
            LOG_WARNING("Shader program '%s' uniform:'%s' names no usable texture unit, not determined", target.programName.c_str(),
                        target.name.c_str());
            return {};
        }
        GLint location = target.location;
        // The unit is settled at link, so after the first write the cache normally finds nothing
        // to send.
        return [location, unit]() { uniformWrite::int1(location, unit); };
    }));
    // This serves separate uniforms named with a plain digit, such as "iChannelResolution2"; the
    // array form has brackets and is served by the exact row above.
    rows.push_back(unsupported("(iChannelResolution)([0-3])", true, UniformType::VEC3));

    // Any other float follows the sync track of its name. GNU Rocket groups tracks as
    // "group:name"; GLSL names cannot hold a colon, so an underscore stands for it.
    rows.push_back(patternRow(".*", UniformType::FLOAT, [](const UniformTarget& target) -> UniformSetter {
        const UniformSources& sources = UniformTable::sources();
        // Both readers are needed: one to decide at link whether the track exists, the other to
        // read it on each bind.
        if (!sources.hasSyncTrack || !sources.syncTrackValue) {
            return {};
        }
        std::string track = target.name;
        size_t underscore = track.find('_');
        if (underscore != std::string::npos) {
            std::string candidate = track;
            // Only the first underscore is replaced: "cam_pos_x" is tried as "cam:pos_x". If there
            // is no such track, the unchanged name is tried next.
            candidate[underscore] = ':';
            if (sources.hasSyncTrack(candidate)) {
                track = candidate;
            }
        }
        if (!sources.hasSyncTrack(track)) {
            return {};
        }
        // The reader and the track name are copied into the setter, which therefore does not
        // depend on sources() afterwards.
        std::function<float(const std::string&)> value = sources.syncTrackValue;
        GLint location = target.location;
        return [location, value, track]() { uniformWrite::float1(location, value(track)); };
    }));
    return rows;
}

// ---------------------------------------------------------------------------------------------
// The table

struct Pattern {
    std::regex regex;
    UniformRow row;
};

struct Rows {
    // A multimap, because one name may have several rows for different types. Rows with equal
    // names keep their insertion order, so the earliest that serves the type wins.
    std::multimap<std::string, UniformRow> exact;
    std::vector<Pattern> patterns;
};

void insert(Rows& rows, UniformRow row) {
    if (row.pattern) {
        // A malformed pattern throws std::regex_error here, when the row is added, not when a
        // program links.
        std::regex regex(row.name, std::regex::ECMAScript);
        rows.patterns.push_back({std::move(regex), std::move(row)});
    } else {
        std::string name = row.name;
        rows.exact.emplace(std::move(name), std::move(row));
    }
}

// Made on first use: the rows of the rendering core read its singletons.
Rows& table() {
    // The initializer must not lead back to table(), for instance through add(): re-entering the
    // initialization of a static is undefined behaviour.
    static Rows rows = []() {
        Rows made;
        for (UniformRow& row : renderingCoreRows()) {
            insert(made, std::move(row));
        }
        return made;
    }();
    return rows;
}

bool serves(const UniformRow& row, UniformType type) {
    // ANY is a wildcard on the row's side only. A uniform classed as UNSUPPORTED can thus still be
    // taken by a light, material or camera row.
    return row.type == UniformType::ANY || row.type == type;
}

}  // namespace

UniformType getUniformType(GLenum type) {
    switch (type) {
    case GL_FLOAT_MAT4:
    case GL_DOUBLE_MAT4:
        return UniformType::MAT4;
    case GL_FLOAT_MAT3:
    case GL_DOUBLE_MAT3:
        return UniformType::MAT3;
    case GL_SAMPLER_1D:
    case GL_SAMPLER_2D:
    case GL_SAMPLER_3D:
    // Shadow samplers get their unit by name too ("shadow10" reads unit 10): left at unit 0
    // they would share it with texture0, and OpenGL refuses a draw where samplers of
    // different types read one unit.
    case GL_SAMPLER_1D_SHADOW:
    case GL_SAMPLER_2D_SHADOW:
        return UniformType::SAMPLER;
    case GL_FLOAT_VEC4:
    case GL_DOUBLE_VEC4:
        return UniformType::VEC4;
    case GL_FLOAT_VEC3:
    case GL_DOUBLE_VEC3:
        return UniformType::VEC3;
    case GL_FLOAT_VEC2:
    case GL_DOUBLE_VEC2:
        return UniformType::VEC2;
    case GL_FLOAT:
    case GL_DOUBLE:
        return UniformType::FLOAT;
    case GL_INT:
    // A bool is set like an int ("drawShadows").
    case GL_BOOL:
        return UniformType::INT;
    default:
        // Cube samplers, unsigned integers and integer vectors, among others, end here and are
        // open only to rows that ignore the type.
        return UniformType::UNSUPPORTED;
    }
}

void UniformTable::add(UniformRow row) {
    // Programs resolved earlier keep their setters; a new row counts from the next resolve() on.
    insert(table(), std::move(row));
}

void UniformTable::removeRowsOf(const void* owner) {
    // The rendering core's rows have a null owner, so a null argument would otherwise remove them
    // all.
    if (owner == nullptr) {
        return;
    }
    Rows& rows = table();
    for (auto it = rows.exact.begin(); it != rows.exact.end();) {
        // Erasing invalidates the current iterator, so the loop continues from the one erase()
        // returns. Setters already handed out are separate objects and keep running after their
        // row is gone.
        it = it->second.owner == owner ? rows.exact.erase(it) : std::next(it);
    }
    // remove_if keeps the remaining patterns in order, which the first-match rule depends on.
    rows.patterns.erase(std::remove_if(rows.patterns.begin(), rows.patterns.end(),
                                       [owner](const Pattern& pattern) { return pattern.row.owner == owner; }),
                        rows.patterns.end());
}

UniformSetter UniformTable::resolve(const std::string& programName, const std::string& uniformName, GLint location, UniformType type) {
    Rows& rows = table();
    auto named = rows.exact.equal_range(uniformName);
    for (auto it = named.first; it != named.second; ++it) {
        if (serves(it->second, type)) {
            // Returned even when empty: a row that declines still takes the uniform, and no
            // pattern is tried.
            return it->second.bind(UniformTarget{programName, uniformName, location, {}});
        }
    }
    std::smatch match;
    for (const Pattern& pattern : rows.patterns) {
        // The cheap type test comes first and spares most regex matches. regex_match needs the
        // whole name to fit, not a part of it.
        if (serves(pattern.row, type) && std::regex_match(uniformName, match, pattern.regex)) {
            UniformTarget target{programName, uniformName, location, {}};
            // Group 0 is the entire match and is skipped, so groups[0] in a row is the first
            // parenthesis of its pattern.
            for (size_t group = 1; group < match.size(); group++) {
                target.groups.push_back(match[group].str());
            }
            return pattern.row.bind(target);
        }
    }
    return {};
}

UniformSources& UniformTable::sources() {
    static UniformSources installed;
    return installed;
}

GLint UniformTable::samplerUnit(const std::string& uniformName) {
    std::smatch match;
    if (!std::regex_match(uniformName, match, textureRegex())) {
        return -1;
    }
    std::string digits = match[2].str();
    // strtol reports overflow only through errno and does not reset it, so a stale error would
    // otherwise reject a good number. A digit string too long for a long ends as -1.
    errno = 0;
    char* end = nullptr;
    long unit = strtol(digits.c_str(), &end, 10);
    // Starting from 0 means that every unit is refused if the query writes nothing. With a maximum
    // of 80, "texture79" is accepted and "texture80" is not.
    GLint maximum = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &maximum);
    if (errno != 0 || end == digits.c_str() || unit < 0 || unit >= maximum) {
        return -1;
    }
    return static_cast<GLint>(unit);
}

bool UniformCache::changed(GLint location, const void* data, size_t bytes) {
    // These values are not recorded, so the caller writes them every time. The bound also limits
    // how far one high location can grow the vector.
    if (location < 0 || location >= MAX_LOCATION || bytes > MAX_BYTES) {
        return true;
    }
    size_t index = static_cast<size_t>(location);
    if (index >= entries.size()) {
        // Location 5 in an empty cache makes six entries. New ones carry epoch 0 while the counter
        // starts at 1, so their unset data does not pass for a known value.
        entries.resize(index + 1);
    }
    Entry& entry = entries[index];
    // A raised epoch outdates every entry of every cache without visiting them. The size is
    // compared before the bytes, so memcmp reads only what was stored. The comparison is bitwise:
    // 0.0 and -0.0 count as different, which costs just one extra write.
    if (entry.epoch == epoch && entry.size == bytes && std::memcmp(entry.data, data, bytes) == 0) {
        return false;
    }
    // The value is recorded before it is sent, so a caller that gets true has to make the write,
    // or the cache will wrongly suppress the next one.
    entry.epoch = epoch;
    entry.size = static_cast<unsigned char>(bytes);
    std::memcpy(entry.data, data, bytes);
    return true;
}
