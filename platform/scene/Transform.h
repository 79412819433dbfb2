// Transforms: the pose of an object and its place in the hierarchy. Local position, rotation
// and scale relative to the parent; world pose derived through the parents. The engine makes
// one per object for the object's whole life (a RectTransform, which acts as one once asked).
#pragma once
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace plat {

class Transform : public Component {
 public:

  Transform* Parent() const { return m_Parent; }
  // Re-parents (none = a root). Keeping the world pose is the default; otherwise the local
  // pose is kept. A parent inside this subtree, a dying parent, and a dying object are refused
  // with an error.
  void SetParent(Transform* parent, bool keepWorldPose = true);
  Transform& Root();
  int ChildCount() const { return static_cast<int>(m_Children.size()); }
  Transform* Child(int index) const;  // none when out of range
  const std::vector<Transform*>& Children() const { return m_Children; }
  // Walks direct-child names along an "a/b" path; none when a step is missing.
  Transform* Find(std::string_view path) const;
  // The first descendant (not this one) with the name, depth-first in child order; none if none.
  Transform* FindDeep(std::string_view name) const;
  // Whether the object is laid out as a UI rectangle (see RectTransform).
  bool IsRect() const { return m_IsRect; }
  bool IsChildOf(const Transform& ancestor) const;  // true for itself too
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(1 << 30); }

  Vec3 LocalPosition() const { return m_LocalPosition; }
  void SetLocalPosition(Vec3 p) { m_LocalPosition = p; }
  Quat LocalRotation() const { return m_LocalRotation; }
  void SetLocalRotation(Quat q) { m_LocalRotation = q.Normalized(); }
  Vec3 LocalScale() const { return m_LocalScale; }
  void SetLocalScale(Vec3 s) { m_LocalScale = s; }
  Vec3 LocalEulerAngles() const { return m_LocalRotation.EulerAngles(); }
  void SetLocalEulerAngles(Vec3 deg) { SetLocalRotation(Quat::Euler(deg)); }

  Vec3 Position() const;
  void SetPosition(Vec3 p);
  Quat Rotation() const;
  void SetRotation(Quat q);
  Vec3 EulerAngles() const { return Rotation().EulerAngles(); }
  void SetEulerAngles(Vec3 deg) { SetRotation(Quat::Euler(deg)); }
  Vec3 LossyScale() const;  // the world scale, ignoring skew

  Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
  Vec3 Right() const { return Rotation() * Vec3::Right(); }
  Vec3 Up() const { return Rotation() * Vec3::Up(); }
  void SetForward(Vec3 forward) { SetRotation(Quat::LookRotation(forward)); }

  // Turns the forward axis at a world point; a target at the object's own place changes nothing.
  void LookAt(Vec3 target, Vec3 worldUp = Vec3::Up());
  // Turns the object by `degrees` around a world axis through a world point.
  void RotateAround(Vec3 point, Vec3 axis, float degrees);
  // Turns by Euler degrees about the local axes, or the world axes.
  void Rotate(Vec3 eulerDeg, bool worldSpace = false);
  void Translate(Vec3 delta, bool worldSpace = false);

  Mat4 LocalToWorldMatrix() const;
  Mat4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }
  Vec3 TransformPoint(Vec3 p) const { return LocalToWorldMatrix().MultiplyPoint3x4(p); }
  Vec3 InverseTransformPoint(Vec3 p) const { return WorldToLocalMatrix().MultiplyPoint3x4(p); }
  Vec3 TransformDirection(Vec3 d) const { return Rotation() * d; }
  Vec3 InverseTransformDirection(Vec3 d) const { return Rotation().Inverse() * d; }
  Vec3 TransformVector(Vec3 v) const { return LocalToWorldMatrix().MultiplyVector(v); }

 protected:
  Transform() = default;
  // Called after the parent changed; kinds of transform that lay out against the parent hook in here.
  virtual void OnParentChanged() {}
  bool m_IsRect = false;

 private:
  friend class Engine;
  friend class GameObject;
  void DetachFromParent();
  Transform* m_Parent = nullptr;
  std::vector<Transform*> m_Children;
  Vec3 m_LocalPosition;
  Quat m_LocalRotation;
  Vec3 m_LocalScale = Vec3::One();
};

}  // namespace plat
