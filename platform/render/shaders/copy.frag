#version 330 core
// The picture as it is.
in vec2 vUv;
uniform sampler2D _MainTex;
out vec4 fragColor;

void main() { fragColor = texture(_MainTex, vUv); }
