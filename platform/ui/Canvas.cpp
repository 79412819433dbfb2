// Canvas placement on the screen, in front of a camera or in the world; each root's canvas space;
// the scaler's formula; canvas groups; the element walk shared by hit-testing and drawing; and
// which camera draws which canvas, in what order.
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/render/RenderWorld.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Events.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"
#include "platform/ui/UIRender.h"

namespace plat {

namespace {
// How a root canvas's space meets the world: screen pixels (overlays), a camera's picture, or
// the canvas's own units (world space).
enum class Space { Screen, Camera, World };

// Expects the root canvas, since a nested canvas would report its own mode. A camera-mode root
// whose camera is unset or disabled counts as Screen, which matches DrawnAsOverlay.
Space SpaceOf(const Canvas& root) {
  if (root.GetRenderMode() == Canvas::RenderMode::WorldSpace) return Space::World;
  return root.DrawingCamera() ? Space::Camera : Space::Screen;
}

// Guards divisors: a scale within 1e-12 of zero becomes 1 so the quotient stays finite. Negative
// scales pass through with their sign.
float SafeScale(float s) { return std::fabs(s) < 1e-12f ? 1.0f : s; }
}  // namespace

// [SECTION] Canvas

RectTransform& Canvas::Rect() const { return RectTransform::Of(GetGameObject()); }

void Canvas::OnCreate() { RectTransform::Of(GetGameObject()); }

// The list keeps the order of enabling, and the stable sorts further down use it to break ties
// between equal sorting orders. The search keeps a canvas from being listed, and so drawn, twice.
void Canvas::OnEnable() {
  GetEngine().Service<EventSystem>();  // a canvas on screen takes pointer input
  auto& list = GetEngine().Service<UISystem>().m_Canvases;
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Canvas::OnDisable() {
  auto& list = GetEngine().Service<UISystem>().m_Canvases;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Looks only at this canvas's own mode and camera, so callers with a nested canvas must ask its
// root. Null means there is no usable camera, and the canvas then falls back to being an overlay.
Camera* Canvas::DrawingCamera() const {
  if (m_RenderMode != RenderMode::ScreenSpaceCamera) return nullptr;
  Camera* cam = m_WorldCamera.Get();
  return cam && cam->IsActiveAndEnabled() ? cam : nullptr;
}

bool Canvas::DrawnAsOverlay() const {
  const Canvas* root = RootCanvas();
  return root->m_RenderMode == RenderMode::ScreenSpaceOverlay ||
         (root->m_RenderMode == RenderMode::ScreenSpaceCamera && !root->DrawingCamera());
}

// In screen pixels. An empty camera picture falls back to the whole screen, so PlaceRoot does not
// size the canvas from a zero area.
UIRect Canvas::ScreenArea() const {
  if (Camera* cam = DrawingCamera()) {
    const plat::Rect r = cam->PixelRect();
    if (r.w > 0 && r.h > 0) return {r.x, r.y, r.w, r.h};
  }
  const Vec2 s = GetEngine().Service<UISystem>().ScreenSize();
  return {0, 0, s.x, s.y};
}

// A disabled canvas above does not count, so switching a parent canvas off can turn a nested one
// into a root that gets placed by itself.
bool Canvas::IsRootCanvas() const {
  for (Transform* p = GetTransform().Parent(); p; p = p->Parent())
    if (auto* c = p->GetGameObject().GetComponent<Canvas>(); c && c->IsActiveAndEnabled()) return false;
  return true;
}

// Keeps climbing after a match, so the topmost enabled canvas wins rather than the nearest. With
// none above, it returns this canvas, so the result is never null.
const Canvas* Canvas::RootCanvas() const {
  const Canvas* root = this;
  for (Transform* p = GetTransform().Parent(); p; p = p->Parent())
    if (auto* c = p->GetGameObject().GetComponent<Canvas>(); c && c->IsActiveAndEnabled()) root = c;
  return root;
}

Canvas* Canvas::RootCanvas() { return const_cast<Canvas*>(static_cast<const Canvas*>(this)->RootCanvas()); }

// Overlay world units already are pixels. In camera space the root's pivot sits at the centre of
// the picture, so local units are scaled to pixels and offset from there: in an 800x600 area with
// scale factor 2, local (10, 0) gives (420, 300).
Vec2 Canvas::WorldToCanvas(Vec3 world) const {
  const Canvas& root = *RootCanvas();
  const Space space = SpaceOf(root);
  if (space == Space::Screen) return {world.x, world.y};
  const Vec3 l = root.GetTransform().InverseTransformPoint(world);
  if (space == Space::World) return {l.x, l.y};
  return root.ScreenArea().Center() + Vec2{l.x, l.y} * root.m_ScaleFactor;
}

// Inverse of WorldToCanvas, giving a point on the root's plane. Screen and camera roots share the
// last branch, which relies on PlaceRoot having centred and scaled the root for the current area:
// with 800x600 and scale factor 2, (420, 300) becomes local (10, 0).
Vec3 Canvas::CanvasToWorld(Vec2 p) const {
  const Canvas& root = *RootCanvas();
  if (SpaceOf(root) == Space::World) return root.GetTransform().TransformPoint({p.x, p.y, 0});
  const Vec2 c = root.ScreenArea().Center();
  const float k = SafeScale(root.m_ScaleFactor);
  return root.GetTransform().TransformPoint({(p.x - c.x) / k, (p.y - c.y) / k, 0});
}

// Canvas units covered by one local unit of t. Dividing by the root's scale removes the world size
// of the canvas: a root at 0.01, a child at 0.02 and a scale factor of 1.5 give 2 * 1.5 = 3. Only
// x is read, so a non-uniform scale is judged by its width.
float Canvas::CanvasScaleOf(const Transform& t) const {
  const Canvas& root = *RootCanvas();
  const Space space = SpaceOf(root);
  if (space == Space::Screen) return t.LossyScale().x;
  const float ratio = t.LossyScale().x / SafeScale(root.GetTransform().LossyScale().x);
  return space == Space::World ? ratio : ratio * root.m_ScaleFactor;
}

// On failure out is left untouched. For screen and camera roots, canvas space is already screen
// pixels, so the camera is ignored and the call succeeds.
bool Canvas::ScreenToCanvas(Vec2 screen, const Camera* camera, Vec2& out) const {
  const Canvas& root = *RootCanvas();
  if (SpaceOf(root) != Space::World) {
    out = screen;
    return true;
  }
  if (!camera) camera = root.WorldCamera() ? root.WorldCamera() : Camera::Main(GetEngine());
  if (!camera) return false;
  const Ray ray = camera->ScreenPointToRay(screen);
  const Transform& t = root.GetTransform();
  const Vec3 normal = t.Forward();
  const float along = Vec3::Dot(normal, ray.direction);
  // A ray almost parallel to the canvas plane has no usable crossing, and dividing by this value
  // would blow up.
  if (std::fabs(along) < 1e-6f) return false;
  // Distance along the ray to the plane: with the plane 10 units ahead along its normal and a
  // direction that covers 0.8 of that per unit, 10 / 0.8 = 12.5. A negative result means the
  // canvas lies behind the ray's start.
  const float dist = Vec3::Dot(normal, t.Position() - ray.origin) / along;
  if (dist < 0) return false;
  out = WorldToCanvas(ray.GetPoint(dist));
  return true;
}

Vec3 Canvas::CanvasToScreen(Vec2 p, const Camera& camera) const {
  if (SpaceOf(*RootCanvas()) != Space::World) return {p.x, p.y, 0};
  return camera.WorldToScreenPoint(CanvasToWorld(p));
}

// [SECTION] Canvas space of rects and points

Canvas* RootCanvasOf(const Transform& t) {
  // Starts at t itself and may return null, unlike the member RootCanvas. The helpers below then
  // take world x and y as canvas coordinates.
  Canvas* root = nullptr;
  for (const Transform* p = &t; p; p = p->Parent())
    if (auto* c = p->GetGameObject().GetComponent<Canvas>(); c && c->IsActiveAndEnabled()) root = c;
  return root;
}

// Gives the axis-aligned box around the four corners, so a turned rect yields a larger area: a
// 10x10 square turned by 45 degrees in the plane measures about 14.1 each way. Walk clips masks to
// this box.
UIRect CanvasRectOf(const RectTransform& r) {
  const Canvas* root = RootCanvasOf(r);
  if (!root) return r.WorldRect();
  Vec3 c[4];
  r.GetWorldCorners(c);
  Vec2 lo = root->WorldToCanvas(c[0]), hi = lo;
  for (const Vec3& w : c) {
    const Vec2 p = root->WorldToCanvas(w);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Vec2 LocalToCanvas(const Transform& t, Vec3 local) {
  const Vec3 w = t.TransformPoint(local);
  const Canvas* root = RootCanvasOf(t);
  return root ? root->WorldToCanvas(w) : Vec2{w.x, w.y};
}

float CanvasScaleOf(const Transform& t) {
  const Canvas* root = RootCanvasOf(t);
  return root ? root->CanvasScaleOf(t) : t.LossyScale().x;
}

// Tests in the rect's own local space, so turned and scaled rects are hit by their true shape, not
// by the enclosing box of CanvasRectOf.
bool CanvasPointInRect(const RectTransform& r, Vec2 p) {
  const Canvas* root = RootCanvasOf(r);
  const Vec3 local = r.InverseTransformPoint(root ? root->CanvasToWorld(p) : Vec3{p.x, p.y, 0});
  return r.Rect().Contains({local.x, local.y});
}

// Goes from screen to canvas, to the world, and then into the rect's local space. Fails only when
// ScreenToCanvas does, and leaves local unchanged in that case.
bool ScreenPointToLocal(const RectTransform& r, Vec2 screen, const Camera* eventCamera, Vec2& local) {
  const Canvas* root = RootCanvasOf(r);
  Vec3 world{screen.x, screen.y, 0};
  if (root) {
    Vec2 p;
    if (!root->ScreenToCanvas(screen, eventCamera, p)) return false;
    world = root->CanvasToWorld(p);
  }
  const Vec3 l = r.InverseTransformPoint(world);
  local = {l.x, l.y};
  return true;
}

// [SECTION] Scaler and groups

float CanvasScaler::ScaleFor(Vec2 screen) const {
  if (m_ScaleMode == ScaleMode::ConstantPixelSize) return m_ScaleFactor;
  // A zero or negative size has no usable ratio or logarithm, so the scale stays at 1.
  if (m_ReferenceResolution.x <= 0 || m_ReferenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  // Blends the width and height ratios on a log scale, so halving one and doubling the other meet at 1.
  const float lw = std::log2(screen.x / m_ReferenceResolution.x);
  const float lh = std::log2(screen.y / m_ReferenceResolution.y);
  // With a 1920x1080 reference, a 3840x1080 screen and a match of 0.5, the logs are 1 and 0, the
  // blend is 0.5 and the scale is about 1.41. A match of 0 follows the width alone, 1 the height
  // alone.
  return std::exp2(Lerp(lw, lh, Clamp01(m_MatchWidthOrHeight)));
}

// Folds the groups from the object upwards: alphas multiply, so 0.5 under 0.5 gives 0.25, and one
// false flag is enough to switch interaction or blocking off.
GroupState GroupStateOf(const GameObject& object) {
  GroupState s;
  for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) {
    bool stop = false;
    for (CanvasGroup* g : t->GetGameObject().GetComponents<CanvasGroup>()) {
      if (!g->IsActiveAndEnabled()) continue;
      s.m_Alpha *= g->m_Alpha;
      s.m_Interactable = s.m_Interactable && g->m_Interactable;
      s.m_BlocksRaycasts = s.m_BlocksRaycasts && g->m_BlocksRaycasts;
      // Only noted here and acted on after the loop, so the other groups on the same object still
      // count before the climb ends.
      stop = stop || g->m_IgnoreParentGroups;
    }
    if (stop) break;
  }
  return s;
}

// [SECTION] The UI system: placement

UISystem::UISystem(Engine& engine) : m_Engine(&engine) {
  // Layout is brought up to date before any camera draws, then canvases are handed to them.
  RenderWorld& world = engine.Service<RenderWorld>();
  // Holds a plain pointer to this system, so the callback may run only while the system exists.
  world.AddPreRender([this] { Update(); });
  AttachCanvasesToRenderWorld(engine, *this);
}

UISystem::~UISystem() = default;

Vec2 UISystem::ScreenSize() const { return m_Engine->Service<RenderWorld>().ScreenSize(); }
void UISystem::SetScreenSize(Vec2 size) { m_Engine->Service<RenderWorld>().SetScreenSize(size); }

// Call only for root canvases. Sets the scale factor that the canvas space conversions read, and
// overwrites the root's anchors, size, rotation, scale and position, except in world space, where
// the transform is left as it is.
void UISystem::PlaceRoot(Canvas& c) {
  RectTransform& r = c.Rect();
  if (c.m_RenderMode == Canvas::RenderMode::WorldSpace) {
    c.m_ScaleFactor = 1;
    return;
  }
  const UIRect area = c.ScreenArea();
  const CanvasScaler* scaler = c.GetGameObject().GetComponent<CanvasScaler>();
  // The floor of 1e-4 keeps the division of the area by the scale finite when a scaler returns
  // zero or less.
  const float scale = scaler && scaler->IsActiveAndEnabled() ? std::max(1e-4f, scaler->ScaleFor(area.Size())) : 1.0f;
  c.m_ScaleFactor = scale;
  // With both anchors on one point, the size delta is the full size: an area of 1920x1080 at scale
  // 2 makes a 960x540 canvas. The centred pivot is what WorldToCanvas and CanvasToWorld count on.
  r.SetAnchors({0, 0}, {0, 0});
  r.SetPivot({0.5f, 0.5f});
  r.SetSizeDelta(area.Size() / scale);
  Vec3 parentScale = r.Parent() ? r.Parent()->LossyScale() : Vec3::One();
  // One zero axis would make the divisions below infinite, so the parent's scale is then ignored
  // as a whole.
  if (parentScale.x == 0 || parentScale.y == 0 || parentScale.z == 0) parentScale = Vec3::One();
  if (Camera* cam = c.DrawingCamera()) {
    // In front of the camera at the plane distance, one pixel of its picture per canvas pixel.
    const Transform& ct = cam->GetTransform();
    const float d = c.m_PlaneDistance;
    const float height = std::max(1.0f, area.height);
    // World height of the picture divided by its pixel height. An orthographic size of 5 over 1000
    // pixels gives 0.01 world units per pixel; in perspective the height grows with the plane
    // distance.
    const float perPixel = cam->Orthographic() ? 2 * cam->OrthographicSize() / height
                                               : 2 * std::fabs(d) * std::tan(cam->FieldOfView() * kDegToRad * 0.5f) / height;
    const float world = perPixel * scale;
    r.SetRotation(ct.Rotation());
    r.SetLocalScale({world / parentScale.x, world / parentScale.y, world / parentScale.z});
    r.SetPosition(ct.Position() + ct.Forward() * d);
  } else {
    r.SetRotation(Quat::Identity());
    r.SetLocalScale({scale / parentScale.x, scale / parentScale.y, 1});
    // Centres the root in pixel coordinates and keeps its z.
    r.SetPosition({area.Center().x, area.Center().y, r.Position().z});
  }
}

void UISystem::Update() {
  // Works on a copy, because a layout call may enable or disable a canvas and so change m_Canvases
  // during the loop. For the same reason each canvas is checked again when its turn comes.
  const std::vector<Canvas*> canvases = m_Canvases;
  for (Canvas* c : canvases) {
    if (!c->IsAlive() || !c->IsActiveAndEnabled() || !c->IsRootCanvas()) continue;
    PlaceRoot(*c);
    c->Rect().SyncTree();
    for (LayoutGroup* g : c->GetGameObject().GetComponentsInChildren<LayoutGroup>())
      if (g->IsActiveAndEnabled()) Engine::SafeCall([g] { g->SetLayout(); });
  }
}

// [SECTION] Drawing order

std::vector<Canvas*> UISystem::DrawnCanvases() const {
  // A nested canvas without its own sorting is left out, because Walk collects its graphics along
  // with the canvas above it and they would be drawn twice.
  std::vector<Canvas*> out;
  for (Canvas* c : m_Canvases)
    if (c->IsAlive() && c->IsActiveAndEnabled() && (c->IsRootCanvas() || c->m_OverrideSorting)) out.push_back(c);
  return out;
}

std::vector<std::pair<Canvas*, float>> UISystem::CanvasesOf(const Camera& camera) const {
  std::vector<std::pair<Canvas*, float>> out;
  const Mat4 view = camera.WorldToCameraMatrix();
  for (Canvas* c : DrawnCanvases()) {
    // The layer of the canvas object itself decides, even for a nested canvas; mode and depth come
    // from its root.
    if (!camera.Draws(c->GetGameObject().Layer())) continue;
    const Canvas* root = c->RootCanvas();
    if (root->m_RenderMode == Canvas::RenderMode::ScreenSpaceCamera && root->DrawingCamera() == &camera) {
      out.emplace_back(c, root->m_PlaneDistance);
    } else if (root->m_RenderMode == Canvas::RenderMode::WorldSpace) {
      const float depth = view.MultiplyPoint3x4(root->GetTransform().Position()).z;
      // Canvases nearer than the near plane are dropped. One exactly on it is kept for an
      // orthographic camera but not for a perspective one.
      if (camera.Orthographic() ? depth >= camera.NearClipPlane() : depth > camera.NearClipPlane()) out.emplace_back(c, depth);
    }
  }
  // The render service orders pass items the same way: far first, then by sorting order.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    // Depth outranks sorting order: a canvas at depth 20 comes before one at depth 5 whatever
    // their orders. Canvases under one root share its depth, so there the sorting order decides.
    if (a.second != b.second) return a.second > b.second;
    return a.first->m_SortingOrder < b.first->m_SortingOrder;
  });
  return out;
}

std::vector<UISystem::ScreenCanvas> UISystem::ScreenOrder() const {
  // Listed from back to front: cameras that draw to the screen first, then overlays, which have a
  // null camera. A world canvas seen by two cameras appears once for each.
  std::vector<ScreenCanvas> out;
  for (const Camera* cam : Camera::AllCameras(*m_Engine))
    if (!cam->TargetTexture())
      for (const auto& [c, depth] : CanvasesOf(*cam)) out.push_back({c, cam});
  std::vector<ScreenCanvas> overlays;
  for (Canvas* c : DrawnCanvases())
    if (c->DrawnAsOverlay()) overlays.push_back({c, nullptr});
  std::stable_sort(overlays.begin(), overlays.end(), [](const ScreenCanvas& a, const ScreenCanvas& b) {
    return a.m_Canvas->m_SortingOrder < b.m_Canvas->m_SortingOrder;
  });
  out.insert(out.end(), overlays.begin(), overlays.end());
  return out;
}

// [SECTION] Elements, hits and draw lists

void UISystem::Walk(Transform& t, Canvas& canvas, std::vector<Element>& out, float alpha, bool blocks, bool clipped,
                    UIRect clip, int& depth) const {
  // Clip, alpha and blocking are passed by value, so they affect this object and its children but
  // not its siblings. The depth counter is shared by reference and numbers the graphics across the
  // whole canvas.
  GameObject& o = t.GetGameObject();
  if (!o.ActiveSelf()) return;
  // A nested canvas with its own sorting is listed by DrawnCanvases and walked separately. The
  // start object is exempt, or that separate walk would end at once.
  if (&o != &canvas.GetGameObject())
    if (auto* nested = o.GetComponent<Canvas>(); nested && nested->IsActiveAndEnabled() && nested->m_OverrideSorting) return;
  for (CanvasGroup* g : o.GetComponents<CanvasGroup>()) {
    if (!g->IsActiveAndEnabled()) continue;
    // Ignoring parents replaces what was inherited: a group alpha of 0.5 under 0.4 gives 0.5,
    // where it would otherwise give 0.2.
    alpha = g->m_IgnoreParentGroups ? g->m_Alpha : alpha * g->m_Alpha;
    blocks = g->m_IgnoreParentGroups ? g->m_BlocksRaycasts : blocks && g->m_BlocksRaycasts;
  }
  if (auto* mask = o.GetComponent<RectMask>(); mask && mask->IsActiveAndEnabled())
    if (auto* r = RectTransform::Get(&t)) {
      // The first clip is taken as it is, since there is nothing to intersect with yet. It is set
      // before the graphics are collected, so a mask also clips graphics on its own object.
      clip = clipped ? UIRect::Intersect(clip, CanvasRectOf(*r)) : CanvasRectOf(*r);
      clipped = true;
    }
  for (Graphic* g : o.GetComponents<Graphic>())
    if (g->IsActiveAndEnabled()) out.push_back({g, &canvas, depth++, alpha, blocks, clipped, clip});
  // Children come after their parent's graphics, so a later element lies on top of an earlier one.
  for (Transform* c : t.Children()) Walk(*c, canvas, out, alpha, blocks, clipped, clip, depth);
}

std::vector<UISystem::Element> UISystem::Elements(Canvas& canvas) const {
  std::vector<Element> out;
  int depth = 0;
  // Groups above a nested canvas still count.
  const GroupState above = canvas.GetTransform().Parent() ? GroupStateOf(canvas.GetTransform().Parent()->GetGameObject())
                                                          : GroupState{};
  // A camera-space canvas draws and hits only inside its camera's picture.
  const Canvas* root = canvas.RootCanvas();
  const bool clipped = root->DrawingCamera() != nullptr;
  // Walk checks only each object's own active flag, so inactive ancestors of the canvas have to be
  // ruled out here.
  if (canvas.GetGameObject().ActiveInHierarchy())
    Walk(canvas.GetTransform(), canvas, out, above.m_Alpha, above.m_BlocksRaycasts, clipped,
         clipped ? root->ScreenArea() : UIRect{}, depth);
  return out;
}

// Appends hits from the topmost element down, hence the reverse loop. The clip is compared in
// canvas space, the graphic's rect in its own local space.
void UISystem::HitCanvas(Canvas& c, Vec2 screen, const Camera* camera, std::vector<RaycastResult>& out) {
  Vec2 p;
  if (!c.ScreenToCanvas(screen, camera, p)) return;
  const std::vector<Element> els = Elements(c);
  for (auto e = els.rbegin(); e != els.rend(); ++e) {
    if (!e->m_Graphic->RaycastTarget() || !e->m_BlocksRaycasts) continue;
    if (e->m_Clipped && !e->m_Clip.Contains(p)) continue;
    if (!CanvasPointInRect(e->m_Graphic->Rect(), p)) continue;
    RaycastResult r;
    r.m_GameObject = &e->m_Graphic->GetGameObject();
    r.m_Graphic = e->m_Graphic;
    r.m_Canvas = &c;
    r.m_EventCamera = const_cast<Camera*>(camera);
    r.m_SortingOrder = c.m_SortingOrder;
    r.m_Depth = e->m_Depth;
    r.m_ScreenPosition = screen;
    out.push_back(r);
  }
}

// Walks the screen order backwards, so the first result is the topmost hit and overlays come
// before camera canvases. A camera canvas is skipped when the point lies outside that camera's
// picture.
std::vector<RaycastResult> UISystem::RaycastAll(Vec2 point) {
  std::vector<RaycastResult> out;
  const std::vector<ScreenCanvas> order = ScreenOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (it->m_Camera && !it->m_Camera->PixelRect().Contains(point)) continue;
    HitCanvas(*it->m_Canvas, point, it->m_Camera, out);
  }
  return out;
}

// Blends the corners both ways; they run bottom left, bottom right, top right, top left, as in
// ApplyModifiers. Points outside the rect take the nearest edge's colour, and a rect without width
// or height uses its left or bottom edge.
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
  // One list holds the corners of all the new items, four each, so a modifier can work across the
  // whole graphic rather than item by item.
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
  // k runs on across the items, which works because the count is unchanged: three items read back
  // exactly 12 vertices. Only colours are copied back, so moved positions have no effect.
  for (std::size_t i = first, k = 0; i < out.size(); ++i) {
    out[i].m_HasCornerColors = true;
    for (int c = 0; c < 4; ++c) out[i].m_CornerColors[c] = v[k++].m_Color;
  }
}
}  // namespace

// Filters the hits of the whole screen, which keeps their topmost-first order. Gives nothing
// without a canvas on the same object.
std::vector<RaycastResult> GraphicRaycaster::Raycast(Vec2 point) const {
  std::vector<RaycastResult> out;
  Canvas* own = GetGameObject().GetComponent<Canvas>();
  if (!own || !IsActiveAndEnabled()) return out;
  Canvas* root = own->RootCanvas();
  for (const RaycastResult& r : GetEngine().Service<UISystem>().RaycastAll(point))
    if (r.m_Canvas->RootCanvas() == root && r.m_GameObject->GetTransform().IsChildOf(GetTransform())) out.push_back(r);
  return out;
}

std::vector<UIDrawItem> UISystem::BuildDrawList(Canvas& c) const {
  std::vector<UIDrawItem> out;
  for (const Element& e : Elements(c)) {
    // Marks where this element's items start, so that modifiers, clip and source are applied to
    // them and not to items of earlier elements.
    const std::size_t first = out.size();
    Engine::SafeCall([&] { e.m_Graphic->Draw(out, e.m_Alpha); });
    ApplyModifiers(*e.m_Graphic, out, first);
    for (std::size_t i = first; i < out.size(); ++i) {
      out[i].m_Clipped = e.m_Clipped;
      out[i].m_Clip = e.m_Clip;
      out[i].m_SortingOrder = c.m_SortingOrder;
      out[i].m_Source = e.m_Graphic;
    }
  }
  return out;
}

std::vector<UIDrawItem> UISystem::BuildDrawList() {
  std::vector<UIDrawItem> out;
  for (const ScreenCanvas& s : ScreenOrder()) {
    // World-space canvases are measured in their own units, not screen pixels, so their items
    // cannot join this list.
    if (s.m_Canvas->RootCanvas()->m_RenderMode == Canvas::RenderMode::WorldSpace) continue;
    std::vector<UIDrawItem> items = BuildDrawList(*s.m_Canvas);
    out.insert(out.end(), items.begin(), items.end());
  }
  return out;
}

}  // namespace plat
