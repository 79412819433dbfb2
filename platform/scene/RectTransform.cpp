// Rect transform placement: the anchored position is the truth, the local position follows it.
#include "platform/scene/RectTransform.h"

#include <algorithm>

#include "platform/scene/GameObject.h"

namespace plat {

// Places UI rectangles by keeping the anchored position as the stored value and deriving the local
// position as reference point plus anchored position. Setters that change the layout first take
// over any outside move of the local position, then place this rectangle, then walk down to the
// children, whose reference points depend on its size. The last reference point and last written
// x, y are remembered, so an outside move shows up as a mismatch with them.
UIRect UIRect::Intersect(const UIRect& a, const UIRect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

RectTransform& RectTransform::Of(GameObject& object) {
  // The engine makes every transform a RectTransform; it acts as one once asked.
  auto& r = static_cast<RectTransform&>(object.GetTransform());
  if (!r.m_IsRect) {
    r.m_IsRect = true;
    // Solving for the anchored position from the current local one means Apply writes back the
    // same x and y, so the object does not jump.
    r.m_Anchored = {r.LocalPosition().x - r.ReferencePoint().x, r.LocalPosition().y - r.ReferencePoint().y};
    r.Apply();
  }
  return r;
}

Vec2 RectTransform::ParentSize() const {
  if (auto* p = Get(Parent())) return p->Size();
  return {};
}

Vec2 RectTransform::ReferencePoint() const {
  auto* p = Get(Parent());
  // Under no parent, or one that is not a rectangle, anchors measure from the local origin.
  if (!p) return {};
  return ReferencePointIn(p->Rect());
}

Vec2 RectTransform::ReferencePointIn(const UIRect& pr) const {
  // The pivot picks the point between the two anchors. With anchors 0 and 1, pivot 0.25 and a
  // parent spanning x -100 to 100, the reference x is -100 + 200 * 0.25 = -50.
  const Vec2 ref{m_AnchorMin.x + (m_AnchorMax.x - m_AnchorMin.x) * m_Pivot.x,
           m_AnchorMin.y + (m_AnchorMax.y - m_AnchorMin.y) * m_Pivot.y};
  return {pr.x + pr.width * ref.x, pr.y + pr.height * ref.y};
}

void RectTransform::Adopt() {
  const Vec3 l = LocalPosition();
  // The offset is taken from the old reference point, so this must run before ApplyAt replaces
  // m_Ref and m_Written; afterwards the outside move could no longer be detected.
  if (l.x != m_Written.x || l.y != m_Written.y) m_Anchored = Vec2{l.x, l.y} - m_Ref;
}

void RectTransform::Apply() { ApplyAt(ReferencePoint()); }

void RectTransform::ApplyAt(Vec2 ref) {
  m_Ref = ref;
  const Vec3 l = LocalPosition();
  m_Written = m_Ref + m_Anchored;
  // Only x and y are laid out; z stays as the caller set it.
  SetLocalPosition({m_Written.x, m_Written.y, l.z});
}

void RectTransform::ChildrenSync() {
  // A child's placement moves no rectangle, so this one's holds for all of them.
  const UIRect mine = Rect();
  for (Transform* c : Children())
    if (auto* r = Get(c)) r->SyncUnder(mine);
}

void RectTransform::SyncUnder(const UIRect& parent) {
  Adopt();
  ApplyAt(ReferencePointIn(parent));
  const UIRect mine = RectIn(parent.Size());
  for (Transform* c : Children())
    if (auto* r = Get(c)) r->SyncUnder(mine);
}

void RectTransform::CopyPlacement(const RectTransform& o) {
  SetLocalPosition(o.LocalPosition());
  SetLocalRotation(o.LocalRotation());
  SetLocalScale(o.LocalScale());
  m_IsRect = o.m_IsRect;
  m_AnchorMin = o.m_AnchorMin;
  m_AnchorMax = o.m_AnchorMax;
  m_Pivot = o.m_Pivot;
  m_SizeDelta = o.m_SizeDelta;
  m_Anchored = o.m_Anchored;
  // Copied along with the position, or the copy would read its own placement as an outside move.
  m_Ref = o.m_Ref;
  m_Written = o.m_Written;
}

void RectTransform::SyncTree() {
  Adopt();
  Apply();
  ChildrenSync();
}

void RectTransform::OnParentChanged() {
  if (!m_IsRect) return;
  const Vec3 l = LocalPosition();
  // If x and y still match the last placement, the anchored position is kept and Apply moves the
  // object to fit the new parent.
  if (l.x != m_Written.x || l.y != m_Written.y) {
    // The world pose was kept: the anchored position follows from the new parent.
    m_Ref = ReferencePoint();
    m_Anchored = Vec2{l.x, l.y} - m_Ref;
  }
  Apply();
  ChildrenSync();
}

Vec2 RectTransform::AnchoredPosition() const {
  const Vec3 l = LocalPosition();
  // Reports an outside move without storing it, as the next Adopt would.
  if (l.x != m_Written.x || l.y != m_Written.y) return Vec2{l.x, l.y} - m_Ref;
  return m_Anchored;
}

void RectTransform::SetAnchorMin(Vec2 v) { SetAnchors(v, m_AnchorMax); }
void RectTransform::SetAnchorMax(Vec2 v) { SetAnchors(m_AnchorMin, v); }
void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
  Adopt();
  m_AnchorMin = min;
  m_AnchorMax = max;
  Apply();
  ChildrenSync();
}
void RectTransform::SetPivot(Vec2 v) {
  Adopt();
  m_Pivot = v;
  Apply();
  ChildrenSync();
}
void RectTransform::SetSizeDelta(Vec2 v) {
  Adopt();
  m_SizeDelta = v;
  Apply();
  ChildrenSync();
}
void RectTransform::SetAnchoredPosition(Vec2 v) {
  // No Adopt, since the old value is replaced anyway, and no child sync, since moving this
  // rectangle leaves its size and pivot alone.
  m_Anchored = v;
  Apply();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const Vec2 ps = ParentSize();
  Vec2 d = m_SizeDelta;
  if (axis == Axis::Horizontal)
    d.x = size - ps.x * (m_AnchorMax.x - m_AnchorMin.x);
  else
    d.y = size - ps.y * (m_AnchorMax.y - m_AnchorMin.y);
  SetSizeDelta(d);
}

void RectTransform::SetSize(Vec2 size) {
  const Vec2 ps = ParentSize();
  SetSizeDelta({size.x - ps.x * (m_AnchorMax.x - m_AnchorMin.x), size.y - ps.y * (m_AnchorMax.y - m_AnchorMin.y)});
}

UIRect RectTransform::Rect() const { return RectIn(ParentSize()); }

UIRect RectTransform::RectIn(Vec2 ps) const {
  const Vec2 size{ps.x * (m_AnchorMax.x - m_AnchorMin.x) + m_SizeDelta.x,
                  ps.y * (m_AnchorMax.y - m_AnchorMin.y) + m_SizeDelta.y};
  // The corner is offset so the pivot lands on the local origin: width 100 and pivot 0.5 give x =
  // -50.
  return {-m_Pivot.x * size.x, -m_Pivot.y * size.y, size.x, size.y};
}

void RectTransform::GetWorldCorners(Vec3 out[4]) const {
  const UIRect r = Rect();
  const Mat4 m = LocalToWorldMatrix();
  out[0] = m.MultiplyPoint3x4({r.x, r.y, 0});
  out[1] = m.MultiplyPoint3x4({r.x, r.y + r.height, 0});
  out[2] = m.MultiplyPoint3x4({r.x + r.width, r.y + r.height, 0});
  out[3] = m.MultiplyPoint3x4({r.x + r.width, r.y, 0});
}


}  // namespace plat

namespace plat {

UIRect RectTransform::WorldRect() const {
  Vec3 c[4];
  GetWorldCorners(c);
  // Taking extremes over all four corners keeps the box right when rotation or negative scale
  // swaps their order.
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const Vec3& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

bool RectTransform::ContainsWorldPoint(Vec2 p) const {
  const Vec3 local = InverseTransformPoint({p.x, p.y, 0});
  return Rect().Contains({local.x, local.y});
}

}  // namespace plat
