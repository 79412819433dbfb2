#version 330 core
// Vertex colour times the texture; text takes its coverage from the atlas's red channel.
in vec4 vColor;
in vec2 vUv;

uniform int uTexture;  // 0 none, 1 colour, 2 text coverage
uniform sampler2D _MainTex;

out vec4 fragColor;

void main() {
  vec4 c = vColor;
  if (uTexture == 1) c *= texture(_MainTex, vUv);
  else if (uTexture == 2) c.a *= texture(_MainTex, vUv).r;
  fragColor = c;
}
