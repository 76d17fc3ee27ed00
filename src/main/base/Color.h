#pragma once
// An RGBA colour of doubles, normally 0..1 and never clamped. Default: opaque white.

#include <nlohmann/json_fwd.hpp>

class Color {
public:
    Color() = default;
    Color(double r_, double g_, double b_, double a_) : r(r_), g(g_), b(b_), a(a_) {}

    double r = 1.0;
    double g = 1.0;
    double b = 1.0;
    double a = 1.0;
};

void to_json(nlohmann::json& json, const Color& color);
void from_json(const nlohmann::json& json, Color& color);
