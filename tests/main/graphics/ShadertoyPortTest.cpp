// Shaders written for Shadertoy run unchanged: every input Shadertoy offers is declared and
// filled, and the idioms its authors use compile. Small shaders of our own, each drawn
// full-screen through the framework in its own second of one demo.

#include "Logger.h"
#include "Settings.h"
#include "support/PlayerRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns a table of shader sources into one demo and checks that each of them draws. A toy's table
// index N ties everything together: its source is written to toyN.fs, Demo.js shows it from second
// N to N + 1, and the frame at N + 0.5 is read back and its near-black pixels are counted. The
// project files are all written before the player starts. The log is captured from startup to the
// last frame and must hold no error or warning header, so a toy can also fail the test by what it
// logs.
struct Toy {
    const char* name;
    // Holds just mainImage and its helpers, with no main() and no uniform declarations, so
    // iResolution, iTime and the other inputs have to come from the framework.
    const char* source;
    // The images drawn, as a Demo.js value: the canvas-sized white picture unless given.
    const char* images = "'_embedded/defaultWhite.png'";
};

// Near-black means failure, so a new entry must keep one colour channel at 20 of 255 or more on
// nearly all pixels, whatever its inputs are. Hence the constant bases: in "clocks" red is 0.2 +
// 0.5 * day, which is still about 51 at midnight.
const Toy TOYS[] = {
    {"plasma", R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    float v = sin(uv.x * 10.0 + iTime) + sin(uv.y * 7.0 - iTime);
    fragColor = vec4(0.5 + 0.5 * cos(v + vec3(0.0, 2.0, 4.0)), 1.0);
})"},
    {"mouse", R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 m = iMouse.xy / iResolution.xy;
    float held = iMouse.z > 0.0 ? 1.0 : 0.0;
    fragColor = vec4(0.3 + m.x, 0.6 - 0.3 * held, 0.4 + m.y, 1.0);
})"},
    {"channel", R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    vec3 size = iChannelResolution[0];
    float known = size.x > 0.0 && size.y > 0.0 ? 1.0 : 0.0;
    fragColor = texture(iChannel0, uv) * vec4(0.5, 0.5 * known, 0.8, 1.0);
})"},
    {"clocks", R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    float day = iDate.w / 86400.0;
    float channel = fract(iChannelTime[0] + iChannelTime[3]);
    fragColor = vec4(0.2 + 0.5 * day, 0.3 + 0.5 * channel, iDate.x > 2000.0 ? 0.7 : 0.0, 1.0);
})"},
    {"frames", R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    float f = float(iFrame % 60) / 60.0;
    fragColor = vec4(0.3 + 0.5 * f, 0.3 + clamp(iTimeDelta, 0.0, 0.5), 0.3 + clamp(iFrameRate / 120.0, 0.0, 0.5), 1.0);
})"},
    {"sample rate", R"(
#ifdef GL_ES
precision mediump float;
#endif
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    fragColor = vec4(0.4, 0.3 + 0.3 * clamp(iSampleRate / 96000.0, 0.0, 1.0), 0.6, 1.0);
})"},
    {"fractal", R"(
#define ITERATIONS 48
const float ZOOM = 1.5;
mat2 rotate(float a) { float c = cos(a), s = sin(a); return mat2(c, -s, s, c); }
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 c = (fragCoord - 0.5 * iResolution.xy) / iResolution.y * ZOOM * 2.0 - vec2(0.5, 0.0);
    c *= rotate(0.1 * iTime);
    vec2 z = vec2(0.0);
    int n = 0;
    for (int i = 0; i < ITERATIONS; i++) {
        z = vec2(z.x * z.x - z.y * z.y, 2.0 * z.x * z.y) + c;
        if (dot(z, z) > 4.0) break;
        n++;
    }
    float t = float(n) / float(ITERATIONS);
    fragColor = vec4(0.2 + vec3(t, t * t, sqrt(t)) * 0.8, 1.0);
})"},
    {"raymarch", R"(
float map(vec3 p) { return length(p) - 1.0; }
vec3 normalAt(vec3 p) {
    vec2 e = vec2(0.001, 0.0);
    return normalize(vec3(map(p + e.xyy) - map(p - e.xyy), map(p + e.yxy) - map(p - e.yxy), map(p + e.yyx) - map(p - e.yyx)));
}
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = (2.0 * fragCoord - iResolution.xy) / iResolution.y;
    vec3 ro = vec3(0.0, 0.0, -3.0);
    vec3 rd = normalize(vec3(uv, 1.5));
    float t = 0.0;
    vec3 col = vec3(0.1, 0.2, 0.4);
    for (int i = 0; i < 64; i++) {
        float d = map(ro + rd * t);
        if (d < 0.001) { col = vec3(0.3) + 0.7 * max(dot(normalAt(ro + rd * t), normalize(vec3(1.0, 1.0, -1.0))), 0.0); break; }
        t += d;
        if (t > 20.0) break;
    }
    fragColor = vec4(col, 1.0);
})"},
    {"texel fetch", R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    ivec2 size = textureSize(iChannel0, 0);
    vec4 texel = texelFetch(iChannel0, ivec2(fragCoord) % size, 0);
    vec4 blurred = textureLod(iChannel0, fragCoord / iResolution.xy, 2.0);
    fragColor = vec4(0.5 * (texel.rgb + blurred.rgb) * vec3(0.9, 0.6, 0.3), 1.0);
})"},
    {"hexagons", R"(
struct Cell { vec2 id; float edge; };
Cell hexCell(vec2 p, out vec2 local) {
    const vec2 s = vec2(1.0, 1.7320508);
    vec4 c = floor(vec4(p, p - vec2(0.5, 1.0)) / s.xyxy) + 0.5;
    vec4 h = vec4(p - c.xy * s, p - (c.zw + 0.5) * s);
    local = dot(h.xy, h.xy) < dot(h.zw, h.zw) ? h.xy : h.zw;
    vec2 a = abs(local);
    Cell cell;
    cell.id = dot(h.xy, h.xy) < dot(h.zw, h.zw) ? c.xy : c.zw + 0.5;
    cell.edge = 0.5 - max(dot(a, s * 0.5), a.x);
    return cell;
}
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 p = fragCoord / iResolution.y * 8.0;
    vec2 local;
    Cell cell = hexCell(p, local);
    float line = smoothstep(0.0, fwidth(cell.edge) * 2.0, cell.edge);
    float hue = mod(cell.id.x * 0.13 + cell.id.y * 0.29 + iTime * 0.1, 1.0);
    vec3 col = 0.5 + 0.5 * cos(6.2831 * (hue + vec3(0.0, 0.33, 0.67)));
    fragColor = vec4(mix(vec3(0.15), col, line), atan(local.y, local.x) * 0.0 + 1.0);
})"},
    // Shadertoy's music input on iChannel1: the spectrum row (silent here) and the waveform
    // row, 0.5 while nothing plays.
    {"music", R"(
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    float spectrum = texture(iChannel1, vec2(uv.x, 0.25)).x;
    float wave = texture(iChannel1, vec2(uv.x, 0.75)).x;
    fragColor = vec4(wave, 0.2 + spectrum, abs(wave - 0.5) < 0.01 ? 0.6 : 0.0, 1.0);
})",
     "['_embedded/defaultWhite.png', 'music0']"},
};

TEST(ShadertoyPortTest, ShadersInShadertoysIdiomDrawUnchanged) {
    test::PlayerRun run;
    // Also sets the scene duration and the script length, so a new table entry extends the demo by
    // itself. With 11 toys the last one runs from 10 to 11.
    const size_t count = sizeof(TOYS) / sizeof(TOYS[0]);
    std::string demo = "Demo.prototype.init = function() {\n"
                       "    this.loader.setScene('main', {useFbo: false});\n"
                       "    this.loader.addAnimation([\n";
    for (size_t i = 0; i < count; i++) {
        // Named by index because some toy names contain spaces.
        std::string file = "toy" + std::to_string(i) + ".fs";
        run.write(file, TOYS[i].source);
        // The images value goes in without added quotes, since it is already JavaScript: a quoted
        // name or an array of names. The comma left after the last entry is valid in an array
        // literal.
        demo += "        {start: " + std::to_string(i) + ", duration: 1, layer: 1, image: " + TOYS[i].images + ", shader: {name: '" +
                file + "'}},\n";
    }
    demo += "    ]);\n    this.loader.addSceneToTimeline([{scene: 'main', start: 0, duration: " + std::to_string(count) +
            ", layer: 1}]);\n};\n";
    run.write("Demo.js", demo);
    run.write("script.json", R"({"song": "", "length": )" + std::to_string(count) + "}");

    // Set before the capture so that it holds during startup too; the last check relies on
    // warnings being logged.
    Settings::logger.logLevel = LOG_LEVEL_WARNING;
    std::string log = test::captureOutput([&]() {
        // A failed ASSERT returns from the lambda only: the frames are skipped, but the log checks
        // below still run and print what was logged.
        ASSERT_TRUE(run.start(128, 72));
        for (size_t i = 0; i < count; i++) {
            // The middle of the toy's second, well away from the moments when one toy gives way to
            // the next.
            run.renderAt(static_cast<double>(i) + 0.5);
            test::RgbaImage canvas = run.canvas();
            // Every toy above paints every pixel with at least one channel well above black.
            size_t dark = 0;
            // Four bytes per pixel. Adding 3 to p, rather than subtracting it from the size,
            // avoids unsigned wraparound on an empty image.
            for (size_t p = 0; p + 3 < canvas.pixels.size(); p += 4) {
                // All three colours must be low, so a pure dark blue of 51 does not count. Alpha
                // is ignored.
                if (canvas.pixels[p] < 20 && canvas.pixels[p + 1] < 20 && canvas.pixels[p + 2] < 20) {
                    dark++;
                }
            }
            // Bytes / 4 is the pixel count, and a tenth of that is the limit: 128 x 72 gives 9216
            // pixels, so 921 dark ones fail. An empty image fails too, as 0 is not less than 0.
            EXPECT_LT(dark, canvas.pixels.size() / 4 / 10) << TOYS[i].name << " drew black";
        }
    });
    EXPECT_TRUE(test::logHeaders(log, "ERROR").empty()) << log;
    EXPECT_TRUE(test::logHeaders(log, "WARNING").empty()) << log;
}

}  // namespace
