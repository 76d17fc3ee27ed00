/*
 * Converts colours to and from JSON. Reading fills a fresh opaque white colour first, so a field
 * that throws leaves the target unchanged.
 */
#include "base/Color.h"

#include "base/JsonFields.h"

void to_json(nlohmann::json& json, const Color& color) {
    json = nlohmann::json{{"r", color.r}, {"g", color.g}, {"b", color.b}, {"a", color.a}};
}

void from_json(const nlohmann::json& json, Color& color) {
    Color result;
    readJsonField(json, "r", result.r);
    readJsonField(json, "g", result.g);
    readJsonField(json, "b", result.b);
    readJsonField(json, "a", result.a);
    color = result;
}
