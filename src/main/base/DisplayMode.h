#pragma once
// A display mode the start menu can offer: width and height in pixels.

#include <nlohmann/json_fwd.hpp>

struct DisplayMode {
    unsigned width = 0;
    unsigned height = 0;
};

void to_json(nlohmann::json& json, const DisplayMode& mode);
void from_json(const nlohmann::json& json, DisplayMode& mode);
