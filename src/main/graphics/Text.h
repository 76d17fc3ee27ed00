#pragma once
// What to draw as text and where: the string, its font (not owned: fonts belong to the font
// cache), colour, size, position, scale, rotation and whether it sits on the 2D canvas or in
// the active camera's 3D view. draw() sets the matrices and the drawing colour and lets the
// font draw the string centred on the position. A plain value object.

#include "base/Color.h"

#include <string>

class Font;

class Text {
public:
    explicit Text(std::string text);

    void setFont(Font* font);
    Font* getFont() const { return font; }
    void setSize(double size);
    void setScale(double x, double y, double z);
    // Components 0 to 1.
    void setColor(double r, double g, double b, double a);
    void setPosition(double x, double y, double z);
    void setPerspective2d(bool perspective2d);
    // Degrees about x, y and z, applied in that order.
    void setAngle(double x, double y, double z);
    void setText(std::string text);
    const std::string& getText() const { return text; }

    void draw();
    // Placement, colour and perspective back to the constructor's values; font and string stay.
    void setDefaults();

private:
    Font* font = nullptr;
    Color color = Color(1.0, 1.0, 1.0, 1.0);
    double size = 90.0;
    double position[3] = {0.0, 0.0, 0.0};
    double scale[3] = {1.0, 1.0, 1.0};
    double angle[3] = {0.0, 0.0, 0.0};
    bool perspective2d = true;
    std::string text;
    // "Could not initialize font!" is given once per drawer, not once per frame: a demo whose
    // text definitions take turns between a good and a missing font would repeat it forever.
    bool warnedNoFont = false;
};
