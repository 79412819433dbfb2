// Vector, rotation and matrix maths for the scene.
#include "platform/core/Math.h"

#include <algorithm>
#include <utility>

namespace plat {

namespace {
// Converts between quaternions, Euler angles and matrices, and supplies the transform, projection
// and inverse matrices. Rotation matrices are the link: TRS() and EulerAngles() expand a
// quaternion into one, and LookRotation() builds one from axes and converts it back. Matrices act
// on column vectors, so in a product the right-hand factor applies first. Degenerate input, such
// as a zero axis or a singular matrix, returns a fallback value instead of dividing by almost
// nothing.
void RotationMatrix(Quat q, float r[3][3]) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  r[0][0] = 1 - 2 * (yy + zz); r[0][1] = 2 * (xy - wz);     r[0][2] = 2 * (xz + wy);
  r[1][0] = 2 * (xy + wz);     r[1][1] = 1 - 2 * (xx + zz); r[1][2] = 2 * (yz - wx);
  r[2][0] = 2 * (xz - wy);     r[2][1] = 2 * (yz + wx);     r[2][2] = 1 - 2 * (xx + yy);
}

// Quaternion of an orthonormal rotation matrix r[row][col].
Quat FromMatrix(const float r[3][3]) {
  Quat q;
  // For a rotation the trace is 4w² - 1, so a positive one means w is large enough to divide by.
  // The identity has trace 3, which gives s = 4 and w = 1.
  const float trace = r[0][0] + r[1][1] + r[2][2];
  if (trace > 0) {
    const float s = std::sqrt(trace + 1.0f) * 2;
    q = {(r[2][1] - r[1][2]) / s, (r[0][2] - r[2][0]) / s, (r[1][0] - r[0][1]) / s, 0.25f * s};
  } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
    const float s = std::sqrt(1.0f + r[0][0] - r[1][1] - r[2][2]) * 2;
    q = {0.25f * s, (r[0][1] + r[1][0]) / s, (r[0][2] + r[2][0]) / s, (r[2][1] - r[1][2]) / s};
  } else if (r[1][1] > r[2][2]) {
    const float s = std::sqrt(1.0f + r[1][1] - r[0][0] - r[2][2]) * 2;
    q = {(r[0][1] + r[1][0]) / s, 0.25f * s, (r[1][2] + r[2][1]) / s, (r[0][2] - r[2][0]) / s};
  } else {
    const float s = std::sqrt(1.0f + r[2][2] - r[0][0] - r[1][1]) * 2;
    q = {(r[0][2] + r[2][0]) / s, (r[1][2] + r[2][1]) / s, 0.25f * s, (r[1][0] - r[0][1]) / s};
  }
  return q.Normalized();
}

float Wrap360(float deg) {
  float d = std::fmod(deg, 360.0f);
  if (d < 0) d += 360.0f;
  // Adding 360 to a tiny negative value can round to exactly 360, which must become 0 to stay in
  // range.
  if (d >= 360.0f) d -= 360.0f;
  return d;
}
}  // namespace

Vec3 Vec3::Normalized() const {
  const float len = Length();
  // Too short to have a usable direction; AngleAxis() and LookRotation() detect this result by its
  // zero length.
  if (len < 1e-6f) return {};
  return *this / len;
}

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
  const Vec3 n = axis.Normalized();
  if (n.SqrLength() == 0) return {};
  // Quaternions carry half the angle: 90 degrees about up gives y and w of about 0.7071.
  const float half = degrees * kDegToRad * 0.5f;
  const float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
  // Applies z first, then x, then y. EulerAngles() relies on this order, so change both together.
  return AngleAxis(yDeg, Vec3::Up()) * AngleAxis(xDeg, Vec3::Right()) * AngleAxis(zDeg, Vec3::Forward());
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  const Vec3 f = forward.Normalized();
  if (f.SqrLength() == 0) return {};
  Vec3 r = Vec3::Cross(up, f).Normalized();
  if (r.SqrLength() == 0) {
    // Forward parallel to up: lean on another axis.
    r = Vec3::Cross(std::fabs(f.x) < 0.9f ? Vec3::Right() : Vec3::Forward(), f).Normalized();
    r = Vec3::Cross(Vec3::Cross(f, r), f).Normalized();
    if (r.SqrLength() == 0) return {};
  }
  const Vec3 u = Vec3::Cross(f, r);
  // The columns are right, up and forward, so the rotation takes the z axis to the forward
  // direction.
  const float m[3][3] = {{r.x, u.x, f.x}, {r.y, u.y, f.y}, {r.z, u.z, f.z}};
  return FromMatrix(m);
}

Quat Quat::Normalized() const {
  const float len = std::sqrt(x * x + y * y + z * z + w * w);
  if (len < 1e-9f) return {};
  return {x / len, y / len, z / len, w / len};
}

Quat Quat::Slerp(Quat a, Quat b, float t) {
  t = Clamp01(t);
  float d = Dot(a, b);
  // A quaternion and its negation are the same rotation; flipping one makes the blend take the
  // shorter way round.
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // For nearly equal rotations the sine below approaches zero, so a normalised linear blend takes
  // over.
  if (d > 0.9995f) {
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .Normalized();
  }
  const float theta = std::acos(std::min(d, 1.0f));
  const float s = std::sin(theta);
  const float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.Normalized();
}

float Quat::Angle(Quat a, Quat b) {
  // The absolute value treats q and -q as equal, and the cap keeps rounding from pushing acos out
  // of its domain. A dot of 0.7071 gives 90 degrees.
  const float d = std::min(std::fabs(Dot(a, b)), 1.0f);
  return 2.0f * std::acos(d) * kRadToDeg;
}

Vec3 Quat::EulerAngles() const {
  float r[3][3];
  RotationMatrix(*this, r);
  // In the y, x, z product this entry is -sin(x); the clamp keeps rounding errors out of asin.
  const float sx = std::clamp(-r[1][2], -1.0f, 1.0f);
  const float ax = std::asin(sx);
  float ay, az;
  if (std::fabs(sx) < 0.9999f) {
    ay = std::atan2(r[0][2], r[2][2]);
    az = std::atan2(r[1][0], r[1][1]);
  } else {
    // With x near 90 or -90 degrees, y and z turn about the same axis, so z is set to 0 and y
    // carries the whole turn.
    ay = std::atan2(-r[2][0], r[0][0]);
    az = 0;
  }
  return {Wrap360(ax * kRadToDeg), Wrap360(ay * kRadToDeg), Wrap360(az * kRadToDeg)};
}

Vec3 Quat::operator*(Vec3 v) const {
  // v' = v + 2w(q x v) + 2 q x (q x v)
  const Vec3 q{x, y, z};
  const Vec3 t = Vec3::Cross(q, v) * 2.0f;
  return v + t * w + Vec3::Cross(q, t);
}

Mat4 Mat4::TRS(Vec3 t, Quat q, Vec3 s) {
  float r[3][3];
  RotationMatrix(q, r);
  Mat4 out;
  for (int row = 0; row < 3; ++row) {
    // Scaling the columns applies scale before rotation; the translation in the last column comes
    // after both.
    out.At(row, 0) = r[row][0] * s.x;
    out.At(row, 1) = r[row][1] * s.y;
    out.At(row, 2) = r[row][2] * s.z;
    out.At(row, 3) = row == 0 ? t.x : (row == 1 ? t.y : t.z);
  }
  out.At(3, 0) = out.At(3, 1) = out.At(3, 2) = 0;
  out.At(3, 3) = 1;
  return out;
}

Mat4 Mat4::Perspective(float fovYDeg, float aspect, float zNear, float zFar) {
  Mat4 p;
  const float f = 1.0f / std::tan(fovYDeg * kDegToRad * 0.5f);
  p.At(0, 0) = f / aspect;
  p.At(1, 1) = f;
  // Maps view depth to -1 at the near plane and 1 at the far one. With planes at 1 and 3 the terms
  // are -2 and -3: z = -1 gives -1 / 1, and z = -3 gives 3 / 3. The planes must differ.
  p.At(2, 2) = -(zFar + zNear) / (zFar - zNear);
  p.At(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
  // Makes w equal to -z, so the divide in MultiplyPoint() shrinks distant points.
  p.At(3, 2) = -1;
  p.At(3, 3) = 0;
  return p;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 out;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += At(row, k) * o.At(k, col);
      out.At(row, col) = s;
    }
  return out;
}

// Leaves out the bottom row, which is enough for TRS() matrices; a projection needs
// MultiplyPoint().
Vec3 Mat4::MultiplyPoint3x4(Vec3 p) const {
  return {At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3),
          At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3),
          At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3)};
}

Vec3 Mat4::MultiplyPoint(Vec3 p) const {
  const Vec3 v = MultiplyPoint3x4(p);
  const float w = At(3, 0) * p.x + At(3, 1) * p.y + At(3, 2) * p.z + At(3, 3);
  // A point with w near zero has no finite projection, so it is returned undivided.
  if (std::fabs(w) < 1e-12f) return v;
  return v / w;
}

// Skips the translation column, since moving the origin does not change a direction.
Vec3 Mat4::MultiplyVector(Vec3 v) const {
  return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z, At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z,
          At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z};
}

// Row steps that turn the left half into the identity turn the right half, which starts as the
// identity, into the inverse.
Mat4 Mat4::Inverse() const {
  // Gauss-Jordan elimination with partial pivoting.
  float a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = At(r, c);
      a[r][c + 4] = r == c ? 1.0f : 0.0f;
    }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    // No usable pivot means the matrix is singular; callers then get the identity, with no other
    // sign of failure.
    if (std::fabs(a[pivot][c]) < 1e-12f) return Identity();
    if (pivot != c)
      for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
    const float inv = 1.0f / a[c][c];
    for (int k = 0; k < 8; ++k) a[c][k] *= inv;
    // Clears the column above the pivot as well as below it, so no back substitution is needed.
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      // Copied first, because the loop below overwrites this entry while it is still needed as the
      // factor.
      const float f = a[r][c];
      if (f == 0) continue;
      for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
    }
  }
  Mat4 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.At(r, c) = a[r][c + 4];
  return out;
}

}  // namespace plat
