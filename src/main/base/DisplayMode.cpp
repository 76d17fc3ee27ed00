/*
 * Converts display modes to and from JSON; a missing size becomes 0, and a bad one throws before
 * the target changes.
 */
#include "base/DisplayMode.h"

#include "base/JsonFields.h"

void to_json(nlohmann::json& json, const DisplayMode& mode) {
    json = nlohmann::json{{"width", mode.width}, {"height", mode.height}};
}

void from_json(const nlohmann::json& json, DisplayMode& mode) {
    DisplayMode result;
    readJsonField(json, "width", result.width);
    readJsonField(json, "height", result.height);
    mode = result;
}
