#version 330 core
const int SIDE = 1 << 3;
const float SCALE = float(SIDE) * 0.5;
struct Cell { vec4 v[SIDE]; float w; };
uniform Lights { vec4 position[4]; } lights[2];
Cell cells[SIDE][2];
const float TABLE[] = float[](1.0, -2.0, 3.0, 4.0);
out vec4 color;
float pick(float a[4], int i) { return a[i & 3]; }
void main() {
    vec3 pts[min(SIDE, 64)];
    if (SCALE > 1.0) { color = vec4(TABLE[1] + cells[0][1].v[2].x); } else if (SCALE < 0.5) color = vec4(0.0); else { color.x = 1.0; }
    for (int i = 0; i < SIDE; i++) { pts[i] = vec3(float(i)); }
    color.xyz += pts[3].xyz * (SCALE > 2.0 ? 1.0 : 0.5);
}
