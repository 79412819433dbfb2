#version 330 core
// The grey fade: each colour mixed towards its luminance by "_LuminosityAmount".
in vec2 vUv;
uniform sampler2D _MainTex;
uniform float _LuminosityAmount;
out vec4 fragColor;

void main() {
  vec4 c = texture(_MainTex, vUv);
  float l = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  fragColor = vec4(mix(c.rgb, vec3(l), clamp(_LuminosityAmount, 0.0, 1.0)), c.a);
}
