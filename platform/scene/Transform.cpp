// Transform poses, parenting and hierarchy walks.
#include "platform/scene/Transform.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/scene/Engine.h"

namespace plat {

namespace {
// Stores each pose relative to the parent and works out world values by recursing up the parent
// chain on every call; nothing is cached, so cost grows with depth. World setters convert back
// through the parent's current pose. Parent and child links are plain pointers kept in step on
// both sides, and re-parenting checks, relinks, restores the pose and only then notifies the
// layout hook and the engine.
float SafeDiv(float a, float b) { return b == 0 ? a : a / b; }
}  // namespace

void Transform::DetachFromParent() {
  if (!m_Parent) return;
  auto& siblings = m_Parent->m_Children;
  // Erasing by remove keeps the remaining siblings in order.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  m_Parent = nullptr;
}

void Transform::SetParent(Transform* parent, bool keepWorldPose) {
  if (parent == m_Parent) return;
  // A link to an object being torn down would outlive its memory (released at the frame's end).
  if (GetGameObject().IsDying() || (parent && parent->GetGameObject().IsDying())) {
    Log::Error("Cannot parent \"" + GetGameObject().Name() + "\" under \"" +
               (parent ? parent->GetGameObject().Name() : std::string("the scene root")) + "\": " +
               (GetGameObject().IsDying() ? "it" : "the parent") + " is being destroyed");
    return;
  }
  // IsChildOf also counts the transform itself, so self-parenting is refused too. A cycle would
  // make Root and the recursive pose walks endless.
  if (parent && parent->IsChildOf(*this)) {
    Log::Error("Cannot parent \"" + GetGameObject().Name() + "\" under its own child \"" +
               parent->GetGameObject().Name() + "\"");
    return;
  }
  // Read before detaching, because these values are derived through the old parent.
  const Vec3 pos = Position();
  const Quat rot = Rotation();
  const Vec3 scale = LossyScale();
  DetachFromParent();
  m_Parent = parent;
  if (parent) parent->m_Children.push_back(this);
  if (keepWorldPose) {
    SetPosition(pos);
    SetRotation(rot);
    // A world scale of 6 under a parent scale of 2 becomes local 3. A zero parent scale leaves the
    // world value undivided.
    const Vec3 ps = parent ? parent->LossyScale() : Vec3::One();
    m_LocalScale = {SafeDiv(scale.x, ps.x), SafeDiv(scale.y, ps.y), SafeDiv(scale.z, ps.z)};
  }
  // Runs after the pose is final, since RectTransform compares the local position with its last
  // placement here.
  OnParentChanged();
  GetEngine().RefreshSubtree(GetGameObject());
}

Transform& Transform::Root() {
  Transform* t = this;
  while (t->m_Parent) t = t->m_Parent;
  return *t;
}

Transform* Transform::Child(int index) const {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return m_Children[static_cast<std::size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (true) {
    const std::size_t slash = path.find('/');
    const std::string_view step = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : at->m_Children)
      if (c->GetGameObject().Name() == step) {
        // The first child with the name wins and there is no backtracking: if two children are
        // named "a", "a/b" searches only the first.
        next = c;
        break;
      }
    if (!next) return nullptr;
    if (slash == std::string_view::npos) return const_cast<Transform*>(next);
    at = next;
    path = path.substr(slash + 1);
  }
}

Transform* Transform::FindDeep(std::string_view name) const {
  for (Transform* c : m_Children) {
    if (c->GetGameObject().Name() == name) return c;
    // A child's whole subtree is searched before its next sibling, so a deep match can come ahead
    // of a shallower one.
    if (Transform* t = c->FindDeep(name)) return t;
  }
  return nullptr;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->m_Parent)
    if (t == &ancestor) return true;
  return false;
}

int Transform::SiblingIndex() const {
  if (!m_Parent) {
    const auto roots = const_cast<Transform*>(this)->GetEngine().Roots();
    for (std::size_t i = 0; i < roots.size(); ++i)
      if (&roots[i]->GetTransform() == this) return static_cast<int>(i);
    // A root absent from the engine's list also reports 0.
    return 0;
  }
  const auto& s = m_Parent->m_Children;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!m_Parent) return;  // roots keep creation order
  auto& s = m_Parent->m_Children;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  // The index counts positions after removal: moving A to 1 in A, B, C gives B, A, C. Negative
  // values clamp to the front and large ones to the end, which SetAsLastSibling relies on.
  const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(std::max(index, 0)), s.size());
  s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), this);
}

Vec3 Transform::Position() const {
  return m_Parent ? m_Parent->LocalToWorldMatrix().MultiplyPoint3x4(m_LocalPosition) : m_LocalPosition;
}

void Transform::SetPosition(Vec3 p) {
  m_LocalPosition = m_Parent ? m_Parent->WorldToLocalMatrix().MultiplyPoint3x4(p) : p;
}

Quat Transform::Rotation() const {
  return m_Parent ? (m_Parent->Rotation() * m_LocalRotation).Normalized() : m_LocalRotation;
}

void Transform::SetRotation(Quat q) {
  // Undoes the parent's rotation so that Rotation, which multiplies it back in front, returns q.
  m_LocalRotation = (m_Parent ? m_Parent->Rotation().Inverse() * q : q).Normalized();
}

Vec3 Transform::LossyScale() const {
  // Multiplies per axis, so skew from a rotated child under an uneven scale is not represented.
  return m_Parent ? Vec3::Scale(m_Parent->LossyScale(), m_LocalScale) : m_LocalScale;
}

void Transform::LookAt(Vec3 target, Vec3 worldUp) {
  const Vec3 dir = target - Position();
  // Closer than about a millionth of a unit there is no usable direction to face.
  if (dir.SqrLength() < 1e-12f) return;
  SetRotation(Quat::LookRotation(dir, worldUp));
}

void Transform::RotateAround(Vec3 point, Vec3 axis, float degrees) {
  const Quat q = Quat::AngleAxis(degrees, axis);
  // The offset from the point is turned, then added back: 180 degrees about y through x = 1 takes
  // x = 2 to x = 0.
  SetPosition(point + q * (Position() - point));
  SetRotation(q * Rotation());
}

void Transform::Rotate(Vec3 eulerDeg, bool worldSpace) {
  const Quat q = Quat::Euler(eulerDeg);
  if (worldSpace)
    SetRotation(q * Rotation());
  else
    SetLocalRotation(m_LocalRotation * q);
}

void Transform::Translate(Vec3 delta, bool worldSpace) {
  // A local delta is turned by the rotation but not scaled, so its length stays in world units.
  SetPosition(Position() + (worldSpace ? delta : Rotation() * delta));
}

Mat4 Transform::LocalToWorldMatrix() const {
  const Mat4 local = Mat4::TRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
  return m_Parent ? m_Parent->LocalToWorldMatrix() * local : local;
}

}  // namespace plat
