// Buffer A of the Shadertoy effect: a spark circling the centre over its own last frame, a
// little larger and darker each frame (the definition gives this buffer as its own iChannel0),
// so the sparks of past frames stream outwards.
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    vec2 centred = (fragCoord - 0.5 * iResolution.xy) / iResolution.y;
    vec2 spark = 0.25 * vec2(cos(iTime * 2.0), sin(iTime * 3.0));
    float glow = 0.0003 / dot(centred - spark, centred - spark);
    vec3 previous = texture(iChannel0, 0.5 + (uv - 0.5) * 0.985).rgb * 0.9;
    fragColor = vec4(previous + glow * vec3(1.0, 0.6, 0.2), 1.0);
}
