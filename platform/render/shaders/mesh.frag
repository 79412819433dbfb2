#version 330 core
// Unlit, Lambert and toon surfaces ("_LightingToon_LightDir" towards the light), rim light, the
// outline colour; built again with QEL_CUTOUT (the alpha test) and QEL_SHADOW (the shadow's
// tone), the only variants that discard, so the others keep the early depth test.
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
in float vAbovePlane;

uniform int uPass;
uniform int uLighting;  // 0 unlit, 1 Lambert, 2 toon
uniform int uHasNormals;
uniform int uHasTexture;
uniform int uLit;
uniform vec3 uEye;
uniform int uOrthographic;
uniform vec3 uViewForward;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _OutlineColor;
uniform vec4 _RimColor;
uniform float _RimPower;
uniform float _Cutoff;
uniform float _Shadow_Sink;
uniform vec3 _LightingToon_LightDir;

out vec4 fragColor;

void main() {
  if (uPass == 1) {
    fragColor = _OutlineColor;
    return;
  }
#ifdef QEL_SHADOW
  // With the sink on, what stands below the plane (a unit sinking away) casts nothing.
  if (_Shadow_Sink > 0.5 && vAbovePlane < 0.0) discard;
  fragColor = vec4(0.0, 0.0, 0.0, 0.38);
  return;
#endif
  vec4 c = _Color * vColor;
  if (uHasTexture == 1) c *= texture(_MainTex, vUv);
#ifdef QEL_CUTOUT
  if (c.a < _Cutoff) discard;
  c.a = 1.0;
#endif
  if (uLit == 1 && uLighting != 0) {
    vec3 n = uHasNormals == 1 ? normalize(vNormal) : normalize(cross(dFdx(vWorld), dFdy(vWorld)));
    vec3 toEye = uOrthographic == 1 ? -uViewForward : normalize(uEye - vWorld);
    if (dot(n, toEye) < 0.0) n = -n;
    float ndl = dot(n, normalize(_LightingToon_LightDir));
    float k;
    if (uLighting == 2) {
      // Two tones with a soft step between them.
      k = mix(0.62, 1.0, smoothstep(0.18, 0.32, ndl));
    } else {
      k = 0.45 + 0.55 * max(ndl, 0.0);
    }
    c.rgb *= k;
    if (_RimPower > 0.0) {
      float rim = pow(1.0 - max(dot(n, toEye), 0.0), _RimPower);
      c.rgb += _RimColor.rgb * rim;
      c.a = clamp(c.a + rim * _RimColor.a, 0.0, 1.0);
    }
  }
  fragColor = c;
}
