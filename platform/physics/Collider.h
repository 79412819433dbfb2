// Colliders for ray queries: spheres, boxes and capsules in their object's space (the
// transform's position, rotation and scale apply). A disabled or inactive collider is never hit.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace plat {

class Collider;
class Engine;

struct RaycastHit {
  Vec3 m_Point;
  Vec3 m_Normal;
  float m_Distance = 0;
  Ref<Collider> m_Collider;
};

class Collider : public Component {
 public:
  Vec3 Center() const { return m_Center; }
  void SetCenter(Vec3 c) { m_Center = c; }
  bool IsTrigger() const { return m_Trigger; }
  void SetTrigger(bool on) { m_Trigger = on; }
  // The first hit along the ray within `maxDistance`; a ray starting inside hits at distance 0.
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

 protected:
  // In the collider's local space (centre at the origin, unscaled shape); the ray is local too.
  virtual bool LocalRaycast(const Ray& local, float& t, Vec3& normal) const = 0;
  // Capsules and spheres stay round under non-uniform scale: they work in world space.
  virtual bool WorldRaycast(const Ray&, float&, Vec3&) const { return false; }
  virtual bool UsesWorldSpace() const { return false; }

 private:
  Vec3 m_Center;
  bool m_Trigger = false;
};

class SphereCollider : public Collider {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<SphereCollider>(*this); }
  float Radius() const { return m_Radius; }
  void SetRadius(float r) { m_Radius = r; }
  float WorldRadius() const;
  Vec3 WorldCenter() const;

 protected:
  bool LocalRaycast(const Ray&, float&, Vec3&) const override { return false; }
  bool WorldRaycast(const Ray& ray, float& t, Vec3& normal) const override;
  bool UsesWorldSpace() const override { return true; }

 private:
  float m_Radius = 0.5f;
};

class BoxCollider : public Collider {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<BoxCollider>(*this); }
  Vec3 Size() const { return m_Size; }
  void SetSize(Vec3 s) { m_Size = s; }

 protected:
  bool LocalRaycast(const Ray& local, float& t, Vec3& normal) const override;

 private:
  Vec3 m_Size = Vec3::One();
};

// A capsule along its local axis 0 = x, 1 = y (default), 2 = z; `Height` includes both caps.
class CapsuleCollider : public Collider {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<CapsuleCollider>(*this); }
  float Radius() const { return m_Radius; }
  void SetRadius(float r) { m_Radius = r; }
  float Height() const { return m_Height; }
  void SetHeight(float h) { m_Height = h; }
  int Direction() const { return m_Direction; }
  void SetDirection(int axis) { m_Direction = axis < 0 || axis > 2 ? 1 : axis; }

 protected:
  bool LocalRaycast(const Ray&, float&, Vec3&) const override { return false; }
  bool WorldRaycast(const Ray& ray, float& t, Vec3& normal) const override;
  bool UsesWorldSpace() const override { return true; }

 private:
  float m_Radius = 0.5f;
  float m_Height = 2;
  int m_Direction = 1;
};

namespace Physics {
// The nearest hit over every live collider whose object layer is in the mask (triggers included
// when asked). False when nothing is hit.
bool Raycast(Engine& engine, const Ray& ray, RaycastHit& hit, float maxDistance = 1e30f,
             std::uint32_t layerMask = 0xFFFFFFFFu, bool hitTriggers = true);
// Every hit, nearest first.
std::vector<RaycastHit> RaycastAll(Engine& engine, const Ray& ray, float maxDistance = 1e30f,
                                   std::uint32_t layerMask = 0xFFFFFFFFu, bool hitTriggers = true);
}  // namespace Physics

}  // namespace plat
