// The frame's render pass: cameras by depth (render-texture cameras first), CPU projection with
// near-plane clipping, flat lighting, painter's sort (the stretches between pass items by view
// depth; within one, render queue, then each renderer's batch by the depth of its centre, then its
// triangles, all back to front), overlays and image effects; then the backend.
#include "platform/render/RenderWorld.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/render/Shader.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace plat {

namespace {
// A corner in camera space, lit and coloured but not yet projected. Clipping works on these, so
// that no corner nearer than the near plane reaches ProjectView.
struct ViewVertex {
  Vec3 m_View;
  Color m_Color;
  Vec2 m_Uv;
};

struct ScreenTri {
  int m_Segment;  // how many pass items draw before it
  int m_Queue;
  float m_BatchDepth;  // objects first, back to front; then their triangles
  float m_Depth;
  std::size_t m_Sequence;
  int m_Owner;
  std::shared_ptr<Texture> m_Texture;
  bool m_Additive;
  DrawVertex m_V[3];
};

ViewVertex LerpVertex(const ViewVertex& a, const ViewVertex& b, float t) {
  return {Vec3::Lerp(a.m_View, b.m_View, t), Color::Lerp(a.m_Color, b.m_Color, t), Vec2::Lerp(a.m_Uv, b.m_Uv, t)};
}

// Keeps the part of a triangle in front of the plane z = near (0, 3 or 4 corners).
int ClipNear(const ViewVertex in[3], float zNear, ViewVertex out[4]) {
  int n = 0;
  // Walks the edges in order, keeping each inside corner and adding a point where an edge crosses
  // the plane. One corner behind gives 4 points, two give 3. With the plane at 1, an edge from z
  // 0.5 to 2.5 is cut at t = 0.25. The division cannot be by zero, since the two ends lie on
  // different sides.
  for (int i = 0; i < 3; ++i) {
    const ViewVertex& a = in[i];
    const ViewVertex& b = in[(i + 1) % 3];
    const bool aIn = a.m_View.z >= zNear, bIn = b.m_View.z >= zNear;
    if (aIn) out[n++] = a;
    if (aIn != bIn) out[n++] = LerpVertex(a, b, (zNear - a.m_View.z) / (b.m_View.z - a.m_View.z));
  }
  return n;
}

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// For each renderer, the pass item whose root it stands under (the nearest one), or -1.
std::vector<int> BoundItems(const std::vector<const Renderer*>& renderers, const std::vector<PassItem>* items) {
  std::vector<int> out(renderers.size(), -1);
  if (!items) return out;
  // Where two items share a root, emplace keeps the first of them. The walk below starts at the
  // renderer's own transform and stops at the first root it meets, so a nested root wins over the
  // ones above it.
  std::unordered_map<const Transform*, int> roots;
  for (std::size_t i = 0; i < items->size(); ++i)
    if (const Transform* root = (*items)[i].m_Root) roots.emplace(root, static_cast<int>(i));
  if (roots.empty()) return out;
  for (std::size_t r = 0; r < renderers.size(); ++r)
    for (const Transform* t = &renderers[r]->GetTransform(); t; t = t->Parent())
      if (const auto it = roots.find(t); it != roots.end()) {
        out[r] = it->second;
        break;
      }
  return out;
}

// The stretch a batch at that view depth falls in: the pass items at its depth or farther draw
// before it; a renderer of an item's canvas in front of it draws right after that item.
int SegmentOf(const std::vector<PassItem>* items, float depth, int bound) {
  // The items are sorted farthest first, so this count is also the index of the first item still
  // to draw. With items at depths 10, 6 and 3, a batch at 5 gets 2 and draws between the last two.
  // If it is bound to item 0 it gets min(2, 1) = 1, straight after its own item. A bound batch
  // behind its item keeps the lower count and so stays behind it.
  int n = 0;
  if (items)
    for (const PassItem& it : *items) n += it.m_Depth >= depth ? 1 : 0;
  return bound >= 0 ? std::min(n, bound + 1) : n;
}
}  // namespace

// Batches of view-independent renderers, shared by the cameras of one frame. Renderers and
// materials are held as plain pointers, so nothing here may outlive the frame; Draw empties the
// map at both ends.
struct RenderWorld::GeometryCache {
  struct Batch {
    std::shared_ptr<MeshGeometry> m_Geometry;
    const Material* m_Material;
    std::shared_ptr<Texture> m_Texture;
    bool m_Lit, m_TwoSided, m_CastsShadow;
  };
  std::unordered_map<const Renderer*, std::vector<Batch>> m_ByRenderer;
  bool m_InFrame = false;
};

Vec2 HeadlessRenderBackend::MeasureText(const std::string&, float size, const std::string& text) const {
  // An estimate that needs no font: half the size for each byte and 1.2 times the size in height.
  // "Play" at size 20 measures 40 by 24. Line breaks and the extra bytes of multi-byte characters
  // count as width too.
  return {0.5f * size * static_cast<float>(text.size()), text.empty() ? 0.0f : 1.2f * size};
}

// The callback holds this object's address, so the object must stay in place for as long as the
// engine runs the phase.
RenderWorld::RenderWorld(Engine& engine) : m_Engine(&engine), m_Backend(std::make_shared<HeadlessRenderBackend>()) {
  engine.AddSystem(FramePhase::Render, [this] { RenderPhase(); });
}

void RenderWorld::SetBackend(std::shared_ptr<RenderBackend> backend) {
  // Null brings back the headless backend, so the pointer always has a target; the drawing code
  // uses it without a check.
  m_Backend = backend ? std::move(backend) : std::make_shared<HeadlessRenderBackend>();
}

// Overlays, camera overlays and pass sources draw their ids from one counter, which lets
// RemoveOverlay take an id from any of the three.
int RenderWorld::AddOverlay(int order, OverlayDraw draw) {
  m_Overlays.push_back({m_NextOverlay, order, nullptr, false, std::move(draw)});
  return m_NextOverlay++;
}

int RenderWorld::AddCameraOverlay(Camera& camera, int order, OverlayDraw draw) {
  // The flag is kept beside the reference so that an overlay whose camera is gone can be told from
  // a screen overlay, which never had one.
  m_Overlays.push_back({m_NextOverlay, order, Ref<Camera>(camera), true, std::move(draw)});
  return m_NextOverlay++;
}

void RenderWorld::RemoveOverlay(int id) {
  std::erase_if(m_Overlays, [id](const Overlay& o) { return o.m_Id == id; });
  std::erase_if(m_PassSources, [id](const auto& s) { return s.first == id; });
}

int RenderWorld::AddPassSource(PassSource source) {
  m_PassSources.emplace_back(m_NextOverlay, std::move(source));
  return m_NextOverlay++;
}

void RenderWorld::AddPreRender(std::function<void()> hook) { m_PreRender.push_back(std::move(hook)); }

bool RenderWorld::WasDrawn(const std::string& objectName) const {
  // A frame that RenderPhase put off has to be drawn before the passes are read. The answer covers
  // the last drawn frame only, and names of pass items count as well as those of objects.
  DrawDue();
  for (const auto& p : m_Passes)
    if (std::find(p.m_Drawn.begin(), p.m_Drawn.end(), objectName) != p.m_Drawn.end()) return true;
  return false;
}

void RenderWorld::SetDrawOnRead(bool on) {
  m_DrawOnRead = on;
  // Turning the mode off settles a frame still owed, as later phases will no longer put theirs
  // off.
  if (!on) DrawDue();
}

void RenderWorld::RenderPhase() {
  // The hooks are run from a copy, because one that calls AddPreRender would otherwise grow the
  // vector being walked. They run even when drawing is off or put off, so work done in them does
  // not depend on a picture being made.
  const std::vector<std::function<void()>> hooks = m_PreRender;
  for (const auto& h : hooks) Engine::SafeCall(h);
  m_Due = false;
  if (!m_Drawing) return;
  // When the backend shows no frames, the frame is only marked as due and the cost of drawing it
  // is paid if someone reads the result.
  if (m_DrawOnRead && !m_Backend->ShowsFrames()) {
    m_Due = true;
    return;
  }
  Draw();
}

void RenderWorld::Render() {
  // Runs the same hooks as RenderPhase but ignores draw-on-read, so the frame is drawn before the
  // call returns unless drawing is off.
  const std::vector<std::function<void()>> hooks = m_PreRender;
  for (const auto& h : hooks) Engine::SafeCall(h);
  m_Due = false;
  if (m_Drawing) Draw();
}

void RenderWorld::Draw() {
  m_Due = false;
  // Meshes are emitted once a frame for all its cameras, and forgotten with the frame.
  if (!m_Geometry) m_Geometry = std::make_shared<GeometryCache>();
  m_Geometry->m_ByRenderer.clear();
  m_Geometry->m_InFrame = true;
  m_Frame.Reset({0, 0, m_Screen.x, m_Screen.y});
  m_Passes.clear();
  // Overlays of destroyed cameras are dropped before any callback runs.
  std::erase_if(m_Overlays, [](const Overlay& o) { return o.m_ForCamera && !o.m_Camera; });
  auto cameras = Camera::AllCameras(*m_Engine);
  // A texture a camera fills is ready before any screen camera shows it.
  std::stable_partition(cameras.begin(), cameras.end(), [](const Camera* c) { return c->TargetTexture() != nullptr; });
  // The index passed on is the place after the partition, so cameras with a target texture have
  // the lowest numbers. The partition is stable and keeps the order AllCameras gave within each
  // group.
  for (std::size_t i = 0; i < cameras.size(); ++i) {
    m_Frame.BeginTarget(cameras[i]->TargetTexture());
    DrawCamera(*cameras[i], static_cast<int>(i));
  }
  m_Frame.EndTarget();
  std::vector<const Overlay*> screen;
  for (const auto& o : m_Overlays)
    if (!o.m_ForCamera) screen.push_back(&o);
  std::stable_sort(screen.begin(), screen.end(), [](const Overlay* a, const Overlay* b) { return a->m_Order < b->m_Order; });
  // The callbacks are copied out because one of them may add or remove overlays, which would leave
  // the pointers in `screen` dangling.
  const std::vector<OverlayDraw> draws = [&] {
    std::vector<OverlayDraw> d;
    for (const Overlay* o : screen) d.push_back(o->m_Draw);
    return d;
  }();
  for (const auto& d : draws) Engine::SafeCall([&] { d(m_Frame, nullptr); });
  // The cache stays open until the overlays are done, so a DrawRenderers call made from an overlay
  // can reuse the meshes the cameras emitted.
  m_Geometry->m_InFrame = false;
  m_Geometry->m_ByRenderer.clear();
  m_Backend->Present(m_Frame);
}

void RenderWorld::DrawRenderers(DrawList& list, const Camera& camera, const std::vector<const Renderer*>& renderers,
                                PassInfo* info, const std::vector<PassItem>* items) {
  const Rect rect = Rect::Intersect(camera.PixelRect(), list.Screen());
  if (rect.w <= 0 || rect.h <= 0) return;
  // Backends with a depth buffer get whole meshes; for the others everything below is projected,
  // lit and sorted here and handed over as flat triangles.
  if (m_Backend->DrawsDepth()) {
    DrawRenderers3D(list, camera, renderers, info, items);
    return;
  }
  const std::vector<int> bound = BoundItems(renderers, items);
  const Transform& ct = camera.GetTransform();
  RenderContext ctx;
  ctx.m_Camera = &camera;
  ctx.m_CameraPosition = ct.Position();
  ctx.m_CameraForward = ct.Forward();
  ctx.m_CameraUp = ct.Up();
  ctx.m_CameraRight = ct.Right();
  std::vector<int> owners;
  for (std::size_t i = 0; i < renderers.size(); ++i) {
    renderers[i]->Emit(ctx);
    // Grows the list to the number of batches so far, filling the new places with this renderer's
    // index. If the renderers emit 2, 0 and 1 batches, owners is {0, 0, 2}.
    owners.resize(ctx.m_Batches.size(), static_cast<int>(i));
  }

  ShaderLibrary& shaders = m_Engine->Service<ShaderLibrary>();
  // The global toon light points towards the light; the world's own the way the light goes.
  const Vec3 light = shaders.HasGlobalVector("_LightingToon_LightDir")
                         ? -shaders.GetGlobalVector("_LightingToon_LightDir").Normalized()
                         : m_LightDir;
  const Mat4 view = camera.WorldToCameraMatrix();
  const float zNear = camera.NearClipPlane(), zFar = camera.FarClipPlane();
  std::vector<ScreenTri> tris;
  for (std::size_t bi = 0; bi < ctx.m_Batches.size(); ++bi) {
    const RenderBatch& b = ctx.m_Batches[bi];
    std::shared_ptr<Shader> shader;
    // A batch without a material keeps these values: white, queue 2000 and no lighting. One whose
    // shader is not found is drawn with the error shader in magenta, yet keeps its material's
    // queue.
    Color base = Color::White();
    int queue = 2000;
    if (b.m_Material) {
      shader = shaders.Find(b.m_Material->Shader());
      if (!shader) shader = shaders.ErrorShader();
      queue = b.m_Material->RenderQueue();
      base = b.m_Material->HasProperty("_TintColor") ? b.m_Material->GetColor("_TintColor") : b.m_Material->MainColor();
      if (shader == shaders.ErrorShader()) base = {1, 0, 1, 1};
    }
    const ShaderLighting lighting = shader ? shader->Lighting() : ShaderLighting::Unlit;
    const bool additive = shader && shader->Blend() == ShaderBlend::Additive;
    const int n = static_cast<int>(b.m_Positions.size());
    // The mean of the vertices, used to place and sort the whole batch and to push the hull
    // outwards. DrawRenderers3D uses the middle of the box instead, so the two paths can order
    // uneven meshes differently.
    Vec3 centre;
    for (const Vec3& p : b.m_Positions) centre += p / static_cast<float>(n);
    const float batchDepth = view.MultiplyPoint3x4(centre).z;
    // Background queues (the board's ground) draw before every pass item, under everything.
    const int segment = queue < 2000 ? 0 : SegmentOf(items, batchDepth, bound[static_cast<std::size_t>(owners[bi])]);
    // The toon outline: a hull pushed out from the centre by "_Outline", only its back faces,
    // in "_OutlineColor", drawn just before the object itself.
    // Its width as the OpenGL path takes it (the material's, else the global one, in clip units
    // of the picture's height, at least a pixel), turned into world units at the batch's depth.
    float outline = 0;
    if (lighting == ShaderLighting::Toon && b.m_Material && !b.m_TwoSided) {
      const float own = b.m_Material->GetFloat("_Outline");
      const float clip = own > 0 ? own : shaders.GetGlobalFloat(camera.TargetTexture() ? "_OutlineBattleShop" : "_Outline");
      if (clip > 0) {
        // The picture is 2 clip units high, so 2 / height is one pixel. At 100 pixels a width of
        // 0.01 is raised to 0.02, which an orthographic size of 5 turns into 0.1 world units.
        const float units = std::max(clip, 2.0f / std::max(1.0f, rect.h));
        outline = units * (camera.Orthographic() ? camera.OrthographicSize()
                                                 : std::max(0.0f, batchDepth) * std::tan(camera.FieldOfView() * kDegToRad * 0.5f));
      }
    }
    Color outlineColor = b.m_Material ? b.m_Material->GetColor("_OutlineColor") : Color{0, 0, 0, 1};
    // A global outline colour overrides the material's, while for the width above the material's
    // own value comes first.
    if (shaders.HasGlobalColor("_OutlineColor")) outlineColor = shaders.GetGlobalColor("_OutlineColor");
    std::vector<Vec3> hull;
    if (outline > 0)
      for (const Vec3& p : b.m_Positions) hull.push_back(p + (p - centre).Normalized() * outline);
    // Pass 0 is the hull and pass 1 the object itself; without an outline the loop starts at 1.
    for (int pass = outline > 0 ? 0 : 1; pass < 2; ++pass) {
      const bool hullPass = pass == 0;
      const std::vector<Vec3>& P = hullPass ? hull : b.m_Positions;
      for (std::size_t t = 0; t + 2 < b.m_Indices.size(); t += 3) {
        const int ia = b.m_Indices[t], ib = b.m_Indices[t + 1], ic = b.m_Indices[t + 2];
        if (ia < 0 || ib < 0 || ic < 0 || ia >= n || ib >= n || ic >= n) continue;
        const Vec3 pa = P[ia], pb = P[ib], pc = P[ic];
        const Vec3 normal = Vec3::Cross(pb - pa, pc - pa).Normalized();
        // Orthographic rays are parallel, so one direction serves every triangle; in perspective
        // it depends on the corner.
        const Vec3 toEye = camera.Orthographic() ? -ctx.m_CameraForward : ctx.m_CameraPosition - pa;
        // A positive product means the triangle faces the eye. The hull keeps only triangles
        // facing away, so it shows as a rim round the object and does not cover it.
        if (hullPass ? Vec3::Dot(normal, toEye) >= 0 : (!b.m_TwoSided && Vec3::Dot(normal, toEye) <= 0)) continue;
        float k = 1;
        if (!hullPass && b.m_Lit && lighting != ShaderLighting::Unlit) {
          // Toon light has two steps: full above 0.25 and 0.62 otherwise. Other lit shaders run
          // from 0.45 in shade to 1 facing the light, so a cosine of 0.5 gives 0.725.
          const float nd = std::max(0.0f, Vec3::Dot(normal, -light));
          k = lighting == ShaderLighting::Toon ? (nd > 0.25f ? 1.0f : 0.62f) : 0.45f + 0.55f * nd;
        }
        ViewVertex in[3];
        const int idx[3] = {ia, ib, ic};
        float depth = 0;
        for (int j = 0; j < 3; ++j) {
          Color c = hullPass ? outlineColor : base;
          if (!hullPass && idx[j] < static_cast<int>(b.m_Colors.size())) c = Mul(c, b.m_Colors[idx[j]]);
          c = {c.r * k, c.g * k, c.b * k, c.a};
          in[j] = {view.MultiplyPoint3x4(P[idx[j]]), c,
                   idx[j] < static_cast<int>(b.m_Uvs.size()) ? b.m_Uvs[idx[j]] : Vec2{}};
          depth += in[j].m_View.z / 3;
        }
        // The far plane only drops triangles that lie wholly beyond it; one that crosses it is
        // kept whole.
        if (in[0].m_View.z > zFar && in[1].m_View.z > zFar && in[2].m_View.z > zFar) continue;
        ViewVertex poly[4];
        const int count = ClipNear(in, zNear, poly);
        if (count < 3) continue;
        DrawVertex sv[4];
        for (int j = 0; j < count; ++j) {
          const Vec2 ndc = camera.ProjectView(poly[j].m_View);
          // Maps -1 to 1 onto the camera's rectangle: with x 100 and width 200, an ndc.x of 0.5
          // lands at 250.
          sv[j] = {{rect.x + (ndc.x + 1) * 0.5f * rect.w, rect.y + (ndc.y + 1) * 0.5f * rect.h}, poly[j].m_Color, poly[j].m_Uv};
        }
        bool outside = true;
        for (int j = 0; j < count && outside; ++j) outside = !Rect(rect.x - 1, rect.y - 1, rect.w + 2, rect.h + 2).Contains(sv[j].m_Position);
        if (outside) {  // all corners outside: drop it when they are all beyond one edge
          // Corners off different sides are not enough to drop a triangle, since a large one may
          // still cover the picture.
          bool l = true, r = true, d = true, u = true;
          for (int j = 0; j < count; ++j) {
            l = l && sv[j].m_Position.x < rect.x;
            r = r && sv[j].m_Position.x > rect.XMax();
            d = d && sv[j].m_Position.y < rect.y;
            u = u && sv[j].m_Position.y > rect.YMax();
          }
          if (l || r || d || u) continue;
        }
        // Splits the clipped shape into a fan from corner 0: 3 corners make one triangle, 4 make
        // two. Hull triangles get a slightly larger batch depth, so the sort puts them before
        // their own object.
        for (int j = 1; j + 1 < count; ++j)
          tris.push_back({segment, queue, hullPass ? batchDepth + 1e-3f : batchDepth, depth, tris.size(), owners[bi],
                          hullPass ? nullptr : b.m_Texture, !hullPass && additive, {sv[0], sv[j], sv[j + 1]}});
      }
    }
  }
  // All triangles of a batch carry the same batch depth, so each object is finished before a
  // nearer one starts. Full ties keep the order of emission, because the sort is stable.
  std::stable_sort(tris.begin(), tris.end(), [](const ScreenTri& a, const ScreenTri& b) {
    if (a.m_Segment != b.m_Segment) return a.m_Segment < b.m_Segment;
    if (a.m_Queue != b.m_Queue) return a.m_Queue < b.m_Queue;
    if (a.m_BatchDepth != b.m_BatchDepth) return a.m_BatchDepth > b.m_BatchDepth;
    return a.m_Depth > b.m_Depth;
  });
  std::vector<char> seen(renderers.size(), 0);
  std::vector<DrawVertex> verts;
  std::vector<int> idx;
  std::shared_ptr<Texture> tex;
  bool add = false;
  // Hands over the triangles gathered under the current texture and blend. It has to run before
  // either changes and before a pass item draws, or triangles would come out with the wrong state
  // or on top of the item.
  auto flush = [&] {
    list.Triangles(verts, idx, tex, add);
    verts.clear();
    idx.clear();
  };
  const int itemCount = items ? static_cast<int>(items->size()) : 0;
  int drawnItems = 0;
  auto drawItemsUpTo = [&](int segment) {
    // The counter only moves forward, so each item draws once. That relies on the triangles
    // arriving by rising segment.
    for (; drawnItems < segment && drawnItems < itemCount; ++drawnItems) {
      flush();
      const PassItem& it = (*items)[static_cast<std::size_t>(drawnItems)];
      if (info && !it.m_Name.empty()) info->m_Drawn.push_back(it.m_Name);
      if (it.m_Draw) Engine::SafeCall([&] { it.m_Draw(list); });
    }
  };
  for (const ScreenTri& t : tris) {
    drawItemsUpTo(t.m_Segment);
    if (t.m_Texture != tex || t.m_Additive != add) {
      flush();
      tex = t.m_Texture;
      add = t.m_Additive;
    }
    const int base = static_cast<int>(verts.size());
    verts.insert(verts.end(), {t.m_V[0], t.m_V[1], t.m_V[2]});
    idx.insert(idx.end(), {base, base + 1, base + 2});
    if (!seen[t.m_Owner]) {
      seen[t.m_Owner] = 1;
      if (info) info->m_Drawn.push_back(renderers[t.m_Owner]->GetGameObject().Name());
    }
  }
  flush();
  // Draws the items nearer than the last triangle, or all of them when nothing was visible.
  drawItemsUpTo(itemCount);
  if (info) info->m_Triangles += static_cast<int>(tris.size());
}

namespace {
std::shared_ptr<MeshGeometry> GeometryOf(RenderBatch& b) {
  auto g = std::make_shared<MeshGeometry>();
  // Moves the arrays out of the batch, which must not be read for geometry afterwards. The sphere
  // is centred on the bounding box with half its diagonal as radius, so it holds every vertex: a 2
  // by 4 by 4 box has a diagonal of 6 and a radius of 3. It can be larger than needed, which only
  // makes culling more cautious.
  g->m_Positions = std::move(b.m_Positions);
  g->m_Normals = std::move(b.m_Normals);
  g->m_Colors = std::move(b.m_Colors);
  g->m_Uvs = std::move(b.m_Uvs);
  g->m_Indices = std::move(b.m_Indices);
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (const Vec3& p : g->m_Positions) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  g->m_Centre = (lo + hi) * 0.5f;
  g->m_Radius = g->m_Positions.empty() ? 0 : (hi - lo).Length() * 0.5f;
  return g;
}
}  // namespace

void RenderWorld::DrawRenderers3D(DrawList& list, const Camera& camera, const std::vector<const Renderer*>& renderers,
                                  PassInfo* info, const std::vector<PassItem>* items) {
  ShaderLibrary& shaders = m_Engine->Service<ShaderLibrary>();
  // Points towards the light, the opposite way to `light` in DrawRenderers.
  const Vec3 toLight = shaders.HasGlobalVector("_LightingToon_LightDir")
                           ? shaders.GetGlobalVector("_LightingToon_LightDir").Normalized()
                           : -m_LightDir;
  const bool shadow = shaders.HasGlobalMatrix("_ShadowProjector");
  const Mat4 shadowMatrix = shaders.GetGlobalMatrix("_ShadowProjector");
  const float sink = shaders.GetGlobalFloat("_Shadow_Sink");
  const float globalOutline = shaders.GetGlobalFloat(camera.TargetTexture() ? "_OutlineBattleShop" : "_Outline");
  const bool globalOutlineColor = shaders.HasGlobalColor("_OutlineColor");
  const Mat4 view = camera.WorldToCameraMatrix();
  const Mat4 proj = camera.ProjectionMatrix();
  const int itemCount = items ? static_cast<int>(items->size()) : 0;
  const Transform& ct = camera.GetTransform();
  RenderContext ctx;
  ctx.m_Camera = &camera;
  ctx.m_CameraPosition = ct.Position();
  ctx.m_CameraForward = ct.Forward();
  ctx.m_CameraUp = ct.Up();
  ctx.m_CameraRight = ct.Right();

  // The view volume as planes in camera space, for spheres around each batch.
  const bool ortho = camera.Orthographic();
  const float aspect = camera.Aspect();
  const float tanY = ortho ? 0 : std::tan(camera.FieldOfView() * kDegToRad * 0.5f), tanX = tanY * aspect;
  const float halfH = camera.OrthographicSize(), halfW = halfH * aspect;
  // Rejects a batch only when its sphere lies wholly beyond one plane, so some batches off the
  // corners still pass. With a 90 degree field of view, a centre at y 6 and z 4 is (6 - 4) * 0.707
  // = 1.41 outside the top plane: radius 1 is dropped, radius 2 kept.
  auto visible = [&](const MeshGeometry& g) {
    const Vec3 c = view.MultiplyPoint3x4(g.m_Centre);
    const float r = g.m_Radius;
    if (c.z + r < camera.NearClipPlane() || c.z - r > camera.FarClipPlane()) return false;
    if (ortho) return std::fabs(c.x) - r <= halfW && std::fabs(c.y) - r <= halfH;
    // Distance to the side planes through the eye: |x| cos - z sin against r.
    const float kx = 1.0f / std::sqrt(1 + tanX * tanX), ky = 1.0f / std::sqrt(1 + tanY * tanY);
    return (std::fabs(c.x) - c.z * tanX) * kx <= r && (std::fabs(c.y) - c.z * tanY) * ky <= r;
  };

  // One visible batch with its sort keys. The shader name and the batch are pointers into
  // materials, the frame cache and `fresh`, so none of these may change while `order` is in use.
  struct Entry {
    int m_Segment, m_Queue;
    bool m_Opaque;
    const std::string* m_Shader;
    float m_Depth;
    const GeometryCache::Batch* m_Batch;
    int m_Owner;
  };
  std::vector<GeometryCache::Batch> fresh;  // this camera's own (strips, particles)
  // Refers to a batch in the frame cache by pointer but to one in `fresh` by index, because
  // `fresh` still grows here and would move its elements. The indices become pointers only once it
  // is complete.
  struct Candidate {
    const GeometryCache::Batch* m_Shared;
    int m_Fresh;
    int m_Owner;
  };
  std::vector<Candidate> candidates;
  for (std::size_t i = 0; i < renderers.size(); ++i) {
    const Renderer* r = renderers[i];
    const int owner = static_cast<int>(i);
    std::vector<GeometryCache::Batch>* into = nullptr;
    bool emit = true;
    if (m_Geometry && m_Geometry->m_InFrame && r->ViewIndependent()) {
      // The first camera to meet a renderer inserts its entry and emits; later ones find the entry
      // and skip Emit. An empty result is remembered as well.
      auto [it, added] = m_Geometry->m_ByRenderer.try_emplace(r);
      into = &it->second;
      emit = added;
    }
    if (emit) {
      ctx.m_Batches.clear();
      r->Emit(ctx);
      std::vector<GeometryCache::Batch> made;
      for (RenderBatch& b : ctx.m_Batches) {
        // Batches that cannot form a triangle are dropped here, so the later steps always have a
        // real centre and radius.
        if (b.m_Positions.empty() || b.m_Indices.size() < 3) continue;
        made.push_back({GeometryOf(b), b.m_Material, b.m_Texture, b.m_Lit, b.m_TwoSided, b.m_CastsShadow});
      }
      if (!into) {
        for (auto& m : made) {
          fresh.push_back(std::move(m));
          candidates.push_back({nullptr, static_cast<int>(fresh.size()) - 1, owner});
        }
        continue;
      }
      *into = std::move(made);
    }
    // These pointers survive further insertions, since an unordered_map keeps its elements in
    // place when it grows, and a list is not written again within the frame.
    for (const auto& b : *into) candidates.push_back({&b, -1, owner});
  }
  const std::vector<int> bound = BoundItems(renderers, items);
  std::vector<Entry> order;
  order.reserve(candidates.size());
  static const std::string kNoShader;
  for (const Candidate& c : candidates) {
    const GeometryCache::Batch& b = c.m_Shared ? *c.m_Shared : fresh[static_cast<std::size_t>(c.m_Fresh)];
    if (!visible(*b.m_Geometry)) continue;
    const int queue = b.m_Material ? b.m_Material->RenderQueue() : 2000;
    const float depth = view.MultiplyPoint3x4(b.m_Geometry->m_Centre).z;
    const int segment = queue >= 2000 ? SegmentOf(items, depth, bound[static_cast<std::size_t>(c.m_Owner)]) : 0;
    // A missing shader, or a main colour with alpha below 1, makes the batch count as not opaque,
    // so it is sorted far to near with the blended ones.
    std::shared_ptr<Shader> shader = b.m_Material ? shaders.Find(b.m_Material->Shader()) : nullptr;
    // A batch without a material is drawn unlit and blended by its vertex colours.
    const bool opaque = b.m_Material && shader && (shader->Blend() == ShaderBlend::Opaque || shader->Blend() == ShaderBlend::Cutout) &&
                        b.m_Material->MainColor().a >= 1;
    order.push_back({segment, queue, opaque, b.m_Material ? &b.m_Material->Shader() : &kNoShader, depth, &b, c.m_Owner});
  }
  // The engine's queues in order; within one, opaque batches by shader and near to far (they
  // need no order: the depth buffer sorts them, and like ones go together), the rest far to near.
  std::stable_sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
    if (a.m_Segment != b.m_Segment) return a.m_Segment < b.m_Segment;
    if (a.m_Queue != b.m_Queue) return a.m_Queue < b.m_Queue;
    if (a.m_Opaque != b.m_Opaque) return a.m_Opaque;
    if (a.m_Opaque) {
      if (*a.m_Shader != *b.m_Shader) return *a.m_Shader < *b.m_Shader;
      return a.m_Depth < b.m_Depth;
    }
    return a.m_Depth > b.m_Depth;
  });

  int drawnItems = 0;
  // Set once a canvas's own model in front of it has drawn: the items after it cover it.
  bool coverModels = false;
  auto drawItemsUpTo = [&](int segment) {
    for (; drawnItems < segment && drawnItems < itemCount; ++drawnItems) {
      const PassItem& it = (*items)[static_cast<std::size_t>(drawnItems)];
      if (info && !it.m_Name.empty()) info->m_Drawn.push_back(it.m_Name);
      // A canvas in the pass stands at its depth: models in front of it stay over it, except
      // the models of a canvas before it, which it covers.
      const float was = list.Depth();
      // The item's depth applies only while it draws and is then put back. A value below 0 stands
      // for no depth, matching the `m_Depth >= 0` test in DrawCamera.
      list.SetDepth(coverModels ? -1.0f : camera.WindowDepth(it.m_Depth));
      if (it.m_Draw) Engine::SafeCall([&] { it.m_Draw(list); });
      list.SetDepth(was);
    }
  };
  std::vector<char> seen(renderers.size(), 0);
  int triangles = 0;
  const Rect viewport = camera.PixelRect();
  for (const Entry& e : order) {
    drawItemsUpTo(e.m_Segment);
    // SegmentOf gives bound + 1 only to a model in front of its own canvas. With the canvas as
    // item 0 at depth 10, a model at 8 gets segment 1 and sets the flag, while one at 12 gets 0
    // and does not.
    if (bound[static_cast<std::size_t>(e.m_Owner)] >= 0 && e.m_Segment == bound[static_cast<std::size_t>(e.m_Owner)] + 1) coverModels = true;
    const GeometryCache::Batch& b = *e.m_Batch;
    // Each entry gets its own draw record, but the geometry in it is shared, so several cameras
    // can refer to one mesh without copying it.
    auto d = std::make_shared<MeshDraw>();
    d->m_Geometry = b.m_Geometry;
    d->m_Texture = b.m_Texture;
    d->m_View = view;
    d->m_Projection = proj;
    d->m_Viewport = viewport;
    d->m_Eye = ctx.m_CameraPosition;
    d->m_Forward = ctx.m_CameraForward;
    d->m_Orthographic = ortho;
    d->m_Queue = e.m_Queue;
    d->m_Lit = b.m_Lit;
    d->m_TwoSided = b.m_TwoSided;
    d->m_ToLight = toLight;
    if (!b.m_Material) d->m_Blend = static_cast<int>(ShaderBlend::Alpha);
    if (const Material* m = b.m_Material) {
      std::shared_ptr<Shader> shader = shaders.Find(m->Shader());
      const bool error = !shader;
      if (!shader) shader = shaders.ErrorShader();
      d->m_Shader = shader->Name();
      d->m_Lighting = static_cast<int>(shader->Lighting());
      d->m_Blend = static_cast<int>(shader->Blend());
      d->m_Color = m->HasProperty("_TintColor") ? m->GetColor("_TintColor") : m->MainColor();
      if (error) d->m_Color = {1, 0, 1, 1};
      // Outline and shadow settings are filled in only for one-sided toon batches. The outline
      // colour is the global one if set, then the material's, then black.
      if (shader->Lighting() == ShaderLighting::Toon && !b.m_TwoSided) {
        const float own = m->GetFloat("_Outline");
        d->m_Outline = own > 0 ? own : globalOutline;
        d->m_OutlineColor = globalOutlineColor ? shaders.GetGlobalColor("_OutlineColor") : m->GetColor("_OutlineColor");
        if (!m->HasProperty("_OutlineColor") && !globalOutlineColor) d->m_OutlineColor = {0, 0, 0, 1};
        // A canvas's model has no ground to cast on: its shadow would fall somewhere in the world.
        d->m_CastsShadow = shadow && b.m_CastsShadow && bound[static_cast<std::size_t>(e.m_Owner)] < 0;
        d->m_ShadowProjector = shadowMatrix;
        d->m_ShadowSink = sink;
      }
      d->m_RimColor = m->GetColor("_RimColor");
      d->m_RimPower = m->GetFloat("_RimPower");
      // Set only when the material has the property, so that the record's own default stands
      // otherwise.
      if (m->HasProperty("_Cutoff")) d->m_Cutoff = m->GetFloat("_Cutoff");
    }
    // Counts whole batches that passed culling, without hulls. DrawRenderers counts the triangles
    // left after facing tests and clipping, hulls included, so the two totals are not comparable.
    triangles += static_cast<int>(b.m_Geometry->m_Indices.size() / 3);
    list.MeshBatch(std::move(d));
    const int owner = e.m_Owner;
    if (!seen[static_cast<std::size_t>(owner)]) {
      seen[static_cast<std::size_t>(owner)] = 1;
      if (info) info->m_Drawn.push_back(renderers[static_cast<std::size_t>(owner)]->GetGameObject().Name());
    }
  }
  drawItemsUpTo(itemCount);
  if (info) info->m_Triangles += triangles;
}

void RenderWorld::DrawCamera(Camera& camera, int index) {
  const Rect rect = Rect::Intersect(camera.PixelRect(), m_Frame.Screen());
  if (rect.w <= 0 || rect.h <= 0) return;
  // Marks where this camera's commands begin; the image effects at the end work on the range from
  // here.
  const std::size_t first = m_Frame.Commands().size();
  m_Frame.SetCamera(index);
  m_Frame.PushClip(rect);
  const bool depth = m_Backend->DrawsDepth();
  const bool clearColor = camera.ClearFlags() == CameraClearFlags::SolidColor || camera.ClearFlags() == CameraClearFlags::Skybox;
  if (!depth && clearColor) m_Frame.Clear(rect, camera.BackgroundColor());
  // The depth belongs to one camera's picture: every pass starts afresh, so a camera that keeps
  // the colour (depth only, or nothing) draws over the cameras before it, as in painter's order.
  const std::size_t clearAt = m_Frame.Commands().size();
  // Issued even for a camera that keeps the colour, with the flag saying whether colour is cleared
  // too. Its place is remembered in `clearAt` so the command can be reduced or removed later.
  if (depth) m_Frame.Clear(rect, camera.BackgroundColor(), clearColor, true);

  PassInfo pass;
  pass.m_Camera = Ref<Camera>(camera);
  std::vector<const Renderer*> renderers;
  for (GameObject* root : m_Engine->Roots())
    for (Renderer* r : root->GetComponentsInChildren<Renderer>())
      if (r->IsActiveAndEnabled() && camera.Draws(r->GetGameObject().Layer())) renderers.push_back(r);

  std::vector<PassItem> items;
  // Copied because a source may register or remove others while it runs.
  const auto sources = m_PassSources;
  for (const auto& entry : sources) Engine::SafeCall([&] { entry.second(camera, items); });
  // Farthest first, then by order. SegmentOf and both drawItemsUpTo loops depend on this, as they
  // treat a segment as a count of items from the front of the list.
  std::stable_sort(items.begin(), items.end(), [](const PassItem& a, const PassItem& b) {
    if (a.m_Depth != b.m_Depth) return a.m_Depth > b.m_Depth;
    return a.m_Order < b.m_Order;
  });
  DrawRenderers(m_Frame, camera, renderers, &pass, &items);

  // Copied out for the same reason as the screen overlays in Draw. These still draw inside the
  // camera's clip rectangle.
  std::vector<OverlayDraw> overlays;
  {
    std::vector<const Overlay*> mine;
    for (const auto& o : m_Overlays)
      if (o.m_ForCamera && o.m_Camera == &camera) mine.push_back(&o);
    std::stable_sort(mine.begin(), mine.end(), [](const Overlay* a, const Overlay* b) { return a->m_Order < b->m_Order; });
    for (const Overlay* o : mine) overlays.push_back(o->m_Draw);
  }
  for (const auto& d : overlays) Engine::SafeCall([&] { d(m_Frame, &camera); });
  m_Frame.PopClip();
  // A pass that tested no depth needs no depth clear (a camera of canvases only).
  if (depth && clearAt < m_Frame.Commands().size() && m_Frame.Commands()[clearAt].m_Kind == DrawCommand::Kind::Clear) {
    bool usesDepth = false;
    for (std::size_t i = clearAt + 1; i < m_Frame.Commands().size() && !usesDepth; ++i) {
      const DrawCommand& c = m_Frame.Commands()[i];
      // Meshes, images and commands with a depth of 0 or more are the ones that need a cleared
      // depth buffer.
      usesDepth = c.m_Kind == DrawCommand::Kind::Mesh || c.m_Kind == DrawCommand::Kind::Image || c.m_Depth >= 0;
    }
    DrawCommand& clear = m_Frame.Commands()[clearAt];
    if (!usesDepth) clear.m_ClearDepth = false;
    // A clear with nothing left to clear is taken out. This shifts the later commands down by one,
    // so it must happen before the image effects take their range; `first` is not after `clearAt`
    // and stays right.
    if (!clear.m_ClearColor && !clear.m_ClearDepth) m_Frame.Commands().erase(m_Frame.Commands().begin() + static_cast<std::ptrdiff_t>(clearAt));
  }
  // The image effects, each on what the camera and the effects before it drew.
  for (const ImageEffect& effect : camera.ImageEffects()) {
    // The end is read anew for each effect, so it takes in whatever the effect before it added.
    CameraImage image{&m_Frame, first, m_Frame.Commands().size(), rect, &m_Engine->Service<ShaderLibrary>()};
    Engine::SafeCall([&] { effect(image); });
  }
  // Commands added from here on belong to no camera, such as those of the screen overlays.
  m_Frame.SetCamera(-1);
  m_Passes.push_back(std::move(pass));
}

}  // namespace plat
