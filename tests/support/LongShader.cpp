/*
 * Builds the source text of one long fragment shader by joining pieces: fixed GLSL in raw strings,
 * and parts that loops write out number by number. longShadertoyScene() joins them so that each
 * name is declared before it is used: macros and sizes, the two constant tables, the helpers, the
 * primitive functions, map() over them, then the shading and camera code that calls map(). The
 * text has no version line, no main() and no declarations of iTime or iResolution; whoever
 * compiles it must supply them, as Shadertoy does.
 */
#include "support/LongShader.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace test {

namespace {

// Formats a value as a GLSL float literal. Four fixed decimals keep the decimal point even in
// whole values (6 becomes 6.0000), which matters because GLSL ES does not turn an int into a float
// by itself. The values written here have one digit before the point, so they fit the buffer
// easily.
std::string number(double value) {
    char text[32];
    snprintf(text, sizeof(text), "%.4f", value);
    return text;
}

// The loop that writes the primitive functions and the loop in scene() that calls them both run to
// this count, so map() calls just the functions that exist. Up to 64, each primitive has a palette
// entry of its own; beyond that paletteAt() wraps round and colours repeat.
const int PRIMITIVES = 40;

std::string header() {
    return R"(// A long scene: generated primitives around a ring, a palette, macros as authors use them.
#define PI 3.14159265
#define TAU (2.0 * PI)
#define STEPS 96
#define FAR 40.0
#define saturate(x) clamp(x, 0.0, 1.0)
#define ROT(a) mat2(cos(a), -sin(a), sin(a), cos(a))
#define SMIN(a, b, k) (min(a, b) - pow(max((k) - abs((a) - (b)), 0.0), 2.0) * 0.25 / (k))
#ifdef HIGH_QUALITY
#define AA 2
#else
#define AA 1
#endif

const int PALETTE_SIZE = 64;
const int WEIGHT_COUNT = 256;

)";
}

// Three cosines about a third of a turn apart, moved from -1..1 to 0..1, so the colours go round
// once over the 64 entries. Entry 0 comes out as vec3(1.0000, 0.2591, 0.2591). The last entry gets
// no comma, since GLSL allows none before the closing bracket.
std::string palette() {
    std::string text = "const vec3 PALETTE[PALETTE_SIZE] = vec3[PALETTE_SIZE](\n";
    for (int i = 0; i < 64; i++) {
        double t = i / 64.0;
        text += "    vec3(" + number(0.5 + 0.5 * std::cos(6.2831 * t)) + ", " + number(0.5 + 0.5 * std::cos(6.2831 * (t + 0.33))) + ", " +
                number(0.5 + 0.5 * std::cos(6.2831 * (t + 0.67))) + ")" + (i < 63 ? ",\n" : "\n");
    }
    return text + ");\n\n";
}

std::string weights() {
    std::string text = "const float WEIGHTS[WEIGHT_COUNT] = float[WEIGHT_COUNT](\n";
    for (int row = 0; row < 32; row++) {
        text += "   ";
        for (int column = 0; column < 8; column++) {
            // The rows only break the text into lines; the index runs on across them up to 31 * 8
            // + 7 = 255, the one entry without a comma.
            int i = row * 8 + column;
            text += " " + number(0.5 + 0.5 * std::sin(i * 0.37)) + (i < 255 ? "," : "");
        }
        text += "\n";
    }
    return text + ");\n\n";
}

// weightAt() wraps its index with a mask, which works only while WEIGHT_COUNT is a power of two:
// 256 & 255 gives 0.
std::string helpers() {
    return R"(float hash11(float p) {
    p = fract(p * 0.1031);
    p *= p + 33.33;
    p *= p + p;
    return fract(p);
}

float hash31(vec3 p) {
    p = fract(p * 0.1031);
    p += dot(p, p.zyx + 31.32);
    return fract((p.x + p.y) * p.z);
}

float noise3(vec3 x) {
    vec3 i = floor(x);
    vec3 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(mix(hash31(i + vec3(0, 0, 0)), hash31(i + vec3(1, 0, 0)), f.x),
                   mix(hash31(i + vec3(0, 1, 0)), hash31(i + vec3(1, 1, 0)), f.x), f.y),
               mix(mix(hash31(i + vec3(0, 0, 1)), hash31(i + vec3(1, 0, 1)), f.x),
                   mix(hash31(i + vec3(0, 1, 1)), hash31(i + vec3(1, 1, 1)), f.x), f.y), f.z);
}

float fbm(vec3 p) {
    float value = 0.0;
    float amplitude = 0.5;
    for (int i = 0; i < 5; i++) {
        value += amplitude * noise3(p);
        p = p * 2.03 + vec3(1.7, 9.2, 3.1);
        amplitude *= 0.5;
    }
    return value;
}

vec3 paletteAt(float t) {
    int index = int(mod(t * float(PALETTE_SIZE), float(PALETTE_SIZE)));
    return PALETTE[index];
}

float weightAt(int i) {
    return WEIGHTS[i & (WEIGHT_COUNT - 1)];
}

float sdBox(vec3 p, vec3 b) {
    vec3 q = abs(p) - b;
    return length(max(q, 0.0)) + min(max(q.x, max(q.y, q.z)), 0.0);
}

float sdTorus(vec3 p, vec2 t) {
    vec2 q = vec2(length(p.xz) - t.x, p.y);
    return length(q) - t.y;
}

float sdCapsule(vec3 p, vec3 a, vec3 b, float r) {
    vec3 pa = p - a;
    vec3 ba = b - a;
    float h = saturate(dot(pa, ba) / dot(ba, ba));
    return length(pa - ba * h) - r;
}

)";
}

// One primitive of the ring: a folded shape, each a little different.
std::string primitive(int i) {
    // 6.2831 * i is already a double when it is divided, so the integer count does not truncate
    // the angle.
    double angle = 6.2831 * i / PRIMITIVES;
    std::string n = std::to_string(i);
    std::string text;
    text += "// Primitive " + n + " of the ring: a " + (i % 3 == 0 ? "box" : i % 3 == 1 ? "torus" : "capsule") +
            " folded twice, turning with the time,\n";
    text += "// its surface raised by its weight from the table.\n";
    text += "float primitive" + n + "(vec3 p) {\n";
    text += "    p -= vec3(" + number(6.0 * std::cos(angle)) + ", " + number(0.4 * std::sin(angle * 3.0)) + ", " + number(6.0 * std::sin(angle)) + ");\n";
    text += "    p.xz *= ROT(" + number(angle) + " + iTime * 0.2);\n";
    text += "    float scale = 1.0;\n";
    text += "    for (int i = 0; i < 2; i++) {\n";
    // The remainders by 3, 5 and 7 repeat together only after 105 primitives, so no two of the 40
    // share the same shape, offset and turn. Primitive 7 is a torus with offset 0.2000 and turn
    // 0.4000.
    text += "        p = abs(p) - vec3(" + number(0.2 + 0.01 * (i % 7)) + ", 0.15, 0.1);\n";
    text += "        p.xy *= ROT(" + number(0.3 + 0.05 * (i % 5)) + ");\n";
    // Two folds leave scale at 0.81. It shrinks the shape's size but not p, so the distance needs
    // no correction afterwards.
    text += "        scale *= 0.9;\n";
    text += "    }\n";
    if (i % 3 == 0) {
        text += "    float d = sdBox(p, vec3(0.35, 0.5, 0.35) * scale);\n";
    } else if (i % 3 == 1) {
        text += "    float d = sdTorus(p, vec2(0.4, 0.12) * scale);\n";
    } else {
        text += "    float d = sdCapsule(p, vec3(0.0, -0.4, 0.0), vec3(0.0, 0.4, 0.0), 0.18 * scale);\n";
    }
    text += "    d -= 0.02 * weightAt(" + n + ");\n";
    text += "    return d;\n";
    text += "}\n\n";
    return text;
}

std::string scene() {
    std::string text = "// The ring, each primitive blended into the next; the index of the nearest for its colour.\n";
    text += "vec2 map(vec3 p) {\n";
    // The ground starts the blend with index -1.0, which shade() tells apart from the primitives
    // (0 and up) and from the -2.0 that march() returns for a miss.
    text += "    vec2 result = vec2(p.y + 1.0 + 0.1 * fbm(p * 0.5), -1.0);\n";
    text += "    float d;\n";
    for (int i = 0; i < PRIMITIVES; i++) {
        std::string n = std::to_string(i);
        text += "    d = primitive" + n + "(p);\n";
        // Both arguments read the old result.x, because the vec2 is built before it is assigned.
        // Split into two statements, the second would compare d with the distance already blended.
        text += "    result = vec2(SMIN(result.x, d, 0.2), d < result.x ? " + n + ".0 : result.y);\n";
    }
    text += "    return result;\n}\n\n";
    return text;
}

// march() keeps the index -2.0 both when a ray passes FAR and when it uses up STEPS, so either way
// shade() draws sky. The hit threshold grows with the distance: 0.01 at t = 10.
std::string rendering() {
    return R"(// The normal by the tetrahedron technique, in a loop so that map() is compiled once here.
vec3 normalAt(vec3 p) {
    vec3 n = vec3(0.0);
    for (int i = 0; i < 4; i++) {
        vec3 e = 0.5773 * (2.0 * vec3(float(((i + 3) >> 1) & 1), float((i >> 1) & 1), float(i & 1)) - 1.0);
        n += e * map(p + 0.001 * e).x;
    }
    return normalize(n);
}

// Shadows of the ground only: a shadow march would compile map() once more.
float groundShadow(vec3 p, vec3 light) {
    return p.y < -0.8 ? 0.6 + 0.4 * saturate(length(p.xz) / 6.0) : 1.0;
}

vec2 march(vec3 ro, vec3 rd) {
    float t = 0.0;
    float id = -2.0;
    for (int i = 0; i < STEPS; i++) {
        vec2 h = map(ro + rd * t);
        if (h.x < 0.001 * t) {
            id = h.y;
            break;
        }
        t += h.x;
        if (t > FAR) {
            break;
        }
    }
    return vec2(t, id);
}

vec3 shade(vec3 ro, vec3 rd) {
    vec3 sky = vec3(0.05, 0.08, 0.25) + 0.05 * rd.y;
    vec2 hit = march(ro, rd);
    if (hit.y < -1.5) {
        return sky;
    }
    vec3 p = ro + rd * hit.x;
    vec3 n = normalAt(p);
    vec3 light = normalize(vec3(0.6, 0.8, -0.4));
    float diffuse = saturate(dot(n, light)) * groundShadow(p, light);
    vec3 albedo = hit.y < 0.0 ? vec3(0.3) : paletteAt(hit.y / float(PALETTE_SIZE) + 0.1 * iTime);
    vec3 colour = albedo * (0.2 + 0.8 * diffuse);
    return mix(colour, sky, saturate(hit.x / FAR));
}

// Filmic tone mapping (the ACES fit): bright highlights roll off instead of clipping.
vec3 toneMap(vec3 colour) {
    const float a = 2.51;
    const float b = 0.03;
    const float c = 2.43;
    const float d = 0.59;
    const float e = 0.14;
    return saturate((colour * (a * colour + b)) / (colour * (c * colour + d) + e));
}

// Darker corners, as a lens gives them.
float vignette(vec2 uv) {
    uv *= 1.0 - uv.yx;
    float amount = uv.x * uv.y * 15.0;
    return pow(amount, 0.25);
}

// A little noise against banding in the dark gradients of the sky.
vec3 dither(vec3 colour, vec2 fragCoord) {
    float grain = hash11(dot(fragCoord, vec2(12.9898, 78.233)) + fract(iTime));
    return colour + (grain - 0.5) / 255.0;
}

// Lift, gamma and gain per channel: the grade of the whole picture.
vec3 grade(vec3 colour) {
    vec3 lift = vec3(0.02, 0.01, 0.03);
    vec3 gamma = vec3(1.0, 0.98, 1.02);
    vec3 gain = vec3(1.05, 1.0, 0.97);
    colour = colour * gain + lift * (1.0 - colour);
    return pow(max(colour, 0.0), 1.0 / gamma);
}

// A slow colour cycle of the palette, for the rim of the ring.
vec3 rimColour(float t) {
    vec3 a = paletteAt(t);
    vec3 b = paletteAt(t + 0.5);
    return mix(a, b, 0.5 + 0.5 * sin(TAU * t));
}

void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec3 total = vec3(0.0);
    for (int x = 0; x < AA; x++) {
        for (int y = 0; y < AA; y++) {
            vec2 offset = vec2(float(x), float(y)) / float(AA) - 0.5;
            vec2 uv = (fragCoord + offset - 0.5 * iResolution.xy) / iResolution.y;
            vec3 ro = vec3(0.0, 2.5, -9.0);
            vec3 rd = normalize(vec3(uv, 1.6));
            rd.yz *= ROT(0.25);
            total += shade(ro, rd);
        }
    }
    vec3 colour = total / float(AA * AA);
    colour += 0.02 * rimColour(0.05 * iTime);
    colour = grade(toneMap(colour));
    colour *= vignette(fragCoord / iResolution.xy);
    colour = dither(colour, fragCoord);
    fragColor = vec4(pow(colour, vec3(0.4545)), 1.0);
}
)";
}

}  // namespace

std::string longShadertoyScene() {
    std::string text = header() + palette() + weights() + helpers();
    for (int i = 0; i < PRIMITIVES; i++) {
        text += primitive(i);
    }
    return text + scene() + rendering();
}

}  // namespace test
