#pragma once
// Reading one member of a JSON object into a record field, for the settings converters.
// A missing member keeps the field; a value of the wrong type or out of range throws, so the
// whole document is rejected with a message instead of taking a wrapped-around number.

#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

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
        if (value < static_cast<double>(std::numeric_limits<T>::lowest()) ||
            value > static_cast<double>(std::numeric_limits<T>::max())) {
            throw std::out_of_range(std::string("'") + key + "' is out of range");
        }
        field = member->is_number_float() ? static_cast<T>(value) : member->get<T>();
    } else {
        member->get_to(field);
    }
}
