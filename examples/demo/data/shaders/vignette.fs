#version 330 core

// The last pass: darkens the corners of the picture and fades it in and out with color.a.

in vec2 texCoord;
out vec4 fragColor;

uniform sampler2D texture0;
uniform vec4 color = vec4(1.0);

void main() {
    vec4 picture = texture(texture0, texCoord);
    float distanceFromCentre = length(texCoord - vec2(0.5));
    float vignette = smoothstep(0.8, 0.3, distanceFromCentre);
    fragColor = vec4(picture.rgb * vignette, 1.0) * color;
}
