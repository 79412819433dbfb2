#version 330 core
// The ground pass: the picture with what lies far behind faded into "_FogColor", read from the
// camera's depth texture (window depth past "_FogStart").
in vec2 vUv;
uniform sampler2D _MainTex;
uniform sampler2D _CameraDepthTexture;
uniform vec4 _FogColor;
uniform float _FogStart;
out vec4 fragColor;

void main() {
  vec4 c = texture(_MainTex, vUv);
  float d = texture(_CameraDepthTexture, vUv).r;
  float start = clamp(_FogStart, 0.0, 0.999);
  float k = clamp((d - start) / (1.0 - start), 0.0, 1.0) * _FogColor.a;
  fragColor = vec4(mix(c.rgb, _FogColor.rgb, k), c.a);
}
