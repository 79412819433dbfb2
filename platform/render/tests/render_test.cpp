// Cameras project known points and cast rays back; passes honour depth, viewports, clear flags,
// culling masks and enabled flags; materials share or copy; meshes combine; effects and overlays.
#include <gtest/gtest.h>

#include <map>

#include "platform/render/RenderWorld.h"
#include "platform/render/Shader.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

using namespace plat;

namespace {
void Near(Vec3 a, Vec3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

GameObject& Cube(Engine& engine, const char* name, Vec3 at, std::shared_ptr<Material> mat) {
  auto& o = engine.CreateObject(name);
  o.GetTransform().SetPosition(at);
  o.AddComponent<MeshFilter>(Primitives::Box({1, 1, 1}));
  o.AddComponent<MeshRenderer>().SetSharedMaterial(std::move(mat));
  return o;
}
}  // namespace

TEST(PlatRenderCamera, ProjectsKnownPointsAndCastsRaysBack) {
  Engine engine;
  engine.Service<RenderWorld>().SetScreenSize({800, 600});
  auto& obj = engine.CreateObject("cam");
  auto& cam = obj.AddComponent<Camera>();
  cam.SetFieldOfView(90);
  obj.GetTransform().SetPosition({0, 0, -10});

  // Straight ahead lands in the centre; at 90 degrees a point at x = depth x aspect is the right edge.
  Near(cam.WorldToScreenPoint({0, 0, 0}), {400, 300, 10});
  Near(cam.WorldToScreenPoint({10 * 800.0f / 600.0f, 10, 0}), {800, 600, 10});
  Near(cam.ScreenToWorldPoint({800, 600, 10}), {10 * 800.0f / 600.0f, 10, 0});
  const Ray r = cam.ScreenPointToRay({400, 300});
  Near(r.direction, {0, 0, 1});
  Near(r.origin, {0, 0, -10 + cam.NearClipPlane()});
  const Ray corner = cam.ScreenPointToRay({0, 0});
  Near(corner.GetPoint(0) + corner.direction * (10 - cam.NearClipPlane()) / corner.direction.z,
       {-10 * 800.0f / 600.0f, -10, 0});

  // Turned to look down at the board from above.
  obj.GetTransform().SetPosition({0, 10, 0});
  obj.GetTransform().SetEulerAngles({90, 0, 0});
  Near(cam.WorldToScreenPoint({0, 0, 0}), {400, 300, 10});
  Near(cam.ScreenPointToRay({400, 300}).direction, {0, -1, 0});

  // Orthographic with a negative near plane and a pixel rectangle in the lower-left quarter.
  obj.GetTransform().SetPosition({0, 0, 0});
  obj.GetTransform().SetRotation(Quat::Identity());
  cam.SetOrthographic(true);
  cam.SetOrthographicSize(5);
  cam.SetNearClipPlane(-2);
  cam.SetPixelRect({0, 0, 400, 300});
  EXPECT_EQ(cam.ViewportRect(), Rect(0, 0, 0.5f, 0.5f));
  Near(cam.WorldToScreenPoint({5 * 400.0f / 300.0f, -5, 3}), {400, 0, 3});
  const Ray o = cam.ScreenPointToRay({200, 150});
  Near(o.origin, {0, 0, -2});
  Near(o.direction, {0, 0, 1});
}

TEST(PlatRenderWorld, PassesFollowDepthMasksAndFlags) {
  Engine engine;
  RenderWorld& world = engine.Service<RenderWorld>();
  world.SetScreenSize({320, 240});
  auto red = MakeMaterial(engine, "red", "Custom/Toon", {1, 0, 0, 1});
  auto& a = Cube(engine, "a", {0, 0, 5}, red);
  auto& b = Cube(engine, "b", {0, 0, 8}, red);
  b.SetLayer(3);
  auto& hidden = Cube(engine, "behind", {0, 0, -5}, red);
  (void)hidden;

  auto& overlayCam = engine.CreateObject("overlay");
  auto& c2 = overlayCam.AddComponent<Camera>();
  c2.SetDepth(10);
  c2.SetClearFlags(CameraClearFlags::Depth);
  c2.SetCullingMask(1u << 3);
  auto& mainObj = engine.CreateObject("main");
  mainObj.SetTag("MainCamera");
  auto& c1 = mainObj.AddComponent<Camera>();
  c1.SetBackgroundColor({0, 0, 0, 1});
  EXPECT_EQ(Camera::Main(engine), &c1);

  engine.Step(0.016f);
  ASSERT_EQ(world.Passes().size(), 2u);
  EXPECT_EQ(world.Passes()[0].m_Camera.Get(), &c1);
  EXPECT_EQ(world.Passes()[0].m_Drawn, (std::vector<std::string>{"b", "a"}));  // back to front
  EXPECT_EQ(world.Passes()[1].m_Drawn, std::vector<std::string>{"b"});
  const auto& cmds = world.LastFrame().Commands();
  ASSERT_FALSE(cmds.empty());
  EXPECT_EQ(cmds[0].m_Kind, DrawCommand::Kind::Clear);
  int clears = 0;
  for (const auto& c : cmds) clears += c.m_Kind == DrawCommand::Kind::Clear;
  EXPECT_EQ(clears, 1);  // the depth-only camera draws over

  a.GetComponent<MeshRenderer>()->SetEnabled(false);
  c1.SetCullingMask(0);
  engine.Step(0.016f);
  EXPECT_TRUE(world.Passes()[0].m_Drawn.empty());
  EXPECT_EQ(world.Passes()[0].m_Triangles, 0);
  c1.SetCullingMask(~0u);
  engine.Step(0.016f);
  EXPECT_EQ(world.Passes()[0].m_Drawn, std::vector<std::string>{"b"});
}

TEST(PlatRenderMaterials, SharedOrInstancedAndUnknownShaders) {
  Engine engine;
  auto shared = MakeMaterial(engine, "Bench", "Custom/Toon", {0.2f, 0.4f, 0.6f, 1});
  EXPECT_TRUE(shared->HasProperty("_Outline"));
  EXPECT_EQ(shared->RenderQueue(), 2000);
  auto& x = Cube(engine, "x", {}, shared);
  auto& y = Cube(engine, "y", {}, shared);
  auto mine = x.GetComponent<Renderer>()->GetMaterial();
  mine->SetMainColor({1, 0, 0, 0.5f});
  EXPECT_EQ(mine->Name(), "Bench (Instance)");
  EXPECT_EQ(x.GetComponent<Renderer>()->GetMaterial(), mine);  // made once
  EXPECT_EQ(shared->MainColor(), Color(0.2f, 0.4f, 0.6f, 1));
  EXPECT_EQ(y.GetComponent<Renderer>()->SharedMaterial(), shared);
  shared->SetFloat("_Outline", 0.02f);
  EXPECT_FLOAT_EQ(y.GetComponent<Renderer>()->SharedMaterial()->GetFloat("_Outline"), 0.02f);

  EXPECT_TRUE(Shader::Find(engine, "Custom/Rimlight_Alpha"));
  EXPECT_EQ(Shader::Find(engine, "Custom/Rimlight_Alpha")->RenderQueue(), 3000);
  EXPECT_FALSE(Shader::Find(engine, "Custom/Nope"));
  auto& lib = engine.Service<ShaderLibrary>();
  lib.SetGlobalVector("_LightingToon_LightDir", {0, -1, 0});
  EXPECT_EQ(lib.GetGlobalVector("_LightingToon_LightDir"), Vec3(0, -1, 0));
  EXPECT_EQ(lib.GetGlobalMatrix("_ShadowProjector").m[3][3], 1);
}

TEST(PlatRenderMesh, CombineAppliesMatricesAndUploadDropsTheCopy) {
  auto box = Primitives::Box({1, 1, 1});
  EXPECT_EQ(box->VertexCount(), 24);
  EXPECT_EQ(box->Triangles().size(), 36u);
  Mesh combined("Bench");
  combined.CombineMeshes({{box, 0, Mat4::Translate({10, 0, 0})}, {box, 0, Mat4::TRS({0, 5, 0}, {}, {2, 2, 2})}});
  EXPECT_EQ(combined.VertexCount(), 48);
  EXPECT_EQ(combined.SubMeshCount(), 1);
  const Bounds bb = combined.GetBounds();
  Near(bb.m_Min, {-1, -0.5f, -1});
  Near(bb.m_Max, {10.5f, 6, 1});
  Mesh split;
  split.CombineMeshes({{box, 0, Mat4::Identity()}, {box, 0, Mat4::Identity()}}, false);
  EXPECT_EQ(split.SubMeshCount(), 2);
  EXPECT_EQ(split.Triangles(1)[0], 24 + box->Triangles()[0]);

  combined.UploadMeshData(true);
  EXPECT_FALSE(combined.IsReadable());
  EXPECT_EQ(combined.VertexCount(), 0);
  EXPECT_EQ(combined.DrawData().VertexCount(), 48);
}

TEST(PlatRenderWorld, ImageEffectOverlaysAndClipping) {
  Engine engine;
  RenderWorld& world = engine.Service<RenderWorld>();
  world.SetScreenSize({100, 100});
  auto& camObj = engine.CreateObject("cam");
  auto& cam = camObj.AddComponent<Camera>();
  cam.SetBackgroundColor({1, 0, 0, 1});
  auto gray = MakeMaterial(engine, "Gray", "Custom/GrayEffect");
  gray->SetFloat("_LuminosityAmount", 1);
  cam.SetImageEffect(GrayImageEffect(gray));
  world.AddCameraOverlay(cam, 0, [](DrawList& l, const Camera*) { l.Quad({10, 10, 10, 10}, {0, 1, 0, 1}); });
  const int id = world.AddOverlay(5, [](DrawList& l, const Camera* c) {
    EXPECT_EQ(c, nullptr);
    l.PushClip({0, 0, 50, 50});
    l.PushClip({25, 25, 100, 100});
    EXPECT_EQ(l.CurrentClip(), Rect(25, 25, 25, 25));
    l.Quad({0, 0, 100, 100}, {0, 0, 1, 1});
    l.PopClip();
    l.Text("12", {5, 95}, 20, Color::White());
    l.PopClip();
  });
  engine.Step(0.016f);
  const auto& cmds = world.LastFrame().Commands();
  ASSERT_EQ(cmds.size(), 5u);
  EXPECT_EQ(cmds[0].m_Color, Color(1, 0, 0, 1));  // drawn as it is, then
  EXPECT_EQ(cmds[1].m_Vertices[0].m_Color, Color(0, 1, 0, 1));
  // the camera's picture through the material: its pixel rectangle, a copy of the material as
  // it was, and the pass itself, which greys pixels
  ASSERT_EQ(cmds[2].m_Kind, DrawCommand::Kind::Image);
  EXPECT_EQ(cmds[2].m_Clip, Rect(0, 0, 100, 100));
  EXPECT_EQ(cmds[2].m_Camera, 0);
  ASSERT_NE(cmds[2].m_Material, nullptr);
  gray->SetFloat("_LuminosityAmount", 0.5f);
  EXPECT_EQ(cmds[2].m_Material->GetFloat("_LuminosityAmount"), 1);
  std::uint8_t px[8] = {255, 0, 0, 255, 0, 255, 0, 128};
  cmds[2].m_PixelPass(px, 2);
  EXPECT_EQ(px[0], 76);   // 0.299 of red
  EXPECT_EQ(px[1], 76);
  EXPECT_EQ(px[5], 150);  // 0.587 of green
  EXPECT_EQ(px[7], 128);  // alpha stays
  EXPECT_EQ(cmds[3].m_Clip, Rect(25, 25, 25, 25));
  EXPECT_EQ(cmds[3].m_Vertices[0].m_Color, Color(0, 0, 1, 1));  // screen overlays come after it
  EXPECT_EQ(cmds[4].m_Kind, DrawCommand::Kind::Text);
  EXPECT_EQ(cmds[4].m_Clip, Rect(0, 0, 50, 50));
  EXPECT_EQ(world.Text().MeasureText("", 20, "12"), Vec2(20, 24));
  world.RemoveOverlay(id);
  engine.Step(0.016f);
  EXPECT_EQ(world.LastFrame().Commands().size(), 3u);
  // At 0 the material changes nothing, and a material whose shader is no image shader is the
  // plain copy: no pass is drawn for either.
  gray->SetFloat("_LuminosityAmount", 0);
  engine.Step(0.016f);
  EXPECT_EQ(world.LastFrame().Commands().size(), 2u);
  cam.SetImageEffect([&engine](CameraImage& image) { image.Blit(MakeMaterial(engine, "Copy", "Unlit/Color")); });
  engine.Step(0.016f);
  EXPECT_EQ(world.LastFrame().Commands().size(), 2u);
}

TEST(PlatRenderRenderers, TrailsKeepTheirRecentPathAndSpritesDraw) {
  Engine engine;
  engine.Service<RenderWorld>().SetScreenSize({200, 200});
  auto& camObj = engine.CreateObject("cam");
  camObj.AddComponent<Camera>();
  camObj.GetTransform().SetPosition({0, 0, -10});
  auto& mover = engine.CreateObject("ammo");
  auto& trail = mover.AddComponent<TrailRenderer>();
  trail.SetTime(0.5f);
  for (int i = 0; i < 10; ++i) {
    mover.GetTransform().SetPosition({i * 0.2f, 0, 0});
    engine.Step(0.1f);
  }
  EXPECT_EQ(trail.PointCount(), 6);  // the last 0.5 s
  EXPECT_TRUE(engine.Service<RenderWorld>().WasDrawn("ammo"));
  trail.SetEmitting(false);
  engine.Step(0.25f);
  EXPECT_EQ(trail.PointCount(), 3);
  trail.Clear();
  EXPECT_EQ(trail.PointCount(), 0);

  auto& bar = engine.CreateObject("hpbar");
  auto& sprite = bar.AddComponent<SpriteRenderer>();
  sprite.SetSprite(std::make_shared<Sprite>("bar", std::make_shared<PixelTexture>("bar", 4, 1), Vec2{2, 0.25f}));
  EXPECT_EQ(sprite.Size(), Vec2(2, 0.25f));
  sprite.SetSize({1, 0.25f});
  sprite.SetColor({0, 1, 0, 1});
  engine.Step(0.016f);
  EXPECT_TRUE(engine.Service<RenderWorld>().WasDrawn("hpbar"));
  bool textured = false;
  for (const auto& c : engine.Service<RenderWorld>().LastFrame().Commands()) textured = textured || c.m_Texture;
  EXPECT_TRUE(textured);
}

TEST(PlatRenderWorld, ToonOutlineAndRenderersDrawnOnRequest) {
  Engine engine;
  RenderWorld& world = engine.Service<RenderWorld>();
  world.SetScreenSize({200, 200});
  auto& camObj = engine.CreateObject("cam");
  auto& cam = camObj.AddComponent<Camera>();
  cam.SetCullingMask(1u << 0);
  camObj.GetTransform().SetPosition({0, 0, -6});
  auto toon = MakeMaterial(engine, "Unit", "Custom/Toon", {0, 0, 1, 1});
  auto& ball = engine.CreateObject("ball");
  ball.AddComponent<MeshFilter>(Primitives::Sphere(1, 12));
  ball.AddComponent<MeshRenderer>().SetSharedMaterial(toon);
  engine.Step(0.016f);
  const int plain = world.Passes()[0].m_Triangles;
  toon->SetFloat("_Outline", 0.05f);
  toon->SetColor("_OutlineColor", {1, 1, 0, 1});
  engine.Step(0.016f);
  EXPECT_GT(world.Passes()[0].m_Triangles, plain);
  const auto& cmds = world.LastFrame().Commands();
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[1].m_Vertices.front().m_Color, Color(1, 1, 0, 1));  // the hull comes first

  // A model on a culled layer, drawn by an overlay in its own order.
  auto& shown = engine.CreateObject("cardModel");
  shown.SetLayer(5);
  shown.AddComponent<MeshFilter>(Primitives::Box({1, 1, 1}));
  const Renderer* r = &shown.AddComponent<MeshRenderer>();
  world.AddOverlay(0, [&](DrawList& list, const Camera*) {
    RenderWorld::PassInfo info;
    world.DrawRenderers(list, cam, {r}, &info);
    EXPECT_EQ(info.m_Drawn, std::vector<std::string>{"cardModel"});
  });
  engine.Step(0.016f);
  EXPECT_FALSE(world.WasDrawn("cardModel"));
  EXPECT_EQ(world.LastFrame().Commands().back().m_Camera, -1);
}

TEST(PlatRenderWorld, PassItemsStandAmongRenderersByViewDepth) {
  Engine engine;
  RenderWorld& world = engine.Service<RenderWorld>();
  world.SetScreenSize({200, 200});
  auto& camObj = engine.CreateObject("cam");
  auto& cam = camObj.AddComponent<Camera>();
  auto red = MakeMaterial(engine, "red", "Unlit/Color", {1, 0, 0, 1});
  auto ground = MakeMaterial(engine, "ground", "Unlit/Color", {0, 1, 0, 1});
  ground->SetRenderQueue(1900);
  Cube(engine, "far", {0, 0, 9}, red);
  Cube(engine, "near", {0, 0, 2}, red);
  Cube(engine, "atPlane", {0, 0, 4}, red);
  Cube(engine, "ground", {0, -1, 3}, ground);  // nearer than the items, yet under them all
  // Two canvases at one distance (sorted by order), one farther; none for another camera.
  std::vector<std::string> drawnBy;
  world.AddPassSource([&](const Camera& c, std::vector<PassItem>& items) {
    if (&c != &cam) return;
    auto item = [&](const char* name, float depth, int order) {
      items.push_back({depth, order, name, [&drawnBy, name](DrawList& l) {
                         drawnBy.push_back(name);
                         l.Quad({0, 0, 10, 10}, Color::White());
                       }});
    };
    item("view2", 4, 2);
    item("view1", 4, 1);
    item("backdrop", 6, 0);
  });
  engine.Step(0.016f);
  EXPECT_EQ(world.Passes()[0].m_Drawn,
            (std::vector<std::string>{"ground", "far", "backdrop", "view1", "view2", "atPlane", "near"}));
  EXPECT_EQ(drawnBy, (std::vector<std::string>{"backdrop", "view1", "view2"}));
  cam.SetEnabled(false);
  engine.Step(0.016f);
  EXPECT_EQ(drawnBy.size(), 3u);
}

// With drawing off a frame still runs the hooks before drawing, but no camera draws and nothing
// reaches the backend.
TEST(PlatRenderWorld, AFrameWithDrawingOffRunsItsHooksOnly) {
  Engine engine;
  RenderWorld& world = engine.Service<RenderWorld>();
  auto backend = std::make_shared<HeadlessRenderBackend>();
  world.SetBackend(backend);
  world.SetScreenSize({100, 100});
  engine.CreateObject("cam").AddComponent<Camera>();
  Cube(engine, "box", {0, 0, 5}, MakeMaterial(engine, "red", "Unlit/Color", {1, 0, 0, 1}));
  int hooks = 0;
  world.AddPreRender([&hooks] { ++hooks; });
  world.SetDrawing(false);
  engine.Step(0.016f);
  EXPECT_EQ(hooks, 1);
  EXPECT_EQ(backend->FrameCount(), 0);
  EXPECT_FALSE(world.WasDrawn("box"));
  world.SetDrawing(true);
  engine.Step(0.016f);
  EXPECT_EQ(backend->FrameCount(), 1);
  EXPECT_TRUE(world.WasDrawn("box"));
}

// A backend that shows its frames, as a window or an offscreen picture does.
class ShowingBackend : public HeadlessRenderBackend {
 public:
  bool ShowsFrames() const override { return true; }
};

// Drawing on read: the frames of a backend that only keeps them are drawn when first read, and
// then as they would have been drawn in the render phase; hooks run every frame; a backend that
// shows frames gets every one.
TEST(PlatRenderWorld, DrawingOnReadDrawsAKeptFrameWhenItIsReadAndAShownOneEveryFrame) {
  Engine eager, lazy;
  std::shared_ptr<HeadlessRenderBackend> backends[2];
  int hooks = 0;
  for (Engine* engine : {&eager, &lazy}) {
    RenderWorld& world = engine->Service<RenderWorld>();
    auto& backend = backends[engine == &lazy];
    backend = std::make_shared<HeadlessRenderBackend>();
    world.SetBackend(backend);
    world.SetScreenSize({100, 100});
    engine->CreateObject("cam").AddComponent<Camera>();
    Cube(*engine, "box", {0, 0, 5}, MakeMaterial(*engine, "red", "Unlit/Color", {1, 0, 0, 1}));
    if (engine == &lazy) {
      world.SetDrawOnRead(true);
      world.AddPreRender([&hooks] { ++hooks; });
    }
  }
  RenderWorld& world = lazy.Service<RenderWorld>();
  for (int i = 0; i < 3; ++i) {
    eager.Step(0.016f);
    lazy.Step(0.016f);
  }
  EXPECT_EQ(hooks, 3);
  EXPECT_EQ(backends[1]->FrameCount(), 0) << "no frame was read";
  EXPECT_TRUE(world.WasDrawn("box"));
  EXPECT_EQ(backends[1]->FrameCount(), 1);
  EXPECT_EQ(world.LastFrame().Commands().size(), eager.Service<RenderWorld>().LastFrame().Commands().size());
  EXPECT_EQ(world.Passes().size(), 1u);
  EXPECT_EQ(backends[1]->FrameCount(), 1) << "a frame is drawn once however often it is read";
  // The next frame is due again, and drawn at its read.
  lazy.Step(0.016f);
  EXPECT_EQ(backends[1]->FrameCount(), 1);
  EXPECT_EQ(world.LastFrame().Commands().size(), eager.Service<RenderWorld>().LastFrame().Commands().size());
  EXPECT_EQ(backends[1]->FrameCount(), 2);

  auto showing = std::make_shared<ShowingBackend>();
  world.SetBackend(showing);
  lazy.Step(0.016f);
  lazy.Step(0.016f);
  EXPECT_EQ(showing->FrameCount(), 2);
  // Turning it off draws every frame again.
  world.SetBackend(backends[1]);
  world.SetDrawOnRead(false);
  lazy.Step(0.016f);
  EXPECT_EQ(backends[1]->FrameCount(), 3);
}

// A backend that takes the batches in 3D, as the OpenGL one does.
class DepthBackend : public HeadlessRenderBackend {
 public:
  bool DrawsDepth() const override { return true; }
};

// The models of a camera-space canvas belong to it: one in front of it draws right after it and
// before a canvas drawn later at the same distance (a screen opened over it), which covers it
// (with depth: drawn over everything, not tested against the model); one behind its canvas stays
// under it. A canvas's models cast no planar shadow into the world.
TEST(PlatRenderWorld, ACanvassModelsDrawWithItAndALaterCanvasCoversThem) {
  for (const bool depth : {false, true}) {
    SCOPED_TRACE(depth ? "with depth" : "projected");
    Engine engine;
    RenderWorld& world = engine.Service<RenderWorld>();
    if (depth) world.SetBackend(std::make_shared<DepthBackend>());
    world.SetScreenSize({200, 200});
    engine.CreateObject("cam").AddComponent<Camera>();
    auto red = MakeMaterial(engine, "red", "Custom/Toon", {1, 0, 0, 1});
    engine.Service<ShaderLibrary>().SetGlobalMatrix("_ShadowProjector", Mat4::Identity());
    GameObject& view1 = engine.CreateObject("view1");
    for (auto [name, z] : {std::pair{"model", 3.0f}, std::pair{"behind", 5.0f}}) {
      GameObject& o = Cube(engine, name, {}, red);
      o.GetTransform().SetParent(&view1.GetTransform());
      o.GetTransform().SetPosition({0, 0, z});
    }
    Cube(engine, "near", {0, 0, 2}, red);
    std::map<std::string, float> drawnAt;
    world.AddPassSource([&](const Camera&, std::vector<PassItem>& items) {
      auto item = [&](const char* name, int order, const Transform* root) {
        PassItem it{4, order, name, [&drawnAt, name](DrawList& l) {
                      drawnAt[name] = l.Depth();
                      l.Quad({0, 0, 10, 10}, Color::White());
                    }};
        it.m_Root = root;
        items.push_back(std::move(it));
      };
      item("view2", 2, nullptr);
      item("view1", 1, &view1.GetTransform());
    });
    engine.Step(0.016f);
    EXPECT_EQ(world.Passes()[0].m_Drawn, (std::vector<std::string>{"behind", "view1", "model", "view2", "near"}));
    if (depth) {
      EXPECT_GE(drawnAt["view1"], 0);
      EXPECT_LT(drawnAt["view2"], 0);
      std::vector<bool> casts;  // behind, model, near
      for (const DrawCommand& c : world.LastFrame().Commands())
        if (c.m_Kind == DrawCommand::Kind::Mesh) casts.push_back(c.m_Mesh->m_CastsShadow);
      EXPECT_EQ(casts, (std::vector<bool>{false, false, true}));
    }
  }
}

TEST(PlatRenderWorld, RenderTextureCamerasDrawFirstIntoTheirTarget) {
  Engine engine;
  RenderWorld& world = engine.Service<RenderWorld>();
  world.SetScreenSize({300, 200});
  auto white = MakeMaterial(engine, "white", "Unlit/Color");
  auto& screenCam = engine.CreateObject("screen").AddComponent<Camera>();
  screenCam.SetDepth(-5);  // lower than the card camera, yet drawn after it
  auto slot = std::make_shared<RenderTexture>("slot", 64, 32);
  auto& cardObj = engine.CreateObject("card");
  auto& cardCam = cardObj.AddComponent<Camera>();
  cardCam.SetTargetTexture(slot);
  cardCam.SetViewportRect({0.5f, 0, 0.5f, 1});
  EXPECT_EQ(cardCam.PixelRect(), Rect(32, 0, 32, 32));  // in the texture's pixels
  EXPECT_EQ(cardCam.Aspect(), 1.0f);
  cardObj.GetTransform().SetPosition({0, 0, -5});
  Cube(engine, "model", {0, 0, 0}, white);
  world.AddOverlay(0, [slot](DrawList& l, const Camera*) { l.Quad({0, 0, 100, 100}, Color::White(), slot); });
  engine.Step(0.016f);
  ASSERT_EQ(world.Passes().size(), 2u);
  EXPECT_EQ(world.Passes()[0].m_Camera.Get(), &cardCam);
  const auto& cmds = world.LastFrame().Commands();
  ASSERT_GE(cmds.size(), 4u);
  // The card pass: its clear and its model, into the texture, clipped to its viewport there.
  EXPECT_EQ(cmds[0].m_Target, slot);
  EXPECT_EQ(cmds[0].m_Clip, Rect(32, 0, 32, 32));
  EXPECT_EQ(cmds[1].m_Target, slot);
  EXPECT_EQ(cmds[1].m_Kind, DrawCommand::Kind::Triangles);
  for (const auto& v : cmds[1].m_Vertices) EXPECT_TRUE(Rect(31, -1, 34, 34).Contains(v.m_Position));
  // Then the screen: its camera and the overlay showing the texture.
  EXPECT_EQ(cmds[2].m_Target, nullptr);
  EXPECT_EQ(cmds[2].m_Clip, Rect(0, 0, 300, 200));
  EXPECT_EQ(cmds.back().m_Texture, slot);
  EXPECT_EQ(cmds.back().m_Target, nullptr);
}

namespace {
// Adds its own image effect to its camera while enabled, as a screen effect component does.
struct EffectAdder : Component {
  std::unique_ptr<Component> Clone() const override { return std::make_unique<EffectAdder>(*this); }
  int* m_Calls = nullptr;
  int m_Id = 0;
  void OnEnable() override {
    int* calls = m_Calls;
    m_Id = GetGameObject().GetComponent<Camera>()->AddImageEffect([calls](CameraImage&) { ++*calls; });
  }
  void OnDisable() override {
    if (Camera* cam = GetGameObject().GetComponent<Camera>()) cam->RemoveImageEffect(m_Id);
  }
};
}  // namespace

// Image effects are set by code for one camera (they may point at the original's owner); a
// copied camera runs only what the copy's own components add.
TEST(PlatRenderCamera, ACopiedCameraDropsTheOriginalsImageEffects) {
  Engine engine;
  engine.Service<RenderWorld>().SetScreenSize({100, 100});
  GameObject& object = engine.CreateObject("cam");
  auto& original = object.AddComponent<Camera>();
  int calls = 0, added = 0, copyAdded = 0;
  original.SetImageEffect([&calls](CameraImage&) { ++calls; });
  object.AddComponent<EffectAdder>().m_Calls = &added;
  GameObject& copyObject = engine.Copy(object);
  Camera* copy = copyObject.GetComponent<Camera>();
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->GetImageEffect());
  EXPECT_EQ(copy->ImageEffects().size(), 1u);  // the copied adder's own
  engine.DestroyNow(&object);                   // the original's adder takes its effect back
  copyObject.GetComponent<EffectAdder>()->m_Calls = &copyAdded;
  copyObject.GetComponent<EffectAdder>()->SetEnabled(false);
  copyObject.GetComponent<EffectAdder>()->SetEnabled(true);
  EXPECT_EQ(copy->ImageEffects().size(), 1u);
  engine.Step(0.016f);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(added, 0);
  EXPECT_EQ(copyAdded, 1);
}
