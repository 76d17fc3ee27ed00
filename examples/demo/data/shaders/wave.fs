#version 330 core

// A post-processing pass: draws the frame buffer it is given (texture0) with a horizontal
// sine wave running through it. The engine fills time, color and texture0 by itself.

in vec2 texCoord;
out vec4 fragColor;

uniform sampler2D texture0;
uniform float time;
uniform vec4 color = vec4(1.0);
uniform float strength = 0.01;

void main() {
    vec2 uv = texCoord;
    uv.x += strength * sin(uv.y * 40.0 + time * 3.0);
    fragColor = texture(texture0, uv) * color;
}
