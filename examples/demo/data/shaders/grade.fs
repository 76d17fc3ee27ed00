#version 330 core

// Last pass: colour grading, vignette, film grain, the flash on phrase starts and the fade to
// and from black. `flash` and `fade` are GNU Rocket tracks filled in by name; `time` is the
// demo time.

in vec2 texCoord;
out vec4 fragColor;

uniform sampler2D texture0;
uniform float time;
uniform float flash;
uniform float fade;

void main() {
    vec3 c = texture(texture0, texCoord).rgb;
    // Teal shadows, warm highlights, a gentle S-curve.
    float luma = dot(c, vec3(0.299, 0.587, 0.114));
    c = mix(c * vec3(0.85, 1.0, 1.1), c * vec3(1.1, 1.0, 0.9), smoothstep(0.2, 0.8, luma));
    c = c * c * (3.0 - 2.0 * c);

    float vignette = smoothstep(0.95, 0.35, length((texCoord - 0.5) * vec2(1.3, 1.0)));
    float grain = fract(sin(dot(texCoord * 1000.0 + fract(time) * 37.0, vec2(12.9898, 78.233))) * 43758.5453);
    c = c * mix(0.35, 1.0, vignette) + (grain - 0.5) * 0.04;
    c = mix(c, vec3(1.0), clamp(flash, 0.0, 1.0));
    fragColor = vec4(c * clamp(fade, 0.0, 1.0), 1.0);
}
