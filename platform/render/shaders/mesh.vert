#version 330 core
// Every 3D batch: world-space vertices through the camera. uPass 0 draws the surface, 1 the
// toon outline (the hull pushed out along the normals by "_Outline" on screen), 2 the planar
// shadow ("_ShadowProjector" flattens the body onto its plane).
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;

uniform mat4 uView;
uniform mat4 uProjection;
uniform vec2 uViewportSize;  // pixels
uniform int uPass;
uniform float _Outline;
uniform mat4 _ShadowProjector;

out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
out float vAbovePlane;  // shadow pass: how far the body point stands above the shadow plane

void main() {
  vWorld = aPosition;
  vNormal = aNormal;
  vColor = aColor;
  vUv = aUv;
  vAbovePlane = 0.0;
  if (uPass == 2) {
    // The projector's fourth row is zero: the flattened point is its first three rows.
    vec3 onPlane = (_ShadowProjector * vec4(aPosition, 1.0)).xyz;
    vAbovePlane = aPosition.y - onPlane.y;
    vWorld = onPlane;
    gl_Position = uProjection * uView * vec4(onPlane, 1.0);
    return;
  }
  vec4 clip = uProjection * uView * vec4(aPosition, 1.0);
  if (uPass == 1) {
    vec3 viewNormal = mat3(uView) * aNormal;
    vec2 dir = (mat3(uProjection) * viewNormal).xy * uViewportSize;
    float len = length(dir);
    if (len > 1e-6) {
      // "_Outline" in clip units of the picture's height, at least a pixel wide.
      float pixels = max(1.0, _Outline * 0.5 * uViewportSize.y);
      clip.xy += dir / len * pixels * 2.0 / uViewportSize * clip.w;
    }
  }
  gl_Position = clip;
}
