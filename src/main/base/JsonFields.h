#pragma once
// Reading one member of a JSON object into a record field, for the settings converters.
// A missing member keeps the field; a value of the wrong type or out of range throws, so the
// whole document is rejected with a message instead of taking a wrapped-around number.

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

// Deeper documents are refused while they are parsed: settings nest a few levels, and a
// document nested many thousands deep would exhaust the stack when it is copied or freed.
constexpr int MAX_JSON_DEPTH = 64;

// Parses a document, throwing (with a reason) on a syntax error or nesting past MAX_JSON_DEPTH.
// The depth is measured by a scan of its own before parsing: the parser's callback would do it,
// but the parser then takes time that grows with the square of the document (a minute for a
// few megabytes).
inline nlohmann::json parseJsonDocument(const std::string& text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > MAX_JSON_DEPTH) {
                throw std::invalid_argument("the document is nested deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
            }
        } else if (c == '}' || c == ']') {
            depth--;
        }
    }
    return nlohmann::json::parse(text);
}

template <typename T>
void readJsonField(const nlohmann::json& object, const char* key, T& field) {
    auto member = object.find(key);
    if (member == object.end()) {
        return;
    }
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        if (!member->is_number()) {
            throw std::invalid_argument(std::string("'") + key + "' must be a number");
        }
        double value = member->get<double>();
        // The type's maximum rounds up to 2^digits as a double, so the top of the range is
        // compared with that power of two, which no value of T reaches.
        const double above = std::ldexp(1.0, std::numeric_limits<T>::digits);
        if (!(value >= static_cast<double>(std::numeric_limits<T>::lowest()) && value < above)) {
            throw std::out_of_range(std::string("'") + key + "' is out of range");
        }
        field = member->is_number_float() ? static_cast<T>(value) : member->get<T>();
    } else {
        member->get_to(field);
    }
}
