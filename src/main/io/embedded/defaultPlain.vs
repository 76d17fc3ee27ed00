#version 330 core

// Vertex shader of the shadow pass program: default.vs with the vertex jitter switched on.

#define MAX_LIGHTS 4
#define LIGHT_DIRECTIONAL 1
#define LIGHT_POINT 2
#define LIGHT_SPOT 3

struct Light {
    int type;
    vec3 position;
    vec3 direction;
    vec4 diffuse;
    vec4 ambient;
    vec4 specular;
};

// The vertex layout every mesh and quad uploads.
layout(location = 0) in vec3 vertexPosition;
layout(location = 1) in vec2 vertexTexCoord;
layout(location = 2) in vec3 vertexNormal;
layout(location = 3) in vec4 vertexColor;

uniform mat4 mvp;
uniform mat4 shadowMvp;
uniform mat4 view;
uniform mat4 model;
uniform mat4 projection;
uniform mat3 normalMatrix;
uniform int activeLightCount = 0;
uniform float time = 1.0;
uniform Light light[MAX_LIGHTS];
uniform float statueXnoiserator = 0.0;
uniform int allowNoiserator = 0;

out vec4 shadowPosition;
out vec2 texCoord;
out vec4 vertexFragColor;
out vec3 normal;
out vec3 lightDirection;
out vec3 eye;

// Where each active light is, seen from the vertex, in view space (unit length).
out vec3 lightToward[MAX_LIGHTS];

// The last active light's values, for fragment shaders written against one light.
out LightCalc {
    vec4 diffuse;
    vec4 ambient;
    vec4 specular;
    vec3 toLight;
} lightOut;

float rand(vec2 co) {
    return fract(sin(dot(co, vec2(12.9898, 78.233) + time)) * 43758.5453);
}

void main() {
    vec4 position = vec4(vertexPosition, 1.0);
    gl_Position = mvp * position;

    // Each step uses the coordinates the previous one already moved.
    if (statueXnoiserator > 0.0) {
        gl_Position.x += rand(gl_Position.xy) * statueXnoiserator;
        gl_Position.y += rand(gl_Position.xz) * statueXnoiserator;
        gl_Position.z += rand(gl_Position.yz) * statueXnoiserator;
    }

    shadowPosition = shadowMvp * position;
    texCoord = vertexTexCoord;
    vertexFragColor = vertexColor;

    // Lighting works in view space, where the normal matrix puts the normals and the
    // viewer sits at the origin.
    if (activeLightCount > 0) {
        vec3 viewPosition = (view * model * position).xyz;
        eye = length(viewPosition) > 0.0 ? normalize(-viewPosition) : vec3(0.0, 0.0, 1.0);
        normal = normalize(normalMatrix * vertexNormal);
        for (int i = 0; i < activeLightCount && i < MAX_LIGHTS; i++) {
            vec3 toward;
            if (light[i].type == LIGHT_DIRECTIONAL) {
                toward = (view * vec4(-light[i].direction, 0.0)).xyz;
            } else {
                toward = (view * vec4(light[i].position, 1.0)).xyz - viewPosition;
            }
            // A light with no direction (or at the vertex itself) shines from the viewer
            // rather than making the picture NaN.
            toward = length(toward) > 1e-6 ? normalize(toward) : eye;
            lightToward[i] = toward;
            lightOut.toLight = toward;
            lightOut.diffuse = light[i].diffuse;
            lightOut.ambient = light[i].ambient;
            lightOut.specular = light[i].specular;
        }
    }
}
