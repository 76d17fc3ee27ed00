#include "graphics/Text.h"

#include "Logger.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/LightManager.h"
#include "graphics/ShaderProgram.h"
#include "math/TransformationMatrix.h"

Text::Text(std::string text_) : text(std::move(text_)) {}

void Text::setFont(Font* font_) {
    font = font_;
}

void Text::setSize(double size_) {
    size = size_;
}

void Text::setScale(double x, double y, double z) {
    scale[0] = x;
    scale[1] = y;
    scale[2] = z;
}

void Text::setColor(double r, double g, double b, double a) {
    color = Color(r, g, b, a);
}

void Text::setPosition(double x, double y, double z) {
    position[0] = x;
    position[1] = y;
    position[2] = z;
}

void Text::setPerspective2d(bool perspective2d_) {
    perspective2d = perspective2d_;
}

void Text::setAngle(double x, double y, double z) {
    angle[0] = x;
    angle[1] = y;
    angle[2] = z;
}

void Text::setText(std::string text_) {
    text = std::move(text_);
}

void Text::draw() {
    if (font == nullptr) {
        if (!warnedNoFont) {
            LOG_WARNING("Could not initialize font!");
            warnedNoFont = true;
        }
        return;
    }
    Graphics::getInstance().setColor(color);

    TransformationMatrix& matrix = TransformationMatrix::getInstance();
    if (perspective2d) {
        matrix.perspective2d();
    } else {
        matrix.perspective3d();
    }
    matrix.translate(position[0], position[1], position[2]);
    matrix.rotateX(angle[0]);
    matrix.rotateY(angle[1]);
    matrix.rotateZ(angle[2]);
    // Glyphs are laid out at five times the size and drawn at a tenth: the default size 90
    // gives text 45 canvas units high.
    matrix.scale(0.1 * scale[0], 0.1 * scale[1], 1.0);

    // Glyphs are coverage tinted by the colour, not a lit surface: the lit default shader would
    // multiply only its diffuse term by the coverage and show the quads in ambient colour, or
    // nothing, depending on the lights. The lights stay as they were for what comes next.
    LightManager& lights = LightManager::getInstance();
    bool lighting = lights.getLighting();
    lights.setLighting(false);
    ShaderProgram::useCurrentBind();
    font->drawText(0.0, 0.0, 0.0, 5.0 * size, text);
    lights.setLighting(lighting);
}

void Text::setDefaults() {
    color = Color(1.0, 1.0, 1.0, 1.0);
    position[0] = position[1] = position[2] = 0.0;
    scale[0] = scale[1] = scale[2] = 1.0;
    angle[0] = angle[1] = angle[2] = 0.0;
    perspective2d = true;
}
