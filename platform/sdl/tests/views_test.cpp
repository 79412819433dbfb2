// Cameras drawing the UI, offscreen through the SDL backend: a camera-space view with a 3D model
// standing in it, a world-space canvas over a unit, a card slot showing what another camera drew
// into a render texture, and a later camera drawing over the view. Writes views.png.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Shader.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Layers.h"
#include "platform/sdl/SdlApp.h"
#include "platform/sdl/tests/offscreen_support.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

using namespace plat;

namespace {

using sdltest::Rgb;

GameObject& Solid(Engine& e, const char* name, std::shared_ptr<Mesh> mesh, Color color, Vec3 at, int layer = 0) {
  GameObject& o = e.CreateObject(name);
  o.SetLayer(layer);
  o.GetTransform().SetPosition(at);
  o.AddComponent<MeshFilter>(std::move(mesh));
  o.AddComponent<MeshRenderer>().SetSharedMaterial(MakeMaterial(e, name, "Unlit/Color", color));
  return o;
}

// A rect under `parent`, anchored at its bottom-left corner and centred at `center`.
RectTransform& Box(Engine& e, const char* name, Transform& parent, Vec2 center, Vec2 size) {
  GameObject& o = e.CreateObject(name);
  o.GetTransform().SetParent(&parent, false);
  RectTransform& r = RectTransform::Of(o);
  r.SetAnchors({0, 0}, {0, 0});
  r.SetSizeDelta(size);
  r.SetAnchoredPosition(center);
  return r;
}

// The same views on both renderers: OpenGL and the software fallback.
class PlatSdlViews : public ::testing::TestWithParam<SdlApp::Renderer> {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    ASSERT_TRUE(sdltest::OpenOffscreen(m_App, m_Engine, 360, 640, GetParam())) << m_App.Error();
  }
  Engine m_Engine;
  SdlApp m_App;
};
}  // namespace

INSTANTIATE_TEST_SUITE_P(Both, PlatSdlViews, ::testing::Values(SdlApp::Renderer::OpenGL, SdlApp::Renderer::Software),
                         [](const auto& info) { return info.param == SdlApp::Renderer::OpenGL ? "OpenGL" : "Software"; });

TEST_P(PlatSdlViews, CamerasDrawViewsWithModelsWorldCanvasesAndRenderTextures) {
  Engine& e = m_Engine;
  ASSERT_TRUE(Layers::SetLayerName(9, "Champion"));
  const int kCardLayer = Layers::NameToLayer("Card"), kChampionLayer = Layers::NameToLayer("Champion");
  // The game camera films the board; the card and champion layers are left to their cameras.
  GameObject& camObj = e.CreateObject("GameCamera");
  camObj.SetTag("MainCamera");
  Camera& cam = camObj.AddComponent<Camera>();
  cam.SetFieldOfView(45);
  cam.SetBackgroundColor({0.1f, 0.12f, 0.18f, 1});
  cam.SetCullingMask(~((1u << kCardLayer) | (1u << kChampionLayer)));
  camObj.GetTransform().SetPosition({0, 4.5f, -6.5f});
  camObj.GetTransform().LookAt({0, 0, 0.5f});
  GameObject& ground = Solid(e, "Ground", Primitives::Quad(8, 6), {0.3f, 0.45f, 0.25f, 1}, {0, 0, 0});
  ground.GetComponent<MeshRenderer>()->SharedMaterial()->SetRenderQueue(1900);  // under what stands on it
  Solid(e, "Unit", Primitives::Box({0.8f, 1.2f, 0.8f}), {0.85f, 0.2f, 0.2f, 1}, {0.9f, 0.6f, 1.5f});

  // A world-space canvas over the unit: a name and an HP bar at 70 percent, facing the camera.
  GameObject& hud = e.CreateObject("HpBar");
  Canvas& hudCanvas = hud.AddComponent<Canvas>();
  hudCanvas.SetRenderMode(Canvas::RenderMode::WorldSpace);
  RectTransform& hudRect = RectTransform::Of(hud);
  hudRect.SetSizeDelta({120, 50});
  hudRect.SetPosition({0.9f, 1.75f, 1.5f});
  hudRect.SetRotation(Quat::LookRotation(hudRect.Position() - camObj.GetTransform().Position()));
  hudRect.SetLocalScale({0.01f, 0.01f, 0.01f});
  Box(e, "Back", hudRect, {60, 10}, {120, 20}).GetGameObject().AddComponent<Image>().SetColor({0.15f, 0.15f, 0.15f, 1});
  RectTransform& fillRect = Box(e, "Fill", hudRect, {60, 10}, {120, 20});
  Image& fill = fillRect.GetGameObject().AddComponent<Image>();
  fill.SetColor({0.2f, 0.9f, 0.3f, 1});
  fill.m_Type = Image::Type::Filled;
  fill.SetFillAmount(0.7f);
  Text& name = Box(e, "Name", hudRect, {60, 38}, {120, 24}).GetGameObject().AddComponent<Text>();
  name.SetText("Knight");
  name.m_FontSize = 18;
  name.m_Alignment = TextAnchor::MiddleCenter;

  // The card camera fills a render texture with the card layer's model.
  auto slotTexture = std::make_shared<RenderTexture>("CardSlot0", 128, 128);
  GameObject& cardCamObj = e.CreateObject("CardCamera0");
  Camera& cardCam = cardCamObj.AddComponent<Camera>();
  cardCam.SetTargetTexture(slotTexture);
  cardCam.SetCullingMask(1u << kCardLayer);
  cardCam.SetBackgroundColor({0.35f, 0.2f, 0.45f, 1});
  cardCamObj.GetTransform().SetPosition({100, 1, -3});
  cardCamObj.GetTransform().LookAt({100, 0.5f, 0});
  Solid(e, "CardModel", Primitives::Sphere(0.8f, 16), {0.2f, 0.85f, 0.9f, 1}, {100, 0.5f, 0}, kCardLayer);

  // The detail view: a camera-space canvas on the game camera, a model standing in it, the slot.
  GameObject& view = e.CreateObject("DetailView");
  Canvas& viewCanvas = view.AddComponent<Canvas>();
  viewCanvas.SetRenderMode(Canvas::RenderMode::ScreenSpaceCamera);
  viewCanvas.SetWorldCamera(&cam);
  viewCanvas.SetPlaneDistance(2);
  view.AddComponent<CanvasScaler>();  // 1080 x 1920: a third on this screen
  RectTransform& panel = Box(e, "Panel", viewCanvas.Rect(), {540, 420}, {1000, 700});
  panel.GetGameObject().AddComponent<Image>().SetColor({0.92f, 0.9f, 0.84f, 1});
  Text& title = Box(e, "Title", panel, {500, 640}, {900, 80}).GetGameObject().AddComponent<Text>();
  title.SetText("Unit detail");
  title.m_FontSize = 56;
  title.SetColor({0.1f, 0.1f, 0.1f, 1});
  RectTransform& modelRoot = Box(e, "ModelRoot", panel, {240, 300}, {300, 300});
  GameObject& model = Solid(e, "Model", Primitives::Box({1, 1, 1}), {0.95f, 0.8f, 0.1f, 1}, {});
  model.GetTransform().SetParent(&modelRoot, false);
  model.GetTransform().SetLocalPosition({0, 0, -300});  // in front of the canvas plane
  model.GetTransform().SetLocalEulerAngles({20, 30, 0});
  model.GetTransform().SetLocalScale({180, 180, 180});
  RectTransform& slot = Box(e, "CardSlot", panel, {720, 300}, {300, 300});
  RawImage& slotImage = slot.GetGameObject().AddComponent<RawImage>();
  slotImage.SetTexture(slotTexture);

  // The champion camera draws its layer over everything before it, the view included.
  GameObject& champObj = e.CreateObject("ChampionCamera");
  Camera& champ = champObj.AddComponent<Camera>();
  champ.SetDepth(10);
  champ.SetClearFlags(CameraClearFlags::Nothing);
  champ.SetCullingMask(1u << kChampionLayer);
  champObj.GetTransform().SetPosition(camObj.GetTransform().Position());
  champObj.GetTransform().SetRotation(camObj.GetTransform().Rotation());
  const Vec3 champAt = champ.ScreenToWorldPoint({180, 30, 6});
  Solid(e, "Champion", Primitives::Sphere(0.3f, 16), {0.9f, 0.2f, 0.8f, 1}, champAt, kChampionLayer);

  e.Step(1.0f / 60);
  sdltest::Frame s;
  ASSERT_TRUE(s.Read(m_App));
  ASSERT_TRUE(m_App.SaveScreenshot(GetParam() == SdlApp::Renderer::OpenGL ? "views.png" : "views_software.png"));
  auto is = [](Rgb c, Rgb want) {
    return std::abs(c.r - want.r) < 40 && std::abs(c.g - want.g) < 40 && std::abs(c.b - want.b) < 40;
  };
  auto at = [&](Vec3 p) { return s.At({p.x, p.y}); };
  const Rgb panelColour{235, 230, 214}, yellow{242, 204, 26}, cyan{51, 217, 230}, purple{89, 51, 115};
  const Rgb green{51, 230, 77}, dark{38, 38, 38}, magenta{230, 51, 204};

  // The model stands in front of the panel and shows over it; beside it the panel shows.
  const Vec3 modelOnScreen = cam.WorldToScreenPoint(model.GetTransform().Position());
  EXPECT_TRUE(is(at(modelOnScreen), yellow));
  const UIRect panelRect = CanvasRectOf(panel);
  const Vec2 onPanel{panelRect.x + panelRect.width - 10, panelRect.y + panelRect.height - 10};
  EXPECT_TRUE(is(s.At(onPanel), panelColour));
  // The slot shows the card camera's picture: its model in the middle, its background at the edge.
  const UIRect slotRect = CanvasRectOf(slot);
  EXPECT_NEAR(slotRect.width, 100, 0.5f);
  EXPECT_TRUE(is(s.At(slotRect.Center()), cyan));
  EXPECT_TRUE(is(s.At({slotRect.x + 3, slotRect.y + slotRect.height - 3}), purple));
  // The world-space bar: filled part green, the rest the dark back.
  const UIRect bar = CanvasRectOf(fillRect);
  const Vec3 filled = hudCanvas.CanvasToScreen({bar.x + bar.width * 0.35f, bar.Center().y}, cam);
  const Vec3 empty = hudCanvas.CanvasToScreen({bar.x + bar.width * 0.85f, bar.Center().y}, cam);
  EXPECT_TRUE(is(at(filled), green));
  EXPECT_TRUE(is(at(empty), dark));
  EXPECT_GT((filled - empty).Length(), 10);
  // The champion camera came last and drew over the panel.
  EXPECT_TRUE(is(at(champ.WorldToScreenPoint(champAt)), magenta));

  // Hits: through the game camera onto the world-space bar; the view's panel; order in the pass.
  UISystem& ui = e.Service<UISystem>();
  const auto barHits = ui.RaycastAll({filled.x, filled.y});
  ASSERT_FALSE(barHits.empty());
  EXPECT_EQ(barHits.front().m_GameObject->Name(), "Fill");
  EXPECT_EQ(barHits.front().m_EventCamera.Get(), &cam);
  const auto panelHits = ui.RaycastAll(onPanel);
  ASSERT_FALSE(panelHits.empty());
  EXPECT_EQ(panelHits.front().m_GameObject->Name(), "Panel");
  const auto& passes = e.Service<RenderWorld>().Passes();
  ASSERT_EQ(passes.size(), 3u);
  EXPECT_EQ(passes[0].m_Camera.Get(), &cardCam);  // the texture is filled first
  const auto& drawn = passes[1].m_Drawn;
  auto place = [&](const char* n) { return std::find(drawn.begin(), drawn.end(), n) - drawn.begin(); };
  EXPECT_LT(place("Ground"), place("HpBar"));
  EXPECT_LT(place("HpBar"), place("DetailView"));
  EXPECT_LT(place("DetailView"), place("Model"));
  EXPECT_EQ(place("CardModel"), static_cast<std::ptrdiff_t>(drawn.size()));  // culled by this camera
}
