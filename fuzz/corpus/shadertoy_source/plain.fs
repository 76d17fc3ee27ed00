#version 330 core
in vec2 texCoord;
out vec4 fragColor;
uniform sampler2D texture0;
void mainImage(out vec4 fragColor, in vec2 fragCoord);
void main() { fragColor = texture(texture0, texCoord); }
