// Layout groups: place the active children of their object in a row, a column or a grid,
// inside padding, with spacing and an alignment. A disabled group leaves its children alone.
#pragma once
#include <memory>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/RectTransform.h"

namespace plat {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
                        LowerLeft, LowerCenter, LowerRight };

struct Padding {
  float m_Left = 0, m_Right = 0, m_Top = 0, m_Bottom = 0;
};

// Keeps an object out of its parent's layout group, or gives it a preferred size.
class LayoutElement : public Component {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<LayoutElement>(*this); }
  bool m_IgnoreLayout = false;
  float m_PreferredWidth = -1, m_PreferredHeight = -1;  // negative: not set
};

class LayoutGroup : public Component {
 public:
  Padding m_Padding;
  TextAnchor m_ChildAlignment = TextAnchor::UpperLeft;
  // Places the children now (the UI system calls it parents first, every update).
  virtual void SetLayout() = 0;
  // The size that holds every child with padding and spacing.
  virtual Vec2 PreferredSize() = 0;

 protected:
  void OnCreate() override;
  std::vector<RectTransform*> LayoutChildren() const;
  RectTransform& Rect() const;
  // Puts the child's top-left corner at `topLeft` (from this rect's top-left, y down) with a size.
  static void Place(RectTransform& child, Vec2 topLeft, Vec2 size);
};

// The preferred size of a child: a layout element, a layout group, a graphic, else its rect.
Vec2 PreferredSizeOf(RectTransform& child);

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float m_Spacing = 0;
  bool m_ChildControlWidth = false, m_ChildControlHeight = false;
  bool m_ChildForceExpandWidth = false, m_ChildForceExpandHeight = false;
  void SetLayout() override;
  Vec2 PreferredSize() override;

 protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical) : m_Vertical(vertical) {}

 private:
  bool m_Vertical;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<HorizontalLayoutGroup>(*this); }
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};
class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<VerticalLayoutGroup>(*this); }
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

// Cells of one size, filled row by row from the top-left.
class GridLayoutGroup : public LayoutGroup {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<GridLayoutGroup>(*this); }
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
  Vec2 m_CellSize{100, 100};
  Vec2 m_Spacing;
  Constraint m_Constraint = Constraint::Flexible;
  int m_ConstraintCount = 2;
  void SetLayout() override;
  Vec2 PreferredSize() override;

 private:
  void Grid(int count, float width, int& columns, int& rows) const;
};

}  // namespace plat
