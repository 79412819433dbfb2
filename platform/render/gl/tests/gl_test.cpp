// The OpenGL backend on a headless EGL context (Mesa's software rasteriser where there is no
// GPU), read back pixel by pixel: the depth buffer, the toon outline, the planar shadow, a
// renderer's own tint, the grey fade and the depth texture of image passes, trails, cameras'
// rectangles and culling masks, and shader compile errors named by file and line.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Shader.h"
#include "platform/render/gl/EglContext.h"
#include "platform/render/gl/GlRenderBackend.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/sdl/SdlApp.h"

#include <unistd.h>

using namespace plat;

namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
};
std::ostream& operator<<(std::ostream& o, Rgb c) { return o << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }
bool Near(Rgb a, Rgb b, int tolerance = 24) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
Rgb ToRgb(Color c) {
  return {static_cast<int>(std::lround(Clamp01(c.r) * 255)), static_cast<int>(std::lround(Clamp01(c.g) * 255)),
          static_cast<int>(std::lround(Clamp01(c.b) * 255))};
}
int Brightness(Rgb c) { return c.r + c.g + c.b; }

class PlatGl : public ::testing::Test {
 protected:
  static constexpr int kW = 160, kH = 120;
  void SetUp() override {
    std::string error;
    m_Context = gl::EglContext::Create(error);
    ASSERT_TRUE(m_Context) << error;
    gl::GlRenderBackend::Options o;
    o.m_ShaderDir = gl::DefaultShaderDir();
    o.m_Lookup = &gl::EglContext::Lookup;
    m_Backend = gl::GlRenderBackend::Create({kW, kH}, o, error);
    ASSERT_TRUE(m_Backend) << error;
    RenderWorld& world = m_Engine.Service<RenderWorld>();
    world.SetScreenSize({kW, kH});
    world.SetBackend(m_Backend);
  }
  void TearDown() override {
    m_Engine.Service<RenderWorld>().SetBackend(nullptr);
    m_Backend.reset();
    m_Context.reset();
  }

  Camera& MakeCamera(Vec3 at, Vec3 lookAt, Color background = {0.1f, 0.1f, 0.15f, 1}) {
    GameObject& o = m_Engine.CreateObject("Camera");
    Camera& cam = o.AddComponent<Camera>();
    cam.SetBackgroundColor(background);
    cam.SetFieldOfView(50);
    o.GetTransform().SetPosition(at);
    o.GetTransform().LookAt(lookAt);
    return cam;
  }
  GameObject& Solid(const char* name, std::shared_ptr<Mesh> mesh, const char* shader, Color color, Vec3 at) {
    GameObject& o = m_Engine.CreateObject(name);
    o.GetTransform().SetPosition(at);
    o.AddComponent<MeshFilter>(std::move(mesh));
    o.AddComponent<MeshRenderer>().SetSharedMaterial(MakeMaterial(m_Engine, name, shader, color));
    return o;
  }
  void Frame() {
    m_Engine.Step(1.0f / 60);
    ASSERT_TRUE(m_Backend->ReadPixels(m_Pixels, m_W, m_H));
  }
  // x from the left, y from the bottom.
  Rgb At(int x, int y) const {
    x = std::clamp(x, 0, m_W - 1);
    y = std::clamp(m_H - 1 - y, 0, m_H - 1);
    const std::uint8_t* p = &m_Pixels[(static_cast<std::size_t>(y) * m_W + x) * 4];
    return {p[0], p[1], p[2]};
  }
  Rgb AtWorld(const Camera& cam, Vec3 p) const {
    const Vec3 s = cam.WorldToScreenPoint(p);
    return At(static_cast<int>(s.x), static_cast<int>(s.y));
  }
  // The pictures are for looking at; a test never depends on them.
  void Save(const std::string& name) const { WritePng(name + ".png", m_W, m_H, m_Pixels.data(), m_W * 4); }

  Engine m_Engine;
  std::unique_ptr<gl::EglContext> m_Context;
  std::shared_ptr<gl::GlRenderBackend> m_Backend;
  std::vector<std::uint8_t> m_Pixels;
  int m_W = 0, m_H = 0;
};

// The shadow projection of the render settings: p goes to p - d (p.y - h) / d.y, the fourth
// row all zero.
Mat4 ShadowMatrix(Vec3 d, float h) {
  Mat4 m;
  m.At(0, 0) = 1, m.At(0, 1) = -d.x / d.y, m.At(0, 2) = 0, m.At(0, 3) = d.x * h / d.y;
  m.At(1, 0) = 0, m.At(1, 1) = 0, m.At(1, 2) = 0, m.At(1, 3) = h;
  m.At(2, 0) = 0, m.At(2, 1) = -d.z / d.y, m.At(2, 2) = 1, m.At(2, 3) = d.z * h / d.y;
  m.At(3, 0) = 0, m.At(3, 1) = 0, m.At(3, 2) = 0, m.At(3, 3) = 0;
  return m;
}

}  // namespace

TEST_F(PlatGl, NearModelHidesFarOneWhereTheyOverlapWhateverTheOrder) {
  Camera& cam = MakeCamera({0, 0, -10}, {0, 0, 0});
  // A long red bar reaching from near the camera far back: its centre lies behind the small blue
  // box, so painter's order would draw the box over it. The depth buffer keeps the bar in front.
  GameObject& bar = Solid("Bar", Primitives::Box({1.2f, 1.2f, 40}), "Unlit/Color", {0.9f, 0.1f, 0.1f, 1}, {0, 0, 14});
  Solid("Box", Primitives::Box({6, 6, 6}), "Unlit/Color", {0.1f, 0.2f, 0.9f, 1}, {0, 0, 2});
  Frame();
  EXPECT_TRUE(Near(AtWorld(cam, {0, 0, -6}), {230, 26, 26})) << AtWorld(cam, {0, 0, -6});
  EXPECT_TRUE(Near(AtWorld(cam, {2.5f, 2.5f, -1}), {26, 51, 230})) << AtWorld(cam, {2.5f, 2.5f, -1});
  EXPECT_TRUE(m_Engine.Service<RenderWorld>().WasDrawn("Bar"));

  // A transparent pane in front blends over both; behind the box it is hidden.
  GameObject& pane = Solid("Pane", Primitives::Box({8, 8, 0.01f}), "Unlit/Transparent", {1, 1, 1, 0.5f}, {0, 0, -7});
  GameObject& hidden = Solid("Hidden", Primitives::Box({8, 8, 0.01f}), "Unlit/Transparent", {0, 1, 0, 1}, {0, 0, 20});
  bar.SetActive(false);
  Frame();
  Save("gl_depth");
  EXPECT_TRUE(Near(AtWorld(cam, {0, 0, 0}), {140, 153, 242})) << AtWorld(cam, {0, 0, 0});
  (void)pane;
  (void)hidden;
}

namespace {
// A mesh renderer that hands its batches a texture.
struct TexturedRenderer : MeshRenderer {
  std::unique_ptr<Component> Clone() const override { return std::make_unique<TexturedRenderer>(*this); }
  std::shared_ptr<Texture> m_Tex;
  void Emit(RenderContext& c) const override {
    const std::size_t first = c.m_Batches.size();
    MeshRenderer::Emit(c);
    for (std::size_t i = first; i < c.m_Batches.size(); ++i) c.m_Batches[i].m_Texture = m_Tex;
  }
};
}  // namespace

TEST_F(PlatGl, CutoutPanesHideWhatIsBehindOnlyWhereSolid) {
  Camera& cam = MakeCamera({0, 0, -10}, {0, 0, 0});
  // A pane, solid on its left half and clear on its right, in front of a green wall that is
  // drawn after it (alpha-tested 2450 comes before 2500): the wall shows only through the hole.
  auto holes = std::make_shared<PixelTexture>("Holes", 2, 1, Color{1, 1, 1, 1});
  holes->SetPixel(1, 0, {1, 1, 1, 0});
  GameObject& pane = m_Engine.CreateObject("Pane");
  pane.GetTransform().SetPosition({0, 0, -2});
  pane.GetTransform().SetEulerAngles({-90, 0, 0});  // the quad faces the camera
  pane.AddComponent<MeshFilter>(Primitives::Quad(6, 6));
  auto& textured = pane.AddComponent<TexturedRenderer>();
  textured.m_Tex = holes;
  textured.SetSharedMaterial(MakeMaterial(m_Engine, "Pane", "Unlit/Cutout", {0.9f, 0.2f, 0.2f, 1}));
  Solid("Wall", Primitives::Box({10, 10, 0.01f}), "Unlit/Color", {0.1f, 0.8f, 0.2f, 1}, {0, 0, 3})
      .GetComponent<MeshRenderer>()
      ->SharedMaterial()
      ->SetRenderQueue(2500);
  Frame();
  Save("gl_cutout");
  const Rgb left = AtWorld(cam, {-1.5f, 0, -2}), right = AtWorld(cam, {1.5f, 0, -2});
  // One half shows the pane, the other the wall through it.
  const bool leftSolid = Near(left, {230, 51, 51});
  EXPECT_TRUE(leftSolid ? Near(right, {26, 204, 51}) : (Near(left, {26, 204, 51}) && Near(right, {230, 51, 51})))
      << left << " " << right;
}

TEST_F(PlatGl, ToonOutlineRingsAUnitAgainstTheGround) {
  Camera& cam = MakeCamera({0, 6, -6}, {0, 0.8f, 0});
  Solid("Ground", Primitives::Quad(20, 20), "Unlit/Color", {0.3f, 0.6f, 0.3f, 1}, {0, 0, 0})
      .GetComponent<MeshRenderer>()
      ->SharedMaterial()
      ->SetRenderQueue(1900);
  GameObject& unit = Solid("Unit", Primitives::Sphere(1, 24), "Custom/Toon", {0.95f, 0.8f, 0.2f, 1}, {0, 1, 0});
  ShaderLibrary& shaders = m_Engine.Service<ShaderLibrary>();
  shaders.SetGlobalFloat("_Outline", 0.03f);
  shaders.SetGlobalColor("_OutlineColor", {0, 0, 0, 1});
  Frame();
  Save("gl_outline");
  // Walk right from the unit's centre: body, then the dark ring, then the ground.
  const Vec3 c = cam.WorldToScreenPoint({0, 1, 0});
  const int y = static_cast<int>(c.y);
  int body = -1, ring = -1, ground = -1;
  for (int x = static_cast<int>(c.x); x < m_W; ++x) {
    const Rgb p = At(x, y);
    if (body < 0 && p.r > 150 && p.b < 100) body = x;
    if (body >= 0 && ring < 0 && Brightness(p) < 60) ring = x;
    if (ring >= 0 && ground < 0 && Near(p, {77, 153, 77}, 30)) ground = x;
  }
  EXPECT_GE(body, 0);
  EXPECT_GT(ring, body);
  EXPECT_GT(ground, ring);
  EXPECT_LE(ground - ring, 6);  // a ring, not a blot

  // Without a width (the material's own 0 and no global) there is no ring.
  shaders.SetGlobalFloat("_Outline", 0);
  unit.GetComponent<MeshRenderer>()->SharedMaterial()->SetFloat("_Outline", 0);
  Frame();
  int dark = 0;
  for (int x = static_cast<int>(c.x); x < m_W; ++x) dark += Brightness(At(x, y)) < 60 ? 1 : 0;
  EXPECT_EQ(dark, 0);
}

TEST_F(PlatGl, PlanarShadowFallsWhereTheLightPutsItAndSinksBelowThePlane) {
  // Looking straight down on a tall post in the middle of a white ground.
  GameObject& camObj = m_Engine.CreateObject("Camera");
  Camera& cam = camObj.AddComponent<Camera>();
  cam.SetOrthographic(true);
  cam.SetOrthographicSize(5);
  camObj.GetTransform().SetPosition({0, 20, 0});
  camObj.GetTransform().SetEulerAngles({90, 0, 0});
  Solid("Ground", Primitives::Quad(20, 20), "Unlit/Color", {0.9f, 0.9f, 0.9f, 1}, {0, 0, 0})
      .GetComponent<MeshRenderer>()
      ->SharedMaterial()
      ->SetRenderQueue(1900);
  GameObject& post = Solid("Post", Primitives::Box({0.6f, 4, 0.6f}), "Custom/Toon", {0.8f, 0.3f, 0.2f, 1}, {0, 2, 0});
  ShaderLibrary& shaders = m_Engine.Service<ShaderLibrary>();
  const Vec3 d{-0.4f, 1, -0.2f};  // the battle's shadow direction, plane at 0.1
  shaders.SetGlobalMatrix("_ShadowProjector", ShadowMatrix(d, 0.1f));
  shaders.SetGlobalFloat("_Shadow_Sink", 1);
  Frame();
  Save("gl_shadow");
  // The post's top (y 4) lands at x + 0.4 x 3.9, z + 0.2 x 3.9; nothing falls on the other side.
  const Rgb ground = AtWorld(cam, {-3, 0, -3});
  const Rgb shadowed = AtWorld(cam, {0.4f * 3.0f, 0, 0.2f * 3.0f});
  const Rgb mirrored = AtWorld(cam, {-0.4f * 3.0f, 0, -0.2f * 3.0f});
  EXPECT_TRUE(Near(ground, {230, 230, 230})) << ground;
  EXPECT_LT(Brightness(shadowed), Brightness(ground) - 120) << shadowed;
  EXPECT_TRUE(Near(mirrored, ground)) << mirrored;

  // A post sunk below the plane casts nothing with the sink on, and does without it.
  post.GetTransform().SetPosition({0, -2.05f, 0});
  GameObject& stub = Solid("Stub", Primitives::Box({0.6f, 0.01f, 0.6f}), "Unlit/Color", {0.9f, 0.9f, 0.9f, 1}, {9, 0, 9});
  (void)stub;
  Frame();
  EXPECT_TRUE(Near(AtWorld(cam, {-0.4f, 0, -0.2f}), ground)) << AtWorld(cam, {-0.4f, 0, -0.2f});
  shaders.SetGlobalFloat("_Shadow_Sink", 0);
  Frame();
  // Below the plane the projection runs the other way, towards -x.
  EXPECT_LT(Brightness(AtWorld(cam, {-0.4f * 2, 0, -0.2f * 2})), Brightness(ground) - 120);

  // A renderer that casts no shadows leaves the ground bare.
  post.GetTransform().SetPosition({0, 2, 0});
  post.GetComponent<MeshRenderer>()->SetShadowCasting(ShadowCastingMode::Off);
  Frame();
  EXPECT_TRUE(Near(AtWorld(cam, {0.4f * 3.0f, 0, 0.2f * 3.0f}), ground));
}

TEST_F(PlatGl, ColorTintOnOneRendererLeavesTheOtherAndIsRestored) {
  Camera& cam = MakeCamera({0, 0, -10}, {0, 0, 0});
  auto shared = MakeMaterial(m_Engine, "Unit", "Unlit/Color", {0.2f, 0.4f, 0.9f, 1});
  auto make = [&](const char* name, float x) -> MeshRenderer& {
    GameObject& o = m_Engine.CreateObject(name);
    o.GetTransform().SetPosition({x, 0, 0});
    o.AddComponent<MeshFilter>(Primitives::Box({2, 2, 2}));
    auto& r = o.AddComponent<MeshRenderer>();
    r.SetSharedMaterial(shared);
    return r;
  };
  MeshRenderer& a = make("A", -2);
  make("B", 2);
  const Rgb blue = ToRgb(shared->MainColor());
  auto material = a.GetMaterial();
  const Color remembered = material->MainColor();
  material->SetMainColor({1, 0.1f, 0.1f, 1});
  Frame();
  EXPECT_TRUE(Near(AtWorld(cam, {-2, 0, -1}), {255, 26, 26})) << AtWorld(cam, {-2, 0, -1});
  EXPECT_TRUE(Near(AtWorld(cam, {2, 0, -1}), blue)) << AtWorld(cam, {2, 0, -1});
  material->SetMainColor(remembered);
  Frame();
  EXPECT_TRUE(Near(AtWorld(cam, {-2, 0, -1}), blue));
  EXPECT_EQ(shared->MainColor(), remembered);
}

TEST_F(PlatGl, ImagePassesGreyThePictureAndReadItsDepth) {
  Camera& cam = MakeCamera({0, 0, -10}, {0, 0, 0}, {0.9f, 0.1f, 0.1f, 1});
  Solid("Box", Primitives::Box({3, 3, 3}), "Unlit/Color", {0.1f, 0.8f, 0.2f, 1}, {0, 0, 0});
  auto gray = MakeMaterial(m_Engine, "Gray", "Custom/GrayEffect");
  gray->SetFloat("_LuminosityAmount", 0.5f);
  cam.SetImageEffect(GrayImageEffect(gray));
  Frame();
  Save("gl_gray");
  // Half way between each colour and its luminance.
  auto half = [](Color c) {
    const float l = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    return ToRgb({(c.r + l) / 2, (c.g + l) / 2, (c.b + l) / 2, 1});
  };
  EXPECT_TRUE(Near(At(3, 3), half({0.9f, 0.1f, 0.1f, 1}), 6)) << At(3, 3);
  EXPECT_TRUE(Near(AtWorld(cam, {0, 0, -1.5f}), half({0.1f, 0.8f, 0.2f, 1}), 6)) << AtWorld(cam, {0, 0, -1.5f});
  // Overlays of other cameras and the screen stay in colour.
  m_Engine.Service<RenderWorld>().AddOverlay(0, [](DrawList& l, const Camera*) { l.Quad({0, 0, 10, 10}, {0, 0, 1, 1}); });
  gray->SetFloat("_LuminosityAmount", 1);
  Frame();
  EXPECT_TRUE(Near(At(3, 3), {0, 0, 255}, 2));
  const Rgb grey = AtWorld(cam, {0, 0, -1.5f});
  EXPECT_TRUE(std::abs(grey.r - grey.g) < 4 && std::abs(grey.g - grey.b) < 4) << grey;

  // The depth texture: the near box darker than the far background.
  auto depth = MakeMaterial(m_Engine, "Depth", "Hidden/DepthView");
  cam.SetImageEffect([depth](CameraImage& image) { image.Blit(depth); });
  Frame();
  EXPECT_LT(Brightness(AtWorld(cam, {0, 0, -1.5f})), Brightness(At(80, 110)));
  EXPECT_TRUE(Near(At(80, 110), {255, 255, 255}, 2));
}

TEST_F(PlatGl, TrailFollowsAMovingObjectAndClears) {
  GameObject& camObj = m_Engine.CreateObject("Camera");
  Camera& cam = camObj.AddComponent<Camera>();
  cam.SetOrthographic(true);
  cam.SetOrthographicSize(5);
  cam.SetBackgroundColor({0, 0, 0, 1});
  camObj.GetTransform().SetPosition({0, 0, -10});
  GameObject& mover = m_Engine.CreateObject("Mover");
  auto& trail = mover.AddComponent<TrailRenderer>();
  trail.SetTime(1);
  trail.SetWidth(0.6f, 0.6f);
  trail.SetColors({1, 0.8f, 0.2f, 1}, {1, 0.8f, 0.2f, 1});
  trail.SetSharedMaterial(MakeMaterial(m_Engine, "Trail", "Unlit/Transparent"));
  for (int i = 0; i <= 20; ++i) {
    mover.GetTransform().SetPosition({-5 + 0.25f * static_cast<float>(i), 0, 0});
    Frame();
  }
  Save("gl_trail");
  // Behind the head (x 0) the trail shows; ahead of it nothing.
  EXPECT_GT(Brightness(AtWorld(cam, {-2, 0, 0})), 300) << AtWorld(cam, {-2, 0, 0});
  EXPECT_LT(Brightness(AtWorld(cam, {2, 0, 0})), 10);
  trail.Clear();
  trail.SetEmitting(false);
  Frame();
  EXPECT_LT(Brightness(AtWorld(cam, {-2, 0, 0})), 10);
}

TEST_F(PlatGl, CamerasKeepToTheirRectanglesLayersAndRenderTextures) {
  const int kOther = 9;
  Camera& left = MakeCamera({0, 0, -10}, {0, 0, 0}, {0.2f, 0.2f, 0.2f, 1});
  left.SetPixelRect({0, 0, kW / 2.0f, kH});
  left.SetCullingMask(1u << 0);
  Camera& right = MakeCamera({0, 0, -10}, {0, 0, 0}, {0.4f, 0.4f, 0.4f, 1});
  right.SetPixelRect({kW / 2.0f, 0, kW / 2.0f, kH});
  right.SetCullingMask(1u << kOther);
  right.SetDepth(1);
  Solid("Red", Primitives::Box({2, 2, 2}), "Unlit/Color", {1, 0, 0, 1}, {0, 0, 0});
  Solid("Blue", Primitives::Box({2, 2, 2}), "Unlit/Color", {0, 0, 1, 1}, {0, 0, 0}).SetLayer(kOther);
  // A third camera fills a render texture that a quad of the screen shows in the corner.
  auto texture = std::make_shared<RenderTexture>("Slot", 32, 32);
  Camera& film = MakeCamera({0, 0, -10}, {0, 0, 0}, {0, 1, 0, 1});
  film.SetTargetTexture(texture);
  film.SetCullingMask(1u << kOther);
  m_Engine.Service<RenderWorld>().AddOverlay(0, [texture](DrawList& l, const Camera*) {
    l.Quad({0, 0, 32, 32}, Color::White(), texture);
  });
  Frame();
  Save("gl_cameras");
  EXPECT_TRUE(Near(At(40, 60), {255, 0, 0}, 2)) << At(40, 60);
  EXPECT_TRUE(Near(At(120, 60), {0, 0, 255}, 2)) << At(120, 60);
  EXPECT_TRUE(Near(At(10, 100), {51, 51, 51}, 2));
  EXPECT_TRUE(Near(At(150, 100), {102, 102, 102}, 2));
  EXPECT_TRUE(Near(At(16, 16), {0, 0, 255}, 8)) << At(16, 16);  // the film's blue box
  EXPECT_TRUE(Near(At(1, 30), {0, 255, 0}, 8)) << At(1, 30);    // its green background
  // A camera whose mask is 0 draws only its clear.
  right.SetCullingMask(0);
  Frame();
  EXPECT_TRUE(Near(At(120, 60), {102, 102, 102}, 2));
}

TEST(PlatGlShaders, CompileErrorsNameTheFileAndLine) {
  std::string error;
  auto context = gl::EglContext::Create(error);
  ASSERT_TRUE(context) << error;
  const auto dir = std::filesystem::temp_directory_path() / ("qel_gl_shaders_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const auto& e : std::filesystem::directory_iterator(gl::DefaultShaderDir()))
    std::filesystem::copy_file(e.path(), dir / e.path().filename(), std::filesystem::copy_options::overwrite_existing);
  {
    std::ifstream in(dir / "ui.frag");
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    const std::size_t at = s.find("  fragColor = c;");
    ASSERT_NE(at, std::string::npos);
    s.replace(at, 16, "  fragColor = undeclared;");
    std::ofstream(dir / "ui.frag") << s;
  }
  int line = 1;
  {
    std::ifstream in(dir / "ui.frag");
    std::string l;
    while (std::getline(in, l) && l.find("undeclared") == std::string::npos) ++line;
  }
  LogCapture log;
  gl::GlRenderBackend::Options o;
  o.m_ShaderDir = dir;
  o.m_Lookup = &gl::EglContext::Lookup;
  EXPECT_FALSE(gl::GlRenderBackend::Create({8, 8}, o, error));
  EXPECT_NE(error.find("ui.frag"), std::string::npos) << error;
  bool named = false;
  for (const LogEntry& e : log.Entries())
    named = named || (e.m_Level == LogLevel::Error && e.m_Text.find("ui.frag:" + std::to_string(line) + ":") != std::string::npos);
  EXPECT_TRUE(named);
  // A missing file is named too.
  o.m_ShaderDir = dir / "none";
  EXPECT_FALSE(gl::GlRenderBackend::Create({8, 8}, o, error));
  EXPECT_NE(error.find("mesh.vert"), std::string::npos) << error;
  std::filesystem::remove_all(dir);
}
