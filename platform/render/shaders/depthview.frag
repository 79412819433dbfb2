#version 330 core
// The camera's depth texture as grey: near dark, far light.
in vec2 vUv;
uniform sampler2D _CameraDepthTexture;
out vec4 fragColor;

void main() {
  float d = texture(_CameraDepthTexture, vUv).r;
  fragColor = vec4(vec3(d), 1.0);
}
