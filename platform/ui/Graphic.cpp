// Graphics: placement in the canvas, image fills, raw image uv rects, shadow and outline copies.
#include "platform/ui/Graphic.h"

#include "platform/scene/GameObject.h"

namespace plat {

RectTransform& Graphic::Rect() const { return RectTransform::Of(GetGameObject()); }

void Graphic::OnCreate() { RectTransform::Of(GetGameObject()); }

Canvas* Graphic::GetCanvas() const {
  for (Transform* t = &GetTransform(); t; t = t->Parent())
    if (auto* c = t->GetGameObject().GetComponent<Canvas>(); c && c->IsActiveAndEnabled()) return c;
  return nullptr;
}

void Graphic::AddEffects(std::vector<UIDrawItem>& out, const UIDrawItem& item) const {
  const float unit = CanvasScaleOf(GetTransform());
  for (Shadow* s : GetGameObject().GetComponents<Shadow>()) {
    if (!s->IsActiveAndEnabled()) continue;
    UIDrawItem copy = item;
    copy.m_Color = s->m_EffectColor;
    copy.m_Color.a *= item.m_Color.a;
    const Vec2 d = s->m_EffectDistance * unit;
    const bool outline = dynamic_cast<Outline*>(s) != nullptr;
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
  item.m_Color.a *= alpha;
  item.m_Texture = std::move(texture);
  return item;
}

void Image::Draw(std::vector<UIDrawItem>& out, float alpha) {
  UIDrawItem item = QuadItem(alpha, m_Sprite ? m_Sprite->GetTexture() : nullptr);
  if (m_Type == Type::Filled) {
    const float f = m_FillAmount;
    if (f <= 0) return;
    switch (m_FillMethod) {
      case FillMethod::Horizontal:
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
