#version 330 core

// Default fragment shader: the drawing colour times the diffuse texture, or Blinn-Phong style
// lighting with the material and every active light, optionally darkened by the shadow map.

#define MAX_LIGHTS 4
#define LIGHT_DIRECTIONAL 1
#define LIGHT_POINT 2
#define LIGHT_SPOT 3

// The same declaration as in default.vs: the stages share the uniform.
struct Light {
    int type;
    vec3 position;
    vec3 direction;
    vec4 diffuse;
    vec4 ambient;
    vec4 specular;
};

struct Material {
    vec4 diffuse;
    vec4 ambient;
    vec4 specular;
    float shininess;
};

in vec2 texCoord;
in vec4 vertexFragColor;
in vec3 normal;
in vec3 eye;
in vec4 shadowPosition;
in vec3 lightToward[MAX_LIGHTS];

in LightCalc {
    vec4 diffuse;
    vec4 ambient;
    vec4 specular;
    vec3 toLight;
} lightIn;

out vec4 fragColor;

uniform sampler2D texture0; // diffuse
uniform sampler2D texture1; // ambient, or a depth image
uniform sampler2D texture2; // specular
uniform sampler2D texture3; // normal map
uniform sampler2DShadow shadow10; // shadow map
uniform vec4 color = vec4(1.0, 1.0, 1.0, 1.0);
uniform bool enableVertexColor = false;
uniform int activeLightCount = 0;
uniform Light light[MAX_LIGHTS];
uniform float shadowTransparency = 0.5;
uniform bool drawShadows = false;
uniform Material material = Material(vec4(1.0, 1.0, 1.0, 1.0), vec4(1.0, 1.0, 1.0, 1.0), vec4(1.0, 1.0, 1.0, 1.0), 10.0);

// A depth image in texture1 as linear grey.
vec4 calculateDepthColor() {
    float near = 1.0;
    float far = 1000.0;
    float z = texture(texture1, texCoord).r;
    float depth = (2.0 * near) / (far + near - z * (far - near));
    return vec4(depth, depth, depth, 1.0);
}

void main() {
    fragColor = color;
    if (enableVertexColor) {
        fragColor *= vertexFragColor;
    }

    if (activeLightCount > 0) {
        vec4 baseColor = fragColor;
        vec3 fragEye = normalize(eye);
        vec3 fragNormal = normalize(normal);
        vec4 diffuseTexel = texture(texture0, texCoord);
        vec4 ambientTexel = texture(texture1, texCoord);
        vec4 specularTexel = texture(texture2, texCoord);
        fragColor = vec4(0.0);
        for (int i = 0; i < activeLightCount && i < MAX_LIGHTS; i++) {
            vec3 fragToLight = normalize(lightToward[i]);
            float facing = dot(fragNormal, fragToLight);
            vec4 ambient = material.ambient * light[i].ambient * ambientTexel;
            vec4 diffuse = material.diffuse * light[i].diffuse * clamp(facing, 0.0, 1.0) * diffuseTexel;
            vec4 specular = vec4(0.0);
            if (facing > 0.0) {
                vec3 halfVector = normalize(fragToLight + fragEye);
                specular = material.specular * light[i].specular * pow(max(dot(fragNormal, halfVector), 0.0), material.shininess) *
                           specularTexel;
            }
            fragColor += baseColor * (ambient + diffuse + specular);
        }
    } else {
        fragColor *= texture(texture0, texCoord);
    }

    // shadowPosition is in the light's clip space mapped to 0..1: divided by w it is the
    // map's texel and depth. Points behind the light or outside its view are lit; the small
    // offset keeps a lit surface from shadowing itself at the map's precision.
    if (drawShadows && shadowPosition.w > 0.0) {
        vec3 mapPosition = shadowPosition.xyz / shadowPosition.w;
        if (all(greaterThanEqual(mapPosition, vec3(0.0))) && all(lessThanEqual(mapPosition, vec3(1.0)))) {
            float visibility = texture(shadow10, vec3(mapPosition.xy, mapPosition.z - 0.002));
            fragColor.rgb *= visibility;
        }
    }

    fragColor = clamp(fragColor, 0.0, 1.0);
}
