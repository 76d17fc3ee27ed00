/*
 * Converts the framework's JSON into plain structs, tolerating bad input at each level. Text that
 * does not parse or is no object gives an empty summary, a list that is no array counts as empty,
 * entries that are no objects are skipped, and a missing or mistyped field takes its fallback.
 */
#include "script/DefinitionSummary.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <type_traits>

namespace {

// The fallback's type selects the conversion, so callers pass 0 for whole numbers and 0.0 for
// times; a time read with 0 would lose its fraction.
template <typename Value>
Value field(const nlohmann::json& object, const char* key, Value fallback) {
    auto found = object.find(key);
    if (found == object.end()) {
        return fallback;
    }
    if constexpr (std::is_same_v<Value, std::string>) {
        return found->is_string() ? found->get<std::string>() : fallback;
    } else if constexpr (std::is_same_v<Value, int>) {
        // Through double: a number past int's range converts to an int only after clamping.
        double number = found->is_number() ? found->get<double>() : static_cast<double>(fallback);
        // Only NaN differs from itself, and it takes the fallback. Others are limited to a billion
        // either way, so 5e12 becomes 1000000000.
        return number != number ? fallback : static_cast<int>(std::min(std::max(number, -1e9), 1e9));
    } else {
        return found->is_number() ? found->get<Value>() : fallback;
    }
}

}  // namespace

DefinitionSummary DefinitionSummary::fromJson(const std::string& text) {
    DefinitionSummary summary;
    // With exceptions turned off, a syntax error yields a discarded value, which the object test
    // below rejects.
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) {
        return summary;
    }
    const nlohmann::json& scenes = json.contains("scenes") ? json["scenes"] : nlohmann::json();
    for (const nlohmann::json& scene : scenes.is_array() ? scenes : nlohmann::json::array()) {
        if (scene.is_object()) {
            summary.scenes.push_back(Scene{field<std::string>(scene, "effect", ""), field<std::string>(scene, "name", ""),
                                           field(scene, "layer", 0), field(scene, "start", 0.0), field(scene, "end", 0.0)});
        }
    }
    const nlohmann::json& definitions = json.contains("definitions") ? json["definitions"] : nlohmann::json();
    for (const nlohmann::json& definition : definitions.is_array() ? definitions : nlohmann::json::array()) {
        if (definition.is_object()) {
            summary.definitions.push_back(Definition{
                field<std::string>(definition, "effect", ""), field<std::string>(definition, "scene", ""), field(definition, "layer", 0),
                field(definition, "index", 0), field(definition, "start", 0.0), field(definition, "end", 0.0),
                field<std::string>(definition, "kind", ""), field<std::string>(definition, "label", ""),
                field<std::string>(definition, "place", "")});
        }
    }
    return summary;
}

void DefinitionSummary::splitPlace(const std::string& place, std::string& path, int& line) {
    size_t colon = place.rfind(':');
    char* end = nullptr;
    long number = colon == std::string::npos ? 0 : std::strtol(place.c_str() + colon + 1, &end, 10);
    if (colon == std::string::npos || end == place.c_str() + colon + 1 || *end != '\0' || number <= 0 || number > 1000000000) {
        path = place;
        line = 0;
        return;
    }
    path = place.substr(0, colon);
    line = static_cast<int>(number);
}
