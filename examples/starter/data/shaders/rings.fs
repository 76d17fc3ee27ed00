// A Shadertoy shader, unchanged: the engine puts Shadertoy's inputs (iTime, iResolution,
// iChannel0...) in front of it. Paste one from Shadertoy here to try it. Here it is the image
// pass of an effect whose iChannel0 is Buffer A (trail.fs), added over the rings.
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = (fragCoord - 0.5 * iResolution.xy) / iResolution.y;
    float rings = sin(length(uv) * 24.0 - iTime * 4.0);
    vec3 colour = 0.5 + 0.5 * cos(iTime + uv.xyx * 3.0 + vec3(0.0, 2.0, 4.0));
    vec3 trail = texture(iChannel0, fragCoord / iResolution.xy).rgb;
    fragColor = vec4(colour * (0.6 + 0.4 * rings) * 0.7 + trail, 1.0);
}
