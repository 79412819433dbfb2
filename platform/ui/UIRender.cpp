// The UI in the render service's camera passes and screen overlay.
#include "platform/ui/UIRender.h"

#include <algorithm>
#include <cmath>

#include "platform/render/RenderWorld.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"

namespace plat {
namespace {

// A point on the rect's edge in the direction `angle` (radians from twelve o'clock, clockwise).
Vec2 EdgePoint(const UIRect& r, float angle) {
  // Sine goes to x and cosine to y, so angle 0 points up and growing angles turn clockwise.
  const float sx = std::sin(angle), cy = std::cos(angle);
  const float hw = r.width * 0.5f, hh = r.height * 0.5f;
  // The ray meets a left or right side at hw/|sin| and the top or bottom at hh/|cos|; the nearer
  // one is the edge. For a 200 by 100 rect at 45 degrees these are 141.4 and 70.7, so the point
  // lies (50, 50) from the centre. Sine and cosine are never both near zero, so the starting value
  // is always replaced.
  float k = 1e9f;
  if (std::abs(sx) > 1e-6f) k = std::min(k, hw / std::abs(sx));
  if (std::abs(cy) > 1e-6f) k = std::min(k, hh / std::abs(cy));
  return r.Center() + Vec2{sx * k, cy * k};
}

// The pixel bounds of a canvas rectangle's corners.
Rect PixelBounds(const UIRect& r, const CanvasProjection& project) {
  if (!project) return {r.x, r.y, r.width, r.height};
  // A projection may tilt the rect, so all four corners are measured. The clip is then their
  // upright bounding box, which can be larger than the tilted shape.
  const Vec2 c[4] = {project({r.x, r.y}), project({r.x + r.width, r.y}), project({r.x + r.width, r.y + r.height}),
                     project({r.x, r.y + r.height})};
  Vec2 lo = c[0], hi = c[0];
  for (const Vec2& p : c) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void DrawCanvas(DrawList& list, const UISystem& ui, Canvas& canvas, const CanvasProjection& project) {
  for (const UIDrawItem& item : ui.BuildDrawList(canvas)) EmitUIItem(list, item, project);
}

}  // namespace

void EmitUIItem(DrawList& list, const UIDrawItem& item, const CanvasProjection& project) {
  auto to = [&project](Vec2 p) { return project ? project(p) : p; };
  // Each push needs the pop at the end of this function, so no branch below may return early.
  if (item.m_Clipped) list.PushClip(PixelBounds(item.m_Clip, project));
  const UIRect& q = item.m_Rect;
  if (item.m_Kind == UIDrawItem::Kind::Text) {
    const auto& files = FontLibrary::Instance().FaceFiles();
    // A face index outside the library's list gives an empty file name instead of reading past the
    // vector.
    const std::string font = item.m_FontFace >= 0 && item.m_FontFace < static_cast<int>(files.size())
                                 ? files[static_cast<std::size_t>(item.m_FontFace)] : std::string();
    // A run keeps its glyphs upright: its top-left corner goes where the canvas puts it, its size
    // follows how tall the run stands there.
    const Vec2 top = to({q.x, q.y + q.height}), bottom = to({q.x, q.y});
    // A run 20 units high that projects to 30 pixels gets scale 1.5, so size 24 is drawn at 36. A
    // run of no height keeps scale 1 and avoids dividing by zero.
    const float scale = project && q.height > 0 ? (top - bottom).Length() / q.height : 1.0f;
    // A text run takes one colour: corner colours meet in the middle.
    list.Text(item.m_Text, top, static_cast<float>(item.m_PixelSize) * scale, item.ColorAt(q.Center()), font);
  } else if (item.m_Fill == UIDrawItem::Fill::Radial360) {
    // A full turn takes 48 segments and a quarter takes 12. The minimum of one keeps the division
    // below valid when the fill amount is 0.
    const int segments = std::max(1, static_cast<int>(std::ceil(48 * item.m_FillAmount)));
    std::vector<DrawVertex> v{{to(q.Center()), item.ColorAt(q.Center()), {0.5f, 0.5f}}};
    std::vector<int> idx;
    for (int i = 0; i <= segments; ++i) {
      float a = 2 * kPi * item.m_FillAmount * static_cast<float>(i) / static_cast<float>(segments);
      if (!item.m_FillClockwise) a = -a;
      const Vec2 p = EdgePoint(q, a);
      const Vec2 uv{item.m_Uv.x + (p.x - q.x) / std::max(1e-6f, q.width) * item.m_Uv.width,
                    item.m_Uv.y + (p.y - q.y) / std::max(1e-6f, q.height) * item.m_Uv.height};
      // The centre is vertex 0, so rim point i becomes vertex i + 1. Each triangle therefore joins
      // the centre, the previous rim point and this one, and the first point closes none.
      v.push_back({to(p), item.ColorAt(p), uv});
      if (i > 0) idx.insert(idx.end(), {0, i, i + 1});
    }
    list.Triangles(v, idx, item.m_Texture);
  } else {
    const UIRect& uv = item.m_Uv;
    // Corner colours run counter-clockwise from the bottom left, matching the vertices below.
    const Color c[4] = {item.m_HasCornerColors ? item.m_CornerColors[0] : item.m_Color,
                        item.m_HasCornerColors ? item.m_CornerColors[1] : item.m_Color,
                        item.m_HasCornerColors ? item.m_CornerColors[2] : item.m_Color,
                        item.m_HasCornerColors ? item.m_CornerColors[3] : item.m_Color};
    const std::vector<DrawVertex> v{{to({q.x, q.y}), c[0], {uv.x, uv.y}},
                                    {to({q.x + q.width, q.y}), c[1], {uv.x + uv.width, uv.y}},
                                    {to({q.x + q.width, q.y + q.height}), c[2], {uv.x + uv.width, uv.y + uv.height}},
                                    {to({q.x, q.y + q.height}), c[3], {uv.x, uv.y + uv.height}}};
    list.Triangles(v, {0, 1, 2, 0, 2, 3}, item.m_Texture);
  }
  if (item.m_Clipped) list.PopClip();
}

void AttachCanvasesToRenderWorld(Engine& engine, UISystem& ui) {
  RenderWorld& world = engine.Service<RenderWorld>();
  // The callbacks keep this pointer, so the UI system must outlive their use by the render world.
  UISystem* u = &ui;
  world.AddPassSource([u](const Camera& camera, std::vector<PassItem>& items) {
    for (const auto& [canvas, depth] : u->CanvasesOf(camera)) {
      Canvas* c = canvas;
      const Camera* cam = &camera;
      PassItem item;
      item.m_Depth = depth;
      item.m_Order = c->SortingOrder();
      item.m_Name = c->GetGameObject().Name();
      // The models of a camera-space canvas draw with it (a world-space canvas's stand by depth).
      if (c->RootCanvas()->GetRenderMode() == Canvas::RenderMode::ScreenSpaceCamera) item.m_Root = &c->GetTransform();
      // Drawing happens later through raw canvas and camera pointers, so both must still exist
      // when the item is drawn.
      item.m_Draw = [u, c, cam](DrawList& list) {
        CanvasProjection project;
        if (c->RootCanvas()->GetRenderMode() == Canvas::RenderMode::WorldSpace)
          project = [c, cam](Vec2 p) {
            const Vec3 s = c->CanvasToScreen(p, *cam);
            return Vec2{s.x, s.y};
          };
        DrawCanvas(list, *u, *c, project);
      };
      items.push_back(std::move(item));
    }
  });
  world.AddOverlay(1000, [u](DrawList& list, const Camera*) {
    // Canvases with a camera are skipped here; the pass source above handles those.
    for (const UISystem::ScreenCanvas& s : u->ScreenOrder())
      if (!s.m_Camera) DrawCanvas(list, *u, *s.m_Canvas, {});
  });
}

}  // namespace plat
