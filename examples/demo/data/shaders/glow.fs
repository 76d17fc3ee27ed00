#version 330 core

// First post-processing pass: blooms the bright parts of the picture and splits the colours at
// the edges. `glow` and `aberration` are GNU Rocket tracks: a float uniform named after a track
// is filled in with its value every frame. texture0 is the picture this pass is given.

in vec2 texCoord;
out vec4 fragColor;

uniform sampler2D texture0;
uniform float glow;
uniform float aberration;

// From a small mip level: taps on the full picture would lay sharp copies of the letters around
// them (square blocks around the title); the small level blurs them into one soft glow.
vec3 bright(vec2 uv) {
    vec3 c = textureLod(texture0, uv, 4.0).rgb;
    return max(c - vec3(0.45), vec3(0.0));
}

void main() {
    // Colours pulled apart towards the corners.
    vec2 fromCentre = texCoord - 0.5;
    vec2 shift = fromCentre * (0.003 + 0.02 * aberration);
    vec3 picture = vec3(texture(texture0, texCoord + shift).r, texture(texture0, texCoord).g,
                        texture(texture0, texCoord - shift).b);

    // Bloom: bright texels gathered on a spiral, wider than tall like a lens.
    vec3 bloom = vec3(0.0);
    for (int i = 0; i < 16; i++) {
        float a = float(i) * 2.39996;
        float radius = sqrt(float(i) + 0.5) / 4.0;
        bloom += bright(texCoord + vec2(cos(a) * 0.03, sin(a) * 0.045) * radius);
    }
    fragColor = vec4(picture + bloom * glow * 0.25, 1.0);
}
