// Row, column and grid placement of a layout group's children.
#include "platform/ui/Layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/scene/GameObject.h"
#include "platform/ui/Graphic.h"

namespace plat {
namespace {
// Positions a layout group's active children by rewriting their anchors, size and anchored
// position. Both SetLayout methods collect the children through LayoutChildren, work out slots or
// cells inside the padding, and finish in Place; the PreferredSize methods repeat the measuring
// without moving anything. PreferredSizeOf links the two levels, since a child that is itself a
// group is asked for its own preferred size, and so on down. A group reads its own rect, so its
// parent has to be laid out before it. Alignment becomes a fraction of the free space (0, 0.5 or
// 1) taken from the anchor's position in its enum, so that enum's order matters.
float AlignX(TextAnchor a) { return static_cast<float>(static_cast<int>(a) % 3) * 0.5f; }
float AlignY(TextAnchor a) { return static_cast<float>(static_cast<int>(a) / 3) * 0.5f; }
}  // namespace

void LayoutGroup::OnCreate() { RectTransform::Of(GetGameObject()); }

RectTransform& LayoutGroup::Rect() const { return RectTransform::Of(GetGameObject()); }

// SetLayout and PreferredSize share this filter, so the size a group reports covers the same
// children that it places. The order is that of the transform's children.
std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
  std::vector<RectTransform*> out;
  for (Transform* c : GetTransform().Children()) {
    auto* r = RectTransform::Get(c);
    if (!r || !r->GetGameObject().ActiveSelf()) continue;
    // The ignore flag counts only while its element is active and enabled; disabling the element
    // brings the child back into the layout.
    if (auto* e = r->GetGameObject().GetComponent<LayoutElement>(); e && e->IsActiveAndEnabled() && e->m_IgnoreLayout)
      continue;
    out.push_back(r);
  }
  return out;
}

// Both anchors go to the parent's top-left corner, so the size delta is the plain size. The
// anchored position locates the pivot with y up, hence the sign change: a 100 by 40 child with
// pivot (0.5, 0.5) and topLeft (10, 20) gets (60, -40).
void LayoutGroup::Place(RectTransform& child, Vec2 topLeft, Vec2 size) {
  child.SetAnchors({0, 1}, {0, 1});
  child.SetSizeDelta(size);
  const Vec2 p = child.Pivot();
  child.SetAnchoredPosition({topLeft.x + p.x * size.x, -topLeft.y - (1 - p.y) * size.y});
}

Vec2 PreferredSizeOf(RectTransform& child) {
  GameObject& o = child.GetGameObject();
  Vec2 size = child.Size();
  if (auto* g = o.GetComponent<LayoutGroup>(); g && g->IsActiveAndEnabled())
    size = g->PreferredSize();
  else if (auto* gr = o.GetComponent<Graphic>(); gr && gr->Enabled())
    size = gr->PreferredSize();
  // Applied last, so it overrides a group or graphic, one axis at a time: width 80 and height -1
  // over a 120 by 30 graphic give 80 by 30. Zero is a real size here; only negatives leave the
  // axis alone.
  if (auto* e = o.GetComponent<LayoutElement>(); e && e->IsActiveAndEnabled()) {
    if (e->m_PreferredWidth >= 0) size.x = e->m_PreferredWidth;
    if (e->m_PreferredHeight >= 0) size.y = e->m_PreferredHeight;
  }
  return size;
}

void HorizontalOrVerticalLayoutGroup::SetLayout() {
  const UIRect rect = Rect().Rect();
  const std::vector<RectTransform*> kids = LayoutChildren();
  if (kids.empty()) return;
  // From here on, "main" is the axis the children run along and "cross" the other one, so one body
  // serves rows and columns.
  const bool v = m_Vertical;
  const float innerMain = v ? rect.height - m_Padding.m_Top - m_Padding.m_Bottom : rect.width - m_Padding.m_Left - m_Padding.m_Right;
  const float innerCross = v ? rect.width - m_Padding.m_Left - m_Padding.m_Right : rect.height - m_Padding.m_Top - m_Padding.m_Bottom;
  const bool controlMain = v ? m_ChildControlHeight : m_ChildControlWidth;
  const bool controlCross = v ? m_ChildControlWidth : m_ChildControlHeight;
  const bool expandMain = v ? m_ChildForceExpandHeight : m_ChildForceExpandWidth;
  const bool expandCross = v ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
  // Widths first: a text's preferred height depends on the width the column gives it.
  if (v && controlCross)
    for (RectTransform* k : kids) {
      const float w = expandCross ? innerCross : std::min(PreferredSizeOf(*k).x, innerCross);
      // The height is carried over unchanged; this pass only settles the width that the measuring
      // loop below relies on.
      k->SetAnchors({0, 1}, {0, 1});
      k->SetSizeDelta({w, k->Size().y});
    }
  // A slot is the room reserved for a child along the main axis; mainSize is what the child itself
  // takes. They differ only when expansion gives room to a child whose size is not controlled.
  std::vector<float> mainSize, crossSize, slot;
  float total = 0;
  for (RectTransform* k : kids) {
    const Vec2 pref = controlMain || controlCross ? PreferredSizeOf(*k) : Vec2{};
    const Vec2 cur = k->Size();
    const float m = controlMain ? (v ? pref.y : pref.x) : (v ? cur.y : cur.x);
    float c = controlCross ? (v ? pref.x : pref.y) : (v ? cur.x : cur.y);
    // Only the cross size is capped to the inner space. Main sizes are not, so a long run can pass
    // the end of the rect.
    if (controlCross) c = expandCross ? innerCross : std::min(c, innerCross);
    mainSize.push_back(m);
    crossSize.push_back(c);
    slot.push_back(m);
    total += m;
  }
  total += m_Spacing * static_cast<float>(kids.size() - 1);
  if (expandMain && total < innerMain) {
    // With 290 inside, three children of 50 and spacing 10, total is 170 and each slot grows by 40
    // to 90. A controlled child becomes 90 long; an uncontrolled one stays 50 and is aligned
    // within its slot.
    const float extra = (innerMain - total) / static_cast<float>(kids.size());
    for (std::size_t i = 0; i < kids.size(); ++i) {
      slot[i] += extra;
      if (controlMain) mainSize[i] += extra;
    }
    total = innerMain;
  }
  const float mainAlign = v ? AlignY(m_ChildAlignment) : AlignX(m_ChildAlignment);
  const float crossAlign = v ? AlignX(m_ChildAlignment) : AlignY(m_ChildAlignment);
  // Clamping at zero makes an overflowing run start at the leading padding whatever the alignment.
  // The cross axis has no such clamp, so a centred child that is too wide sticks out equally on
  // both sides.
  float pos = (v ? m_Padding.m_Top : m_Padding.m_Left) + std::max(0.0f, innerMain - total) * mainAlign;
  for (std::size_t i = 0; i < kids.size(); ++i) {
    const float inSlot = pos + (slot[i] - mainSize[i]) * mainAlign;
    const float cross = (v ? m_Padding.m_Left : m_Padding.m_Top) + (innerCross - crossSize[i]) * crossAlign;
    if (v)
      Place(*kids[i], {cross, inSlot}, {crossSize[i], mainSize[i]});
    else
      Place(*kids[i], {inSlot, cross}, {mainSize[i], crossSize[i]});
    pos += slot[i] + m_Spacing;
  }
}

// Main sizes add up and the largest cross size wins. An axis the group does not control counts the
// child's current size, and forced expansion plays no part.
Vec2 HorizontalOrVerticalLayoutGroup::PreferredSize() {
  const std::vector<RectTransform*> kids = LayoutChildren();
  float main = 0, cross = 0;
  for (RectTransform* k : kids) {
    const Vec2 pref = PreferredSizeOf(*k), cur = k->Size();
    const bool cm = m_Vertical ? m_ChildControlHeight : m_ChildControlWidth;
    const bool cc = m_Vertical ? m_ChildControlWidth : m_ChildControlHeight;
    main += m_Vertical ? (cm ? pref.y : cur.y) : (cm ? pref.x : cur.x);
    cross = std::max(cross, m_Vertical ? (cc ? pref.x : cur.x) : (cc ? pref.y : cur.y));
  }
  // The guard matters because size() is unsigned: with no children, size() - 1 would wrap to a
  // huge count.
  if (!kids.empty()) main += m_Spacing * static_cast<float>(kids.size() - 1);
  const float padH = m_Padding.m_Left + m_Padding.m_Right, padV = m_Padding.m_Top + m_Padding.m_Bottom;
  return m_Vertical ? Vec2{cross + padH, main + padV} : Vec2{main + padH, cross + padV};
}

namespace {
// Layout sizes kept finite and within a sane magnitude (NaN counts as 0), so that the math
// below never meets an infinity.
constexpr float kMaxLayoutUnits = 1e7f;
float Bounded(float v) { return v > kMaxLayoutUnits ? kMaxLayoutUnits : v < -kMaxLayoutUnits ? -kMaxLayoutUnits : (v == v ? v : 0); }
Vec2 Bounded(Vec2 v) { return {Bounded(v.x), Bounded(v.y)}; }
// A count from float arithmetic, saturated into [lo, hi] (NaN counts as lo).
int SaturatedCount(double v, int lo, int hi) {
  // Written as a negation so that NaN, which fails every ordered comparison, also lands on lo.
  // Casting NaN or an out-of-range double to int would be undefined.
  if (!(v >= lo)) return lo;
  if (v >= hi) return hi;
  return static_cast<int>(v);
}
}  // namespace

void GridLayoutGroup::Grid(int count, float width, int& columns, int& rows) const {
  // 64-bit values keep the rounding-up sums below from overflowing when the constraint count is
  // near the int limit.
  const std::int64_t n = std::max(1, m_ConstraintCount);
  const std::int64_t items = std::max(1, count);
  if (m_Constraint == Constraint::FixedColumnCount) {
    columns = static_cast<int>(n);
  } else if (m_Constraint == Constraint::FixedRowCount) {
    // Rounds up, and the rows are then recomputed from the columns, so fewer rows than asked can
    // result: 5 items with 4 rows give 2 columns and then 3 rows.
    columns = static_cast<int>(std::max<std::int64_t>(1, (items + n - 1) / n));
  } else {
    const double inner = static_cast<double>(Bounded(width)) - Bounded(m_Padding.m_Left) - Bounded(m_Padding.m_Right);
    // A row of n cells has n - 1 gaps, so one extra spacing is added to the width before dividing
    // by the step: 320 inside, cell 100 and spacing 10 give 330 / 110 = 3 columns. The small
    // addend keeps an exact fit from being rounded down.
    const double spacing = Bounded(m_Spacing.x), step = static_cast<double>(Bounded(m_CellSize.x)) + spacing;
    // No more columns than items: the rest would stay empty anyway.
    columns = step > 0 ? SaturatedCount(std::floor((inner + spacing + 0.001) / step), 1, static_cast<int>(items))
                       : static_cast<int>(items);
  }
  // Each branch above leaves columns at 1 or more, so the division is defined.
  rows = static_cast<int>(std::max<std::int64_t>(1, (items + columns - 1) / columns));
}

void GridLayoutGroup::SetLayout() {
  const UIRect rect = Rect().Rect();
  const std::vector<RectTransform*> kids = LayoutChildren();
  if (kids.empty()) return;
  const int count = static_cast<int>(kids.size());
  int columns = 1, rows = 1;
  Grid(count, rect.width, columns, rows);
  const Vec2 cell = Bounded(m_CellSize), spacing = Bounded(m_Spacing);
  const float left = Bounded(m_Padding.m_Left), right = Bounded(m_Padding.m_Right);
  const float top = Bounded(m_Padding.m_Top), bottom = Bounded(m_Padding.m_Bottom);
  // Alignment uses the columns that hold items: two items under a fixed count of five are centred
  // as a block two cells wide.
  const int usedColumns = std::min(columns, count);
  const float blockW = static_cast<float>(usedColumns) * cell.x + static_cast<float>(usedColumns - 1) * spacing.x;
  const float blockH = static_cast<float>(rows) * cell.y + static_cast<float>(rows - 1) * spacing.y;
  const float innerW = Bounded(rect.width) - left - right;
  const float innerH = Bounded(rect.height) - top - bottom;
  const float x0 = left + (innerW - blockW) * AlignX(m_ChildAlignment);
  const float y0 = top + (innerH - blockH) * AlignY(m_ChildAlignment);
  for (int i = 0; i < count; ++i) {
    const int col = i % columns, row = i / columns;
    Place(*kids[static_cast<std::size_t>(i)],
          {Bounded(x0 + static_cast<float>(col) * (cell.x + spacing.x)), Bounded(y0 + static_cast<float>(row) * (cell.y + spacing.y))},
          cell);
  }
}

Vec2 GridLayoutGroup::PreferredSize() {
  const int count = static_cast<int>(LayoutChildren().size());
  int columns = 1, rows = 1;
  Grid(std::max(1, count), Rect().Size().x, columns, rows);
  // An empty grid was measured as one item to keep the counts valid; dropping the rows leaves the
  // height at the padding alone, while the width still includes one cell.
  if (count == 0) rows = 0;
  const Vec2 cell = Bounded(m_CellSize), spacing = Bounded(m_Spacing);
  const int usedColumns = std::min(columns, std::max(1, count));
  return Bounded(Vec2{Bounded(m_Padding.m_Left) + Bounded(m_Padding.m_Right) + static_cast<float>(usedColumns) * cell.x +
                          static_cast<float>(usedColumns - 1) * spacing.x,
                      Bounded(m_Padding.m_Top) + Bounded(m_Padding.m_Bottom) + static_cast<float>(rows) * cell.y +
                          static_cast<float>(std::max(0, rows - 1)) * spacing.y});
}

}  // namespace plat
