#version 330 core
// 2D triangles in pixels of the target (origin bottom-left), at a fixed window depth.
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;

uniform vec2 uTargetSize;
uniform float uDepth;

out vec4 vColor;
out vec2 vUv;

void main() {
  vColor = aColor;
  vUv = aUv;
  gl_Position = vec4(aPosition / uTargetSize * 2.0 - 1.0, uDepth * 2.0 - 1.0, 1.0);
}
