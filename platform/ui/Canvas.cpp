// Canvas placement against the screen, the scaler's formula, canvas groups, the element walk
// shared by hit-testing and drawing.
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Engine.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"

namespace plat {

RectTransform& Canvas::Rect() const { return RectTransform::Of(GetGameObject()); }

void Canvas::OnCreate() { RectTransform::Of(GetGameObject()); }

void Canvas::OnEnable() {
  auto& list = GetEngine().Service<UISystem>().m_Canvases;
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Canvas::OnDisable() {
  auto& list = GetEngine().Service<UISystem>().m_Canvases;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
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
      const CanvasScaler* scaler = c->GetGameObject().GetComponent<CanvasScaler>();
      const float scale = scaler && scaler->IsActiveAndEnabled() ? std::max(1e-4f, scaler->ScaleFor(m_Screen)) : 1.0f;
      c->m_ScaleFactor = scale;
      r.SetAnchors({0, 0}, {0, 0});
      r.SetPivot({0.5f, 0.5f});
      r.SetSizeDelta(m_Screen / scale);
      r.SetRotation(Quat::Identity());
      Vec3 parentScale = r.Parent() ? r.Parent()->LossyScale() : Vec3::One();
      if (parentScale.x == 0 || parentScale.y == 0) parentScale = Vec3::One();
      r.SetLocalScale({scale / parentScale.x, scale / parentScale.y, 1});
      r.SetPosition({m_Screen.x * 0.5f, m_Screen.y * 0.5f, r.Position().z});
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
    if (auto* r = dynamic_cast<RectTransform*>(&t)) {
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
  if (canvas.GetGameObject().ActiveInHierarchy())
    Walk(canvas.GetTransform(), canvas, out, above.m_Alpha, above.m_BlocksRaycasts, false, {}, depth);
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

std::vector<UIDrawItem> UISystem::BuildDrawList() {
  std::vector<UIDrawItem> out;
  for (Canvas* c : SortedCanvases()) {
    if (c->RootCanvas()->m_RenderMode == Canvas::RenderMode::WorldSpace) continue;
    for (const Element& e : Elements(*c)) {
      const std::size_t first = out.size();
      Engine::SafeCall([&] { e.m_Graphic->Draw(out, e.m_Alpha); });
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
