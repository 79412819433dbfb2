#version 330 core
// A camera's picture drawn back over its pixel rectangle (the viewport): one big triangle.
// uUvRect: where the rectangle lies in the picture's texture (x, y, width, height, 0..1).
uniform vec4 uUvRect;
out vec2 vUv;

void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = uUvRect.xy + p * uUvRect.zw;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
