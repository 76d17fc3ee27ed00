#version 330 core

// The default program's vertex stage while no light is active: only what default.fs reads on
// its unlit path, computed as default.vs computes it. A software rasteriser interpolates every
// output of a stage for every pixel, and the lit outputs of default.vs cost several times the
// picture itself on a full-screen quad.

// The vertex layout every mesh and quad uploads.
layout(location = 0) in vec3 vertexPosition;
layout(location = 1) in vec2 vertexTexCoord;
layout(location = 3) in vec4 vertexColor;

uniform mat4 mvp;
uniform mat4 shadowMvp;

out vec4 shadowPosition;
out vec2 texCoord;
out vec4 vertexFragColor;

void main() {
    vec4 position = vec4(vertexPosition, 1.0);
    gl_Position = mvp * position;
    shadowPosition = shadowMvp * position;
    texCoord = vertexTexCoord;
    vertexFragColor = vertexColor;
}
