// Canvas placement against the screen, the scaler's formula, canvas groups, the element walk
// shared by hit-testing and drawing.
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Events.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"

namespace plat {

RectTransform& Canvas::Rect() const { return RectTransform::Of(GetGameObject()); }

void Canvas::OnCreate() { RectTransform::Of(GetGameObject()); }

void Canvas::OnEnable() {
  GetEngine().Service<EventSystem>();  // a canvas on screen takes pointer input
  auto& list = GetEngine().Service<UISystem>().m_Canvases;
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Canvas::OnDisable() {
  auto& list = GetEngine().Service<UISystem>().m_Canvases;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

UIRect Canvas::ScreenArea() const {
  if (m_RenderMode == RenderMode::ScreenSpaceCamera)
    if (auto* cam = dynamic_cast<Camera*>(m_WorldCamera.Get())) {
      const plat::Rect r = cam->PixelRect();
      if (r.w > 0 && r.h > 0) return {r.x, r.y, r.w, r.h};
    }
  const Vec2 s = GetEngine().Service<UISystem>().ScreenSize();
  return {0, 0, s.x, s.y};
}

bool Canvas::IsRootCanvas() const {
  for (Transform* p = GetTransform().Parent(); p; p = p->Parent())
    if (auto* c = p->GetGameObject().GetComponent<Canvas>(); c && c->IsActiveAndEnabled()) return false;
  return true;
}

Canvas* Canvas::RootCanvas() {
  Canvas* root = this;
  for (Transform* p = GetTransform().Parent(); p; p = p->Parent())
    if (auto* c = p->GetGameObject().GetComponent<Canvas>(); c && c->IsActiveAndEnabled()) root = c;
  return root;
}

float CanvasScaler::ScaleFor(Vec2 screen) const {
  if (m_ScaleMode == ScaleMode::ConstantPixelSize) return m_ScaleFactor;
  if (m_ReferenceResolution.x <= 0 || m_ReferenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  // Blends the width and height ratios on a log scale, so halving one and doubling the other meet at 1.
  const float lw = std::log2(screen.x / m_ReferenceResolution.x);
  const float lh = std::log2(screen.y / m_ReferenceResolution.y);
  return std::exp2(Lerp(lw, lh, Clamp01(m_MatchWidthOrHeight)));
}

GroupState GroupStateOf(const GameObject& object) {
  GroupState s;
  for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) {
    bool stop = false;
    for (CanvasGroup* g : t->GetGameObject().GetComponents<CanvasGroup>()) {
      if (!g->IsActiveAndEnabled()) continue;
      s.m_Alpha *= g->m_Alpha;
      s.m_Interactable = s.m_Interactable && g->m_Interactable;
      s.m_BlocksRaycasts = s.m_BlocksRaycasts && g->m_BlocksRaycasts;
      stop = stop || g->m_IgnoreParentGroups;
    }
    if (stop) break;
  }
  return s;
}

UISystem::UISystem(Engine& engine) {
  // Layout is brought up to date before anything is drawn.
  m_RenderSystem = engine.AddSystem(FramePhase::Render, [this] { Update(); });
}

UISystem::~UISystem() = default;

void UISystem::Update() {
  const std::vector<Canvas*> canvases = m_Canvases;
  for (Canvas* c : canvases) {
    if (!c->IsAlive() || !c->IsActiveAndEnabled() || !c->IsRootCanvas()) continue;
    RectTransform& r = c->Rect();
    if (c->m_RenderMode != Canvas::RenderMode::WorldSpace) {
      const UIRect area = c->ScreenArea();
      const CanvasScaler* scaler = c->GetGameObject().GetComponent<CanvasScaler>();
      const float scale = scaler && scaler->IsActiveAndEnabled() ? std::max(1e-4f, scaler->ScaleFor(area.Size())) : 1.0f;
      c->m_ScaleFactor = scale;
      r.SetAnchors({0, 0}, {0, 0});
      r.SetPivot({0.5f, 0.5f});
      r.SetSizeDelta(area.Size() / scale);
      r.SetRotation(Quat::Identity());
      Vec3 parentScale = r.Parent() ? r.Parent()->LossyScale() : Vec3::One();
      if (parentScale.x == 0 || parentScale.y == 0) parentScale = Vec3::One();
      r.SetLocalScale({scale / parentScale.x, scale / parentScale.y, 1});
      r.SetPosition({area.Center().x, area.Center().y, r.Position().z});
    } else {
      c->m_ScaleFactor = 1;
    }
    r.SyncTree();
    for (LayoutGroup* g : c->GetGameObject().GetComponentsInChildren<LayoutGroup>())
      if (g->IsActiveAndEnabled()) Engine::SafeCall([g] { g->SetLayout(); });
  }
}

std::vector<Canvas*> UISystem::SortedCanvases() const {
  std::vector<Canvas*> out;
  for (Canvas* c : m_Canvases)
    if (c->IsAlive() && c->IsActiveAndEnabled() && (c->IsRootCanvas() || c->m_OverrideSorting)) out.push_back(c);
  auto rank = [](const Canvas* c) {
    const Canvas* root = const_cast<Canvas*>(c)->RootCanvas();
    return root->m_RenderMode == Canvas::RenderMode::ScreenSpaceOverlay ? 1 : 0;
  };
  std::stable_sort(out.begin(), out.end(), [&](const Canvas* a, const Canvas* b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    if (a->m_SortingOrder != b->m_SortingOrder) return a->m_SortingOrder < b->m_SortingOrder;
    if (rank(a) == 0 && a->m_PlaneDistance != b->m_PlaneDistance) return a->m_PlaneDistance > b->m_PlaneDistance;
    return false;
  });
  return out;
}

void UISystem::Walk(Transform& t, Canvas& canvas, std::vector<Element>& out, float alpha, bool blocks, bool clipped,
                    UIRect clip, int& depth) const {
  GameObject& o = t.GetGameObject();
  if (!o.ActiveSelf()) return;
  if (&o != &canvas.GetGameObject())
    if (auto* nested = o.GetComponent<Canvas>(); nested && nested->IsActiveAndEnabled() && nested->m_OverrideSorting) return;
  for (CanvasGroup* g : o.GetComponents<CanvasGroup>()) {
    if (!g->IsActiveAndEnabled()) continue;
    alpha = g->m_IgnoreParentGroups ? g->m_Alpha : alpha * g->m_Alpha;
    blocks = g->m_IgnoreParentGroups ? g->m_BlocksRaycasts : blocks && g->m_BlocksRaycasts;
  }
  if (auto* mask = o.GetComponent<RectMask>(); mask && mask->IsActiveAndEnabled())
    if (auto* r = RectTransform::Get(&t)) {
      clip = clipped ? UIRect::Intersect(clip, r->WorldRect()) : r->WorldRect();
      clipped = true;
    }
  for (Graphic* g : o.GetComponents<Graphic>())
    if (g->IsActiveAndEnabled()) out.push_back({g, &canvas, depth++, alpha, blocks, clipped, clip});
  for (Transform* c : t.Children()) Walk(*c, canvas, out, alpha, blocks, clipped, clip, depth);
}

std::vector<UISystem::Element> UISystem::Elements(Canvas& canvas) const {
  std::vector<Element> out;
  int depth = 0;
  // Groups above a nested canvas still count.
  const GroupState above = canvas.GetTransform().Parent() ? GroupStateOf(canvas.GetTransform().Parent()->GetGameObject())
                                                          : GroupState{};
  // A camera-space canvas draws and hits only inside its camera's picture.
  Canvas* root = canvas.RootCanvas();
  const bool clipped = root->m_RenderMode == Canvas::RenderMode::ScreenSpaceCamera && root->WorldCamera();
  if (canvas.GetGameObject().ActiveInHierarchy())
    Walk(canvas.GetTransform(), canvas, out, above.m_Alpha, above.m_BlocksRaycasts, clipped,
         clipped ? root->ScreenArea() : UIRect{}, depth);
  return out;
}

std::vector<RaycastResult> UISystem::RaycastAll(Vec2 point) {
  std::vector<RaycastResult> out;
  const std::vector<Canvas*> sorted = SortedCanvases();
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
    Canvas& c = **it;
    if (c.RootCanvas()->m_RenderMode == Canvas::RenderMode::WorldSpace) continue;
    const std::vector<Element> els = Elements(c);
    for (auto e = els.rbegin(); e != els.rend(); ++e) {
      if (!e->m_Graphic->RaycastTarget() || !e->m_BlocksRaycasts) continue;
      if (e->m_Clipped && !e->m_Clip.Contains(point)) continue;
      if (!e->m_Graphic->Rect().ContainsWorldPoint(point)) continue;
      out.push_back({&e->m_Graphic->GetGameObject(), e->m_Graphic, &c, c.m_SortingOrder, e->m_Depth, point});
    }
  }
  return out;
}

Color UIDrawItem::ColorAt(Vec2 p) const {
  if (!m_HasCornerColors) return m_Color;
  const float u = m_Rect.width > 0 ? Clamp01((p.x - m_Rect.x) / m_Rect.width) : 0;
  const float v = m_Rect.height > 0 ? Clamp01((p.y - m_Rect.y) / m_Rect.height) : 0;
  const Color bottom = Color::Lerp(m_CornerColors[0], m_CornerColors[1], u);
  const Color top = Color::Lerp(m_CornerColors[3], m_CornerColors[2], u);
  return Color::Lerp(bottom, top, v);
}

namespace {
// Hands the vertices of a graphic's new items to its mesh modifiers, in component order.
void ApplyModifiers(const Graphic& g, std::vector<UIDrawItem>& out, std::size_t first) {
  std::vector<MeshModifier*> mods;
  for (const auto& c : g.GetGameObject().Components())
    if (c->IsAlive() && c->IsActiveAndEnabled())
      if (auto* m = dynamic_cast<MeshModifier*>(c.get())) mods.push_back(m);
  if (mods.empty() || out.size() == first) return;
  std::vector<UIVertex> v;
  for (std::size_t i = first; i < out.size(); ++i) {
    const UIRect& r = out[i].m_Rect;
    const Vec2 corners[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    for (int k = 0; k < 4; ++k)
      v.push_back({corners[k], out[i].m_HasCornerColors ? out[i].m_CornerColors[k] : out[i].m_Color});
  }
  const std::size_t count = v.size();
  for (MeshModifier* m : mods) Engine::SafeCall([&] { m->ModifyMesh(v); });
  if (v.size() != count) return;  // a modifier that changed the vertex count is ignored
  for (std::size_t i = first, k = 0; i < out.size(); ++i) {
    out[i].m_HasCornerColors = true;
    for (int c = 0; c < 4; ++c) out[i].m_CornerColors[c] = v[k++].m_Color;
  }
}
}  // namespace

std::vector<RaycastResult> GraphicRaycaster::Raycast(Vec2 point) const {
  std::vector<RaycastResult> out;
  Canvas* own = GetGameObject().GetComponent<Canvas>();
  if (!own || !IsActiveAndEnabled()) return out;
  Canvas* root = own->RootCanvas();
  for (const RaycastResult& r : GetEngine().Service<UISystem>().RaycastAll(point))
    if (r.m_Canvas->RootCanvas() == root && r.m_GameObject->GetTransform().IsChildOf(GetTransform())) out.push_back(r);
  return out;
}

std::vector<UIDrawItem> UISystem::BuildDrawList() {
  std::vector<UIDrawItem> out;
  for (Canvas* c : SortedCanvases()) {
    if (c->RootCanvas()->m_RenderMode == Canvas::RenderMode::WorldSpace) continue;
    for (const Element& e : Elements(*c)) {
      const std::size_t first = out.size();
      Engine::SafeCall([&] { e.m_Graphic->Draw(out, e.m_Alpha); });
      ApplyModifiers(*e.m_Graphic, out, first);
      for (std::size_t i = first; i < out.size(); ++i) {
        out[i].m_Clipped = e.m_Clipped;
        out[i].m_Clip = e.m_Clip;
        out[i].m_SortingOrder = c->m_SortingOrder;
        out[i].m_Source = e.m_Graphic;
      }
    }
  }
  return out;
}

}  // namespace plat
