// The UI overlay on the render service's draw list.
#include "platform/ui/UIRender.h"

#include <cmath>

#include "platform/render/RenderWorld.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"

namespace plat {
namespace {

struct UIOverlayMark {
  explicit UIOverlayMark(Engine&) {}
  bool m_Attached = false;
};

// A point on the rect's edge in the direction `angle` (radians from twelve o'clock, clockwise).
Vec2 EdgePoint(const UIRect& r, float angle) {
  const float sx = std::sin(angle), cy = std::cos(angle);
  const float hw = r.width * 0.5f, hh = r.height * 0.5f;
  float k = 1e9f;
  if (std::abs(sx) > 1e-6f) k = std::min(k, hw / std::abs(sx));
  if (std::abs(cy) > 1e-6f) k = std::min(k, hh / std::abs(cy));
  return r.Center() + Vec2{sx * k, cy * k};
}

void Emit(DrawList& list, const UIDrawItem& item) {
  if (item.m_Clipped) list.PushClip({item.m_Clip.x, item.m_Clip.y, item.m_Clip.width, item.m_Clip.height});
  const Rect r{item.m_Rect.x, item.m_Rect.y, item.m_Rect.width, item.m_Rect.height};
  if (item.m_Kind == UIDrawItem::Kind::Text) {
    const auto& files = FontLibrary::Instance().FaceFiles();
    const std::string font = item.m_FontFace >= 0 && item.m_FontFace < static_cast<int>(files.size())
                                 ? files[static_cast<std::size_t>(item.m_FontFace)] : std::string();
    // A text run takes one colour: corner colours meet in the middle.
    list.Text(item.m_Text, {r.x, r.y + r.h}, static_cast<float>(item.m_PixelSize), item.ColorAt(item.m_Rect.Center()), font);
  } else if (item.m_Fill == UIDrawItem::Fill::Radial360) {
    const int segments = std::max(1, static_cast<int>(std::ceil(48 * item.m_FillAmount)));
    std::vector<DrawVertex> v{{item.m_Rect.Center(), item.ColorAt(item.m_Rect.Center()), {0.5f, 0.5f}}};
    std::vector<int> idx;
    for (int i = 0; i <= segments; ++i) {
      float a = 2 * kPi * item.m_FillAmount * static_cast<float>(i) / static_cast<float>(segments);
      if (!item.m_FillClockwise) a = -a;
      const Vec2 p = EdgePoint(item.m_Rect, a);
      const Vec2 uv{item.m_Uv.x + (p.x - r.x) / std::max(1e-6f, r.w) * item.m_Uv.width,
                    item.m_Uv.y + (p.y - r.y) / std::max(1e-6f, r.h) * item.m_Uv.height};
      v.push_back({p, item.ColorAt(p), uv});
      if (i > 0) idx.insert(idx.end(), {0, i, i + 1});
    }
    list.Triangles(v, idx, item.m_Texture);
  } else if (item.m_HasCornerColors) {
    const UIRect& q = item.m_Rect;
    const UIRect& uv = item.m_Uv;
    const std::vector<DrawVertex> v{{{q.x, q.y}, item.m_CornerColors[0], {uv.x, uv.y}},
                                    {{q.x + q.width, q.y}, item.m_CornerColors[1], {uv.x + uv.width, uv.y}},
                                    {{q.x + q.width, q.y + q.height}, item.m_CornerColors[2], {uv.x + uv.width, uv.y + uv.height}},
                                    {{q.x, q.y + q.height}, item.m_CornerColors[3], {uv.x, uv.y + uv.height}}};
    list.Triangles(v, {0, 1, 2, 0, 2, 3}, item.m_Texture);
  } else {
    list.Quad(r, item.m_Color, item.m_Texture, {item.m_Uv.x, item.m_Uv.y, item.m_Uv.width, item.m_Uv.height});
  }
  if (item.m_Clipped) list.PopClip();
}

}  // namespace

void AttachUIToRenderWorld(Engine& engine, int order) {
  UIOverlayMark& mark = engine.Service<UIOverlayMark>();
  if (mark.m_Attached) return;
  mark.m_Attached = true;
  Engine* e = &engine;
  engine.Service<RenderWorld>().AddOverlay(order, [e](DrawList& list, const Camera*) {
    UISystem& ui = e->Service<UISystem>();
    ui.SetScreenSize(e->Service<RenderWorld>().ScreenSize());
    ui.Update();
    for (const UIDrawItem& item : ui.BuildDrawList()) Emit(list, item);
  });
}

}  // namespace plat
