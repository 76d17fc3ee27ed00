// The tunnel: the classic polar mapping (angle around the centre, and 1 / distance for depth)
// onto neon rings and panels. The rings kick on every beat of the 120 BPM song (iTime * 2 is
// the time in beats); `tunnelTwist` is a GNU Rocket track, filled in by name.

uniform float tunnelTwist;

void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 p = (fragCoord - 0.5 * iResolution.xy) / iResolution.y;
    float beats = iTime * 2.0;
    float kick = pow(1.0 - fract(beats), 5.0);

    // The centre wanders so the tunnel seems to bend.
    p += 0.12 * vec2(sin(iTime * 0.7), cos(iTime * 0.5));
    float r = length(p);
    float angle = atan(p.y, p.x) / 3.14159265;
    float depth = 0.35 / max(r, 0.001) + iTime * 1.6;
    angle += tunnelTwist * 0.2 * depth;

    // Panels: a grid on the tunnel wall; rings: bright lines every eight panels.
    vec2 wall = vec2(angle * 8.0, depth * 2.0);
    vec2 cell = fract(wall) - 0.5;
    float panel = smoothstep(0.5, 0.42, max(abs(cell.x), abs(cell.y)));
    // Rings fade out as they pass the viewer, where they would fill the picture.
    float ring = exp(-abs(fract(depth * 0.25) - 0.5) * 40.0) * smoothstep(1.1, 0.45, r);

    vec3 base = mix(vec3(0.05, 0.02, 0.12), vec3(0.02, 0.10, 0.18), 0.5 + 0.5 * sin(floor(wall.x) * 1.7));
    vec3 colour = base * panel;
    colour += vec3(1.0, 0.35, 0.15) * ring * (0.6 + 1.4 * kick);
    colour += vec3(0.2, 0.8, 1.0) * (1.0 - panel) * 0.35;

    // Far away is dark: fog by depth, and a glow at the end of the tunnel.
    colour *= smoothstep(0.0, 0.25, r);
    colour += vec3(0.9, 0.5, 1.0) * 0.04 / (r + 0.05);
    fragColor = vec4(colour, 1.0);
}
