// The night sky of the title: stars, and aurora curtains drifting over them. A Shadertoy-style
// shader: only mainImage; the engine adds the header with iTime, iResolution and the rest.

float hash(vec2 p) {
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), f.x), f.y);
}

void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    vec2 p = (fragCoord - 0.5 * iResolution.xy) / iResolution.y;

    // Deep blue at the top to violet at the horizon.
    vec3 colour = mix(vec3(0.10, 0.03, 0.16), vec3(0.01, 0.02, 0.07), uv.y);

    // Stars: one per cell at most, twinkling.
    vec2 cell = floor(fragCoord / 6.0);
    float star = step(0.992, hash(cell));
    float twinkle = 0.6 + 0.4 * sin(iTime * 3.0 + hash(cell + 7.0) * 40.0);
    colour += vec3(0.8, 0.85, 1.0) * star * twinkle * smoothstep(0.1, 0.6, uv.y);

    // Three aurora curtains: bright where a wavy line crosses, fading upwards.
    for (int i = 0; i < 3; i++) {
        float fi = float(i);
        float x = p.x * (1.2 + 0.3 * fi) + iTime * (0.04 + 0.02 * fi) + fi * 3.7;
        float line = 0.05 + 0.12 * fi + 0.12 * noise(vec2(x * 2.0, fi)) + 0.05 * sin(x * 5.0 + iTime * 0.5);
        float d = p.y - line;
        float curtain = exp(-abs(d) * 18.0) + smoothstep(0.0, 0.45, d) * exp(-d * 4.0) * 0.6;
        curtain *= 0.55 + 0.45 * noise(vec2(x * 14.0, iTime * 0.3 + fi));
        vec3 tint = mix(vec3(0.1, 0.9, 0.6), vec3(0.8, 0.2, 0.9), fi * 0.5 + 0.25 * sin(x));
        colour += tint * curtain * 0.35;
    }

    // A low haze on the horizon where the title stands.
    colour += vec3(0.9, 0.35, 0.2) * 0.12 * exp(-abs(p.y + 0.05) * 6.0);
    fragColor = vec4(colour, 1.0);
}
