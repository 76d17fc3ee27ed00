// A Shadertoy-style shader: it only defines mainImage. The engine puts the Shadertoy header
// (iTime, iResolution, iChannel0...) in front of it, so a shader from Shadertoy works as it is.
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    float t = iTime * 0.6;
    float v = sin(uv.x * 10.0 + t);
    v += sin((uv.y * 10.0 + t) * 0.7);
    v += sin((uv.x + uv.y) * 8.0 + t * 1.3);
    vec2 centre = uv * 2.0 - 1.0;
    v += sin(length(centre) * 12.0 - t * 2.0);
    vec3 colour = 0.5 + 0.5 * cos(v + vec3(0.0, 2.0, 4.0));
    fragColor = vec4(colour, 1.0);
}
