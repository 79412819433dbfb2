// Graphics: placement in the canvas, image fills, raw image uv rects, shadow and outline copies.
#include "platform/ui/Graphic.h"

#include <algorithm>

#include "platform/scene/GameObject.h"
#include "platform/ui/UILook.h"

namespace plat {

RectTransform& Graphic::Rect() const { return RectTransform::Of(GetGameObject()); }

void Graphic::OnCreate() { RectTransform::Of(GetGameObject()); }

// The walk starts at this object's own transform and passes over a canvas that is disabled or
// inactive, so a live one further up is found instead. Null when there is none.
Canvas* Graphic::GetCanvas() const {
  for (Transform* t = &GetTransform(); t; t = t->Parent())
    if (auto* c = t->GetGameObject().GetComponent<Canvas>(); c && c->IsActiveAndEnabled()) return c;
  return nullptr;
}

// Appends only the copies, so each caller must push the item itself afterwards for it to land on
// top of them.
void Graphic::AddEffects(std::vector<UIDrawItem>& out, const UIDrawItem& item) const {
  const float unit = CanvasScaleOf(GetTransform());
  for (Shadow* s : GetGameObject().GetComponents<Shadow>()) {
    if (!s->IsActiveAndEnabled()) continue;
    UIDrawItem copy = item;
    copy.m_Color = s->m_EffectColor;
    // The item's alpha already holds the canvas groups' product, so effects fade with the graphic:
    // 0.5 on an item at 0.4 gives 0.2.
    copy.m_Color.a *= item.m_Color.a;
    const Vec2 d = s->m_EffectDistance * unit;
    const bool outline = dynamic_cast<Outline*>(s) != nullptr;
    // A plain shadow uses the first offset only. With distance (1, -1) at unit 2 that is (2, -2);
    // an outline adds (-2, -2), (2, 2) and (-2, 2).
    const Vec2 offsets[4] = {{d.x, d.y}, {-d.x, d.y}, {d.x, -d.y}, {-d.x, -d.y}};
    for (int i = 0; i < (outline ? 4 : 1); ++i) {
      UIDrawItem c = copy;
      c.m_Rect.x += offsets[i].x;
      c.m_Rect.y += offsets[i].y;
      out.push_back(c);
    }
  }
}

UIDrawItem Graphic::QuadItem(float alpha, std::shared_ptr<Texture> texture) const {
  UIDrawItem item;
  item.m_Rect = CanvasRectOf(Rect());
  item.m_Color = GetColor();
  // Scales the item's copy of the colour, so the graphic's own alpha does not shrink from draw to
  // draw.
  item.m_Color.a *= alpha;
  item.m_Texture = std::move(texture);
  return item;
}

std::vector<UIDrawItem> Image::Slices(const UIDrawItem& whole) const {
  std::vector<UIDrawItem> pieces;
  const Texture* tex = m_Sprite ? m_Sprite->GetTexture().get() : nullptr;
  // An empty result makes Draw fall back to one plain quad.
  if (!tex || tex->Width() <= 0 || tex->Height() <= 0 || m_Sprite->GetBorder().Empty()) return pieces;
  const Sprite::Border& b = m_Sprite->GetBorder();
  const float tw = static_cast<float>(tex->Width()), th = static_cast<float>(tex->Height());
  const float unit = std::max(0.0f, m_SliceScale) * CanvasScaleOf(GetTransform());
  const UIRect& r = whole.m_Rect;
  // Edges that do not fit shrink together, keeping their proportions.
  float left = b.left * unit, right = b.right * unit, bottom = b.bottom * unit, top = b.top * unit;
  // Edges of 30 and 10 in a width of 20 get k = 0.5 and become 15 and 5; the middle column is then
  // empty and skipped below.
  if (left + right > r.width && left + right > 0) {
    const float k = r.width / (left + right);
    left *= k;
    right *= k;
  }
  if (bottom + top > r.height && bottom + top > 0) {
    const float k = r.height / (bottom + top);
    bottom *= k;
    top *= k;
  }
  const float xs[4] = {r.x, r.x + left, r.x + r.width - right, r.x + r.width};
  const float ys[4] = {r.y, r.y + bottom, r.y + r.height - top, r.y + r.height};
  // The cuts come from the unscaled border, so shrunken edges still show their whole strip of the
  // texture. Borders of 16 on 64 texels cut at 0.25 and 0.75.
  const float us[4] = {0, b.left / tw, 1 - b.right / tw, 1};
  const float vs[4] = {0, b.bottom / th, 1 - b.top / th, 1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
      UIDrawItem piece = whole;
      piece.m_Rect = {xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
      piece.m_Uv = {whole.m_Uv.x + us[i] * whole.m_Uv.width, whole.m_Uv.y + vs[j] * whole.m_Uv.height,
                    (us[i + 1] - us[i]) * whole.m_Uv.width, (vs[j + 1] - vs[j]) * whole.m_Uv.height};
      pieces.push_back(piece);
    }
  return pieces;
}

void Image::Draw(std::vector<UIDrawItem>& out, float alpha) {
  // Must run before QuadItem, which reads the sprite and colour as the look leaves them. Clearing
  // the flag makes this happen once.
  if (m_LookPending) {
    m_LookPending = false;
    ApplyUILook(*this, m_NamedLook ? *m_NamedLook : SharedLookOf(*this));
  }
  UIDrawItem item = QuadItem(alpha, m_Sprite ? m_Sprite->GetTexture() : nullptr);
  if (m_Type == Type::Sliced) {
    std::vector<UIDrawItem> pieces = Slices(item);
    if (!pieces.empty()) {
      // Every piece's shadow and outline copies go behind all the pieces.
      for (const UIDrawItem& p : pieces) AddEffects(out, p);
      out.insert(out.end(), pieces.begin(), pieces.end());
      return;
    }
  }
  if (m_Type == Type::Filled) {
    const float f = m_FillAmount;
    if (f <= 0) return;
    switch (m_FillMethod) {
      case FillMethod::Horizontal:
        // Origin 1 keeps the far edge in place: width 100 at 0.25 moves x by 75 and leaves 25. The
        // shift needs the full width, so it precedes the scaling; the uv follows in step, cropping
        // the picture instead of squeezing it.
        if (m_FillOrigin == 1) {
          item.m_Rect.x += item.m_Rect.width * (1 - f);
          item.m_Uv.x += item.m_Uv.width * (1 - f);
        }
        item.m_Rect.width *= f;
        item.m_Uv.width *= f;
        break;
      case FillMethod::Vertical:
        if (m_FillOrigin == 1) {
          item.m_Rect.y += item.m_Rect.height * (1 - f);
          item.m_Uv.y += item.m_Uv.height * (1 - f);
        }
        item.m_Rect.height *= f;
        item.m_Uv.height *= f;
        break;
      case FillMethod::Radial360:
        // The rect and uv stay whole here; the fill travels on the item, and the effect copies
        // inherit it.
        item.m_Fill = UIDrawItem::Fill::Radial360;
        item.m_FillAmount = f;
        item.m_FillClockwise = m_FillClockwise;
        break;
    }
  }
  AddEffects(out, item);
  out.push_back(item);
}

void RawImage::Draw(std::vector<UIDrawItem>& out, float alpha) {
  UIDrawItem item = QuadItem(alpha, m_Texture);
  item.m_Uv = m_UvRect;
  AddEffects(out, item);
  out.push_back(item);
}

}  // namespace plat
