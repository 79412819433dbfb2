// Rect transforms: every object's transform can also be a rectangle placed against its parent's
// rectangle by anchors, a pivot, a size delta and an anchored position (UI objects). It becomes
// one in place, so a reference to an object's transform never changes. Local units: canvas units, y up.
#pragma once
#include "platform/scene/Transform.h"

namespace plat {

class GameObject;

struct UIRect {
  float x = 0, y = 0, width = 0, height = 0;
  Vec2 Min() const { return {x, y}; }
  Vec2 Max() const { return {x + width, y + height}; }
  Vec2 Size() const { return {width, height}; }
  Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  // The overlap (zero-sized when there is none).
  static UIRect Intersect(const UIRect& a, const UIRect& b);
  bool operator==(const UIRect&) const = default;
};

class RectTransform : public Transform {
 public:
  enum class Axis { Horizontal, Vertical };
  // The object's own transform, made a rectangle on first use (keeping its local pose).
  static RectTransform& Of(GameObject& object);
  // The transform as a rectangle when it is one, else none.
  static RectTransform* Get(Transform* t) { return t && t->IsRect() ? static_cast<RectTransform*>(t) : nullptr; }
  static const RectTransform* Get(const Transform* t) {
    return t && t->IsRect() ? static_cast<const RectTransform*>(t) : nullptr;
  }

  Vec2 AnchorMin() const { return m_AnchorMin; }
  Vec2 AnchorMax() const { return m_AnchorMax; }
  Vec2 Pivot() const { return m_Pivot; }
  Vec2 SizeDelta() const { return m_SizeDelta; }
  // The pivot's offset from the anchor reference point. Kept when the parent's rect changes;
  // a direct change of the local position (a tween, a re-parent keeping the world pose) is
  // taken over.
  Vec2 AnchoredPosition() const;
  void SetAnchorMin(Vec2 v);
  void SetAnchorMax(Vec2 v);
  void SetAnchors(Vec2 min, Vec2 max);
  void SetPivot(Vec2 v);
  void SetSizeDelta(Vec2 v);
  void SetAnchoredPosition(Vec2 v);
  // Sets the size along one axis keeping the anchors (the size delta absorbs the difference).
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  void SetSize(Vec2 size);

  // The rectangle in local space (the pivot at the origin).
  UIRect Rect() const;
  Vec2 Size() const { return Rect().Size(); }
  // Corners in world space: bottom-left, top-left, top-right, bottom-right.
  void GetWorldCorners(Vec3 out[4]) const;
  // The axis-aligned world rectangle around the corners.
  UIRect WorldRect() const;
  bool ContainsWorldPoint(Vec2 p) const;

  // Re-applies the anchored position against the parent's current rect, here and below.
  void SyncTree();
  // Takes the other's local pose and rectangle (for a copy under an equal parent).
  void CopyPlacement(const RectTransform& other);

 protected:
  void OnParentChanged() override;

 private:
  friend class Engine;
  RectTransform() = default;
  Vec2 ParentSize() const;
  Vec2 ReferencePoint() const;
  // The same against a parent rectangle already at hand.
  Vec2 ReferencePointIn(const UIRect& parent) const;
  UIRect RectIn(Vec2 parentSize) const;
  void Adopt();
  void Apply();
  void ApplyAt(Vec2 ref);
  void ChildrenSync();
  // SyncTree with the parent's rectangle handed down instead of found again at every level.
  void SyncUnder(const UIRect& parent);
  Vec2 m_AnchorMin{0.5f, 0.5f}, m_AnchorMax{0.5f, 0.5f}, m_Pivot{0.5f, 0.5f};
  Vec2 m_SizeDelta{100, 100};
  Vec2 m_Anchored;
  Vec2 m_Ref;      // the reference point the local position was last placed against
  Vec2 m_Written;  // the local x, y last placed
};

}  // namespace plat
