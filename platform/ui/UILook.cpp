// The shared look of panels and buttons: the sliced sprites and the rule that picks a look.
#include "platform/ui/UILook.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/render/DrawList.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Widgets.h"

namespace plat {
namespace {

constexpr int kRadius = 24;            // texels of a rounded corner
constexpr int kSize = 2 * kRadius + 8;  // a short middle that stretches

// A white rounded rectangle: coverage from 4x4 samples per texel, and a brightness that falls
// from the top edge to the bottom one (the tint shows fully at the top, a little shaded below).
std::shared_ptr<Sprite> MakeSprite(const char* name, bool roundTop, bool roundBottom) {
  auto tex = std::make_shared<PixelTexture>(name, kSize, kSize, Color{1, 1, 1, 0});
  const float n = static_cast<float>(kSize), r = static_cast<float>(kRadius);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      int inside = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4;
          const float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4;  // y up
          const bool top = py > n - r, bottom = py < r;
          const bool rounded = (top && roundTop) || (bottom && roundBottom);
          const float cx = std::clamp(px, r, n - r), cy = std::clamp(py, r, n - r);
          if (!rounded || (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r) ++inside;
        }
      const float v = (static_cast<float>(y) + 0.5f) / n;
      // A bright rim along the top edge, then the gradient down to 80 %.
      const float lum = y >= kSize - 2 && roundTop ? 1.0f : 0.80f + 0.17f * v;
      tex->SetPixel(x, y, {lum, lum, lum, static_cast<float>(inside) / 16});
    }
  auto sprite = std::make_shared<Sprite>(name, tex, Vec2{n, n});
  const float k = static_cast<float>(kRadius);
  sprite->SetBorder({k, k, k, k});
  return sprite;
}

bool HasOwnShadow(const GameObject& o) { return !o.GetComponents<Shadow>().empty(); }

bool IsPlain(const Image& image) {
  return !image.GetSprite() && image.m_Type == Image::Type::Simple;
}

}  // namespace

std::shared_ptr<Sprite> UILookSprite(UILook look) {
  static const std::array<std::shared_ptr<Sprite>, 3> sprites{
      MakeSprite("UILook/Rounded", true, true), MakeSprite("UILook/RoundedTop", true, false),
      MakeSprite("UILook/RoundedBottom", false, true)};
  switch (look) {
    case UILook::Panel:
    case UILook::Button:
    case UILook::ButtonFace: return sprites[0];
    case UILook::PanelTop: return sprites[1];
    case UILook::PanelBottom: return sprites[2];
    case UILook::Flat: break;
  }
  return nullptr;
}

float UILookRadius(UILook look) {
  switch (look) {
    case UILook::Button:
    case UILook::ButtonFace: return 22;
    case UILook::Panel:
    case UILook::PanelTop:
    case UILook::PanelBottom: return 30;
    case UILook::Flat: break;
  }
  return 0;
}

void ApplyUILook(Image& image, UILook look) {
  if (look == UILook::Flat || image.GetSprite() || image.m_Type == Image::Type::Filled) return;
  image.SetSprite(UILookSprite(look));
  image.m_Type = Image::Type::Sliced;
  image.m_SliceScale = UILookRadius(look) / static_cast<float>(kRadius);
  if (look == UILook::Button && !HasOwnShadow(image.GetGameObject())) {
    Shadow& s = image.GetGameObject().AddComponent<Shadow>();
    s.m_EffectColor = {0, 0, 0, 0.35f};
    s.m_EffectDistance = {0, -6};
  }
}

namespace {

bool IsLookSprite(const std::shared_ptr<Sprite>& s) {
  for (UILook l : {UILook::Panel, UILook::PanelTop, UILook::PanelBottom})
    if (s == UILookSprite(l)) return true;
  return false;
}

// Where a rect meets another's edges: as wide as it, and along its top or its bottom.
struct EdgeFit {
  bool wide = false, top = false, bottom = false;
};
EdgeFit FitOf(const UIRect& me, const UIRect& box) {
  constexpr float eps = 0.5f;
  EdgeFit f;
  f.wide = std::fabs(me.x - box.x) <= eps && std::fabs(me.width - box.width) <= eps;
  f.top = std::fabs(me.y + me.height - (box.y + box.height)) <= eps;
  f.bottom = std::fabs(me.y - box.y) <= eps;
  return f;
}

// The look of an outlined image (plain, or already given its look): a panel, or a bar from edge
// to edge of its parent that keeps square corners where it meets the parent's edge.
UILook OutlinedLookOf(const Image& image) {
  const GameObject& o = image.GetGameObject();
  if (!o.GetComponent<Outline>() || o.GetComponent<Button>() || o.GetComponent<Toggle>()) return UILook::Flat;
  if ((image.GetSprite() && !IsLookSprite(image.GetSprite())) || image.m_Type == Image::Type::Filled) return UILook::Flat;
  // A small outlined mark (a coloured chip) stays square.
  const Vec2 size = image.Rect().Size();
  if (std::min(size.x, size.y) < 3 * UILookRadius(UILook::Panel)) return UILook::Flat;
  const RectTransform* parent = RectTransform::Get(o.GetTransform().Parent());
  if (!parent) return UILook::Panel;
  const EdgeFit f = FitOf(image.Rect().WorldRect(), parent->WorldRect());
  if (!f.wide) return UILook::Panel;
  if (f.top == f.bottom) return UILook::Flat;
  return f.top ? UILook::PanelBottom : UILook::PanelTop;
}

}  // namespace

UILook SharedLookOf(const Image& image) {
  if (!IsPlain(image)) return UILook::Flat;
  const GameObject& o = image.GetGameObject();
  if (o.GetComponent<Button>() || o.GetComponent<Toggle>()) return UILook::Button;
  // A text field takes a button's corners, but lies flat: no shadow under it.
  if (o.GetComponent<InputField>()) return UILook::ButtonFace;
  if (o.GetComponent<Outline>()) return OutlinedLookOf(image);
  // A strip along a panel's top or bottom takes the panel's corners there.
  const Transform* parent = o.GetTransform().Parent();
  const Image* panel = parent ? parent->GetGameObject().GetComponent<Image>() : nullptr;
  if (!panel) return UILook::Flat;
  // A layer over a whole button takes its corners.
  const GameObject& po = parent->GetGameObject();
  if (po.GetComponent<Button>() || po.GetComponent<Toggle>()) {
    const EdgeFit f = FitOf(image.Rect().WorldRect(), panel->Rect().WorldRect());
    return f.wide && f.top && f.bottom && (!panel->GetSprite() || panel->GetSprite() == UILookSprite(UILook::Button))
               ? UILook::ButtonFace
               : UILook::Flat;
  }
  const UILook outer = OutlinedLookOf(*panel);
  if (outer == UILook::Flat) return UILook::Flat;
  const EdgeFit f = FitOf(image.Rect().WorldRect(), panel->Rect().WorldRect());
  if (!f.wide) return UILook::Flat;
  const bool roundTop = f.top && outer != UILook::PanelBottom, roundBottom = f.bottom && outer != UILook::PanelTop;
  if (roundTop && roundBottom) return UILook::Panel;
  if (roundTop) return UILook::PanelTop;
  if (roundBottom) return UILook::PanelBottom;
  return UILook::Flat;
}

}  // namespace plat
