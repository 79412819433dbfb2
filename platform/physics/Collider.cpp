// Ray tests against spheres, boxes (slabs in local space) and capsules, and the scene queries.
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace plat {

namespace {
// Nearest t >= 0 where the ray meets the sphere; a start inside answers 0.
bool RaySphere(const Ray& r, Vec3 c, float radius, float& t) {
  // Putting origin + t * direction into the sphere equation gives t² + 2bt + cc = 0, which needs a
  // unit direction. From 5 units away, aimed at the centre of a sphere of radius 1: b = -5, cc =
  // 24, disc = 1, so t = 4.
  const Vec3 oc = r.origin - c;
  const float b = Vec3::Dot(oc, r.direction);
  const float cc = oc.SqrLength() - radius * radius;
  if (cc <= 0) {
    t = 0;
    return true;
  }
  const float disc = b * b - cc;
  // The start is outside by now, so b > 0 means the ray is moving away from the sphere.
  if (disc < 0 || b > 0) return false;
  t = -b - std::sqrt(disc);
  return t >= 0;
}

float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }
}  // namespace

// Normalizes the direction so that t is a world distance, then tests the shape either in world
// space or in its own local space. hit is written only on success, and maxDistance itself still
// counts as a hit.
bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  if (!IsActiveAndEnabled()) return false;
  const Vec3 dir = ray.direction.Normalized();
  if (dir.SqrLength() == 0) return false;
  const Ray world{ray.origin, dir};
  float t = 0;
  Vec3 n;
  if (UsesWorldSpace()) {
    if (!WorldRaycast(world, t, n)) return false;
  } else {
    const Transform& tr = GetTransform();
    const Mat4 toLocal = tr.WorldToLocalMatrix();
    // Subtracting the centre lets LocalRaycast treat the shape as centred on the origin; the
    // centre is added back to the local hit point below.
    const Vec3 o = toLocal.MultiplyPoint3x4(world.origin) - m_Center;
    const Vec3 d = toLocal.MultiplyVector(world.direction);
    // Scale changes the length of d, and LocalRaycast gets a unit direction, so tl is a local
    // length. At a uniform scale of 2, a tl of 4 is 8 world units, which is why the distance is
    // measured again between world points.
    const float dl = d.Length();
    if (dl == 0) return false;
    float tl = 0;
    Vec3 nl;
    if (!LocalRaycast({o, d / dl}, tl, nl)) return false;
    const Vec3 localPoint = o + d / dl * tl + m_Center;
    const Vec3 wp = tr.TransformPoint(localPoint);
    t = Vec3::Distance(wp, world.origin);
    // Normals go through the inverse transpose; for our rotations and scales this is the
    // world-to-local matrix applied as a row vector.
    const Mat4& m = toLocal;
    n = Vec3{m.At(0, 0) * nl.x + m.At(1, 0) * nl.y + m.At(2, 0) * nl.z,
             m.At(0, 1) * nl.x + m.At(1, 1) * nl.y + m.At(2, 1) * nl.z,
             m.At(0, 2) * nl.x + m.At(1, 2) * nl.y + m.At(2, 2) * nl.z}
            .Normalized();
  }
  if (t > maxDistance) return false;
  hit.m_Distance = t;
  hit.m_Point = world.GetPoint(t);
  hit.m_Normal = n;
  hit.m_Collider = const_cast<Collider*>(this);
  return true;
}

Vec3 SphereCollider::WorldCenter() const { return GetTransform().TransformPoint(Center()); }

float SphereCollider::WorldRadius() const {
  const Vec3 s = GetTransform().LossyScale();
  return m_Radius * std::max(std::fabs(s.x), MaxAbs(s.y, s.z));
}

bool SphereCollider::WorldRaycast(const Ray& ray, float& t, Vec3& normal) const {
  const Vec3 c = WorldCenter();
  if (!RaySphere(ray, c, WorldRadius(), t)) return false;
  // A start inside has no entry surface, so the normal points back along the ray.
  normal = t == 0 ? -ray.direction : (ray.GetPoint(t) - c).Normalized();
  return true;
}

// Intersects the ranges of t in which the ray lies between each pair of faces: the latest entry is
// the hit, provided it comes before the earliest exit. For a box of size 2 and a ray from (-5, 0,
// 0) along +x, the x planes give 4 and 6, so t = 4 and the normal is (-1, 0, 0).
bool BoxCollider::LocalRaycast(const Ray& r, float& t, Vec3& normal) const {
  const Vec3 h = m_Size * 0.5f;
  const float o[3] = {r.origin.x, r.origin.y, r.origin.z};
  const float d[3] = {r.direction.x, r.direction.y, r.direction.z};
  const float lo[3] = {-h.x, -h.y, -h.z}, hi[3] = {h.x, h.y, h.z};
  float tmin = -1e30f, tmax = 1e30f;
  int axis = -1;
  float sign = 0;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to these faces never crosses them, so it can hit only if it starts between
    // them; skipping the axis also avoids dividing by almost zero.
    if (std::fabs(d[i]) < 1e-12f) {
      if (o[i] < lo[i] || o[i] > hi[i]) return false;
      continue;
    }
    float t1 = (lo[i] - o[i]) / d[i], t2 = (hi[i] - o[i]) / d[i];
    // The low face is entered first unless the ray runs towards negative values; then the swap
    // makes the high face the entry and its normal positive.
    float s = -1;
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1;
    }
    if (t1 > tmin) {
      tmin = t1;
      axis = i;
      sign = s;
    }
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return false;
  }
  // Both crossings lie behind the start.
  if (tmax < 0) return false;
  if (tmin < 0) {  // the ray starts inside
    t = 0;
    normal = -r.direction;
    return true;
  }
  t = tmin;
  normal = Vec3{axis == 0 ? sign : 0, axis == 1 ? sign : 0, axis == 2 ? sign : 0};
  return true;
}

// Treats the capsule as a cylinder around the segment p0 to p1 with a sphere at each end, and
// keeps the nearest hit of the three.
bool CapsuleCollider::WorldRaycast(const Ray& ray, float& t, Vec3& normal) const {
  const Transform& tr = GetTransform();
  const Vec3 s = tr.LossyScale();
  const float sc[3] = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
  const int a = m_Direction;
  // The two axes across the capsule set its radius; for a = 1 they are 2 and 0.
  const float radius = m_Radius * std::max(sc[(a + 1) % 3], sc[(a + 2) % 3]);
  // m_Height includes the round ends: height 2 and radius 0.5 at scale 1 leave half = 0.5. A
  // height below twice the radius clamps to 0, which makes the shape a sphere.
  const float half = std::max(0.0f, m_Height * 0.5f * sc[a] - radius);
  const Vec3 axisLocal{a == 0 ? 1.0f : 0.0f, a == 1 ? 1.0f : 0.0f, a == 2 ? 1.0f : 0.0f};
  const Vec3 c = tr.TransformPoint(Center());
  const Vec3 axis = tr.TransformDirection(axisLocal).Normalized();
  const Vec3 p0 = c - axis * half, p1 = c + axis * half;
  // Cylinder part: solve |(o + d t - p0) x axis| = r with the foot inside the segment.
  float best = 1e30f;
  Vec3 bestN;
  const Vec3 oc = ray.origin - p0;
  // Removing the part along the axis turns the cylinder into a circle problem, solved by the
  // quadratic with A, B and C.
  const Vec3 dPerp = ray.direction - axis * Vec3::Dot(ray.direction, axis);
  const Vec3 oPerp = oc - axis * Vec3::Dot(oc, axis);
  const float A = dPerp.SqrLength(), B = Vec3::Dot(oPerp, dPerp), C = oPerp.SqrLength() - radius * radius;
  const float foot0 = Vec3::Dot(oc, axis);
  if (C <= 0 && foot0 >= 0 && foot0 <= 2 * half) {
    t = 0;
    normal = -ray.direction;
    return true;
  }
  // A ray almost parallel to the axis has A near zero and can enter only through an end sphere.
  if (A > 1e-12f) {
    const float disc = B * B - A * C;
    if (disc >= 0) {
      const float tc = (-B - std::sqrt(disc)) / A;
      if (tc >= 0) {
        const float foot = Vec3::Dot(ray.GetPoint(tc) - p0, axis);
        // Outside this range the ray met the endless cylinder beyond the segment, where the end
        // spheres decide.
        if (foot >= 0 && foot <= 2 * half) {
          best = tc;
          bestN = (ray.GetPoint(tc) - (p0 + axis * foot)).Normalized();
        }
      }
    }
  }
  for (const Vec3& cap : {p0, p1}) {
    float ts = 0;
    if (RaySphere(ray, cap, radius, ts) && ts < best) {
      if (ts == 0) {
        t = 0;
        normal = -ray.direction;
        return true;
      }
      best = ts;
      bestN = (ray.GetPoint(ts) - cap).Normalized();
    }
  }
  if (best >= 1e30f) return false;
  t = best;
  normal = bestN;
  return true;
}

namespace Physics {
std::vector<RaycastHit> RaycastAll(Engine& engine, const Ray& ray, float maxDistance, std::uint32_t layerMask,
                                   bool hitTriggers) {
  std::vector<RaycastHit> hits;
  for (GameObject* root : engine.Roots())
    for (Collider* c : root->GetComponentsInChildren<Collider>()) {
      const int layer = c->GetGameObject().Layer();
      // The range check comes first because shifting a 32-bit mask by a negative amount or by 32
      // or more is undefined. Layer 3 passes when bit 3, value 8, is set.
      if (layer < 0 || layer >= 32 || !((layerMask >> layer) & 1u)) continue;
      if (c->IsTrigger() && !hitTriggers) continue;
      RaycastHit h;
      if (c->Raycast(ray, h, maxDistance)) hits.push_back(h);
    }
  // A stable sort keeps hits at equal distance in the order the objects were visited.
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.m_Distance < b.m_Distance; });
  return hits;
}

bool Raycast(Engine& engine, const Ray& ray, RaycastHit& hit, float maxDistance, std::uint32_t layerMask, bool hitTriggers) {
  // Tests every candidate and takes the front of the sorted list; hit stays untouched when nothing
  // is struck.
  auto all = RaycastAll(engine, ray, maxDistance, layerMask, hitTriggers);
  if (all.empty()) return false;
  hit = all.front();
  return true;
}
}  // namespace Physics

}  // namespace plat
