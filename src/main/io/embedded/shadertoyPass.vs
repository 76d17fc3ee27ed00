#version 330 core

// Vertex shader of a Shadertoy pass: the full-screen quad in clip space, texCoord 0 to 1 across
// it, so the Shadertoy header's fragCoord lands on pixel centres.

layout(location = 0) in vec3 vertexPosition;
layout(location = 1) in vec2 vertexTexCoord;

out vec2 texCoord;

void main() {
    texCoord = vertexTexCoord;
    gl_Position = vec4(vertexPosition.xy, 0.0, 1.0);
}
