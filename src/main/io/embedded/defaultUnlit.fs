#version 330 core

// The default program's fragment stage while no light is active: default.fs with
// activeLightCount 0, the same operations in the same order, so the pixels are the same.

in vec2 texCoord;
in vec4 vertexFragColor;
in vec4 shadowPosition;

out vec4 fragColor;

uniform sampler2D texture0; // diffuse
uniform sampler2DShadow shadow10; // shadow map
uniform vec4 color = vec4(1.0, 1.0, 1.0, 1.0);
uniform bool enableVertexColor = false;
uniform bool drawShadows = false;

void main() {
    fragColor = color;
    if (enableVertexColor) {
        fragColor *= vertexFragColor;
    }
    fragColor *= texture(texture0, texCoord);

    if (drawShadows && shadowPosition.w > 0.0) {
        vec3 mapPosition = shadowPosition.xyz / shadowPosition.w;
        if (all(greaterThanEqual(mapPosition, vec3(0.0))) && all(lessThanEqual(mapPosition, vec3(1.0)))) {
            float visibility = texture(shadow10, vec3(mapPosition.xy, mapPosition.z - 0.002));
            fragColor.rgb *= visibility;
        }
    }

    fragColor = clamp(fragColor, 0.0, 1.0);
}
