#version 330 core

// The loading bar, drawn on a quad that covers the canvas: a frame with a fill growing to the
// right with `percent`, fading out over the last part of the loading.

in vec2 texCoord;
out vec4 fragColor;

uniform vec3 borderColor = vec3(0.2, 0.2, 0.2);
uniform vec3 fillColor = vec3(0.4, 0.4, 0.4);
uniform vec3 clearColor = vec3(0.0, 0.0, 0.0);
uniform sampler2D texture0;
uniform vec4 color = vec4(1.0, 1.0, 1.0, 1.0);
uniform float percent = 0.0;
uniform float fadeThreshold = 0.95;

// Strictly between the edges.
bool inside(vec2 point, vec2 position, vec2 size) {
    return point.x > position.x && point.x < position.x + size.x && point.y > position.y && point.y < position.y + size.y;
}

void main() {
    float fadeOut = 1.0;
    if (percent > fadeThreshold) {
        fadeOut = clamp(1.0 - (percent - fadeThreshold) / (1.0 - fadeThreshold), 0.0, 1.0);
    }

    float bw = 0.01;
    float bh = bw * 16.0 / 9.0;

    if (inside(texCoord, vec2(0.2 + bw, 0.4 + bh), vec2((0.6 - 2.0 * bw) * percent, 0.2 - 2.0 * bh))) {
        fragColor = vec4(fillColor, fadeOut);
    } else if (inside(texCoord, vec2(0.2, 0.4), vec2(0.6, 0.2))) {
        fragColor = vec4(borderColor, fadeOut);
    } else {
        fragColor = vec4(clearColor, 0.0);
    }
}
