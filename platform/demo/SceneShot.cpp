// scene-shot: builds a small battle-like scene from stand-ins and shows it in a window, or draws
// it offscreen and writes a PNG (with --check it also fails on a blank image).
//   scene-shot [--offscreen] [--out file.png] [--frames N] [--size WxH] [--check]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include <SDL.h>

#include "platform/anim/Animation.h"
#include "platform/assets/Resources.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Shader.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/sdl/SdlApp.h"
#include "platform/standin/StandIns.h"

using namespace plat;

namespace {
constexpr int kColumns = 8, kRows = 6;  // the board: 6 rows of 8 tiles

void BuildBoard(Engine& engine) {
  GameObject& board = engine.CreateObject("Board");
  auto light = MakeMaterial(engine, "TileLight", "Custom/Toon", {0.55f, 0.62f, 0.42f, 1});
  auto dark = MakeMaterial(engine, "TileDark", "Custom/Toon", {0.38f, 0.47f, 0.3f, 1});
  // One quad serves all 48 tiles; 0.94 on a one-unit grid leaves gaps of 0.06 that show the
  // ground.
  auto tile = Primitives::Quad(0.94f, 0.94f);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      GameObject& t = engine.CreateObject("Tile");
      t.GetTransform().SetParent(&board.GetTransform(), false);
      // Centres the grid on the origin: columns run from -3.5 to 3.5 and rows from -2.5 to 2.5.
      t.GetTransform().SetLocalPosition({c - (kColumns - 1) * 0.5f, 0.01f, r - (kRows - 1) * 0.5f});
      t.AddComponent<MeshFilter>(tile);
      t.AddComponent<MeshRenderer>().SetSharedMaterial((r + c) % 2 ? dark : light);
    }
  GameObject& ground = engine.CreateObject("Ground");
  // Half the box's thickness of 0.1, which keeps its top just under the tiles at 0.01.
  ground.GetTransform().SetPosition({0, -0.05f, 0});
  ground.AddComponent<MeshFilter>(Primitives::Box({kColumns + 1.5f, 0.1f, kRows + 1.5f}));
  auto groundMat = MakeMaterial(engine, "Ground", "Custom/Toon", {0.35f, 0.27f, 0.2f, 1});
  groundMat->SetRenderQueue(1900);  // under everything standing on it
  ground.AddComponent<MeshRenderer>().SetSharedMaterial(groundMat);
}

// Uses the same spacing as BuildBoard but at height 0: column 1, row 0 gives (-2.5, 0, -2.5). The
// arguments are not range-checked.
Vec3 TileCenter(int column, int row) { return {column - (kColumns - 1) * 0.5f, 0, row - (kRows - 1) * 0.5f}; }

// Stands a copy of the model on a tile, turned by yaw degrees. Answers null when the template does
// not load; a model without an Animator is still placed, and anim is then ignored.
GameObject* Spawn(Engine& engine, Resources& res, const std::string& model, int column, int row, float yaw, int anim) {
  auto t = res.Load<Template>(StandIns::ModelPath(ModelKind::Unit, model));
  if (!t) return nullptr;
  GameObject& u = Instantiate(engine, *t, TileCenter(column, row), Quat::Euler(0, yaw, 0));
  if (auto* a = u.GetComponentInChildren<Animator>()) {
    // The number is set before the trigger, so whatever Play starts finds the new value.
    a->SetInteger("Anim", anim);
    a->SetTrigger("Play");
  }
  return &u;
}

// Passes a frame with at least 16 colours in which over a fifth of the pixels differ from the
// first one. A flat background fails both tests, and a small object on a flat background fails the
// second. A frame that cannot be read counts as blank.
bool NotBlank(SdlApp& app) {
  std::vector<std::uint8_t> frame;
  int w = 0, h = 0;
  if (!app.ReadFrame(frame, w, h) || w <= 0 || h <= 0) return false;
  std::set<std::uint32_t> colors;
  std::uint32_t first = 0;
  long differ = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto* p = &frame[(static_cast<std::size_t>(y) * w + x) * 4];
      // The fourth byte is left out, so it cannot make two pixels differ.
      const std::uint32_t c = p[0] | (p[1] << 8) | (p[2] << 16);
      if (x == 0 && y == 0) first = c;
      differ += c != first;
      // Collecting stops at 64, well past the 16 needed, which keeps the set small on large
      // frames; hence the plus sign in the printed count.
      if (colors.size() < 64) colors.insert(c);
    }
  const double share = static_cast<double>(differ) / (static_cast<double>(w) * h);
  std::printf("scene-shot: %zu+ colours, %.1f%% of pixels differ from the corner\n", colors.size(), share * 100);
  return colors.size() >= 16 && share > 0.2;
}
}  // namespace

int main(int argc, char** argv) {
  SdlApp::Options options;
  options.m_Title = "scene-shot";
  std::string out;
  int frames = 0;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that needs a value but comes last fails its i + 1 test and ends at the usage
    // message.
    if (a == "--offscreen") options.m_Offscreen = true;
    else if (a == "--check") check = true;
    else if (a == "--out" && i + 1 < argc) out = argv[++i];
    else if (a == "--frames" && i + 1 < argc) frames = std::atoi(argv[++i]);
    else if (a == "--size" && i + 1 < argc) std::sscanf(argv[++i], "%dx%d", &options.m_Width, &options.m_Height);
    else {
      std::fprintf(stderr, "usage: scene-shot [--offscreen] [--out file.png] [--frames N] [--size WxH] [--check]\n");
      return 2;
    }
  }
  if (options.m_Offscreen && out.empty()) out = "scene-shot.png";
  // atoi gives 0 for text that is not a number, so that also becomes 45 here. With a window, the
  // count goes to Run unchanged.
  if (options.m_Offscreen && frames <= 0) frames = 45;

  // Declared before the app, so it is destroyed after the app that was opened on it.
  Engine engine;
  SdlApp app;
  if (!app.Open(engine, options)) {
    std::fprintf(stderr, "scene-shot: %s\n", app.Error().c_str());
    return 1;
  }
  Resources& res = engine.Service<Resources>();
  StandIns standIns(res);
  const char* units[] = {"Card_1001", "Card_1004", "Card_1010", "Card_2003", "Card_2012", "Card_10001"};
  // The suffix cycles through 1, 2, 3, so Card_2003 at i = 3 becomes model_unit_Card_2003_s1. The
  // Spawn calls below must use these exact names.
  for (int i = 0; i < 6; ++i)
    standIns.AddModel(ModelKind::Unit, "model_unit_" + std::string(units[i]) + "_s" + std::to_string(i % 3 + 1),
                      UnitLook{1.6f + 0.15f * i, i % 3, i % 5 + 1, i % 3 + 1});
  standIns.AddFixedNames();

  BuildBoard(engine);
  GameObject& camObj = engine.CreateObject("Main Camera");
  camObj.SetTag("MainCamera");
  auto& cam = camObj.AddComponent<Camera>();
  cam.SetFieldOfView(50);
  cam.SetBackgroundColor({0.12f, 0.16f, 0.24f, 1});
  camObj.GetTransform().SetPosition({0, 12.5f, -13});
  // Follows SetPosition because the direction depends on where the camera stands: 12.5 up and 13.6
  // back from the target, looking down at about 43 degrees.
  camObj.GetTransform().LookAt({0, 0, 0.6f});

  // Units in rows 0 and 1 face +z and those in rows 4 and 5 are turned 180 degrees, so the two
  // sides face each other.
  GameObject* a = Spawn(engine, res, "model_unit_Card_1001_s1", 1, 0, 0, 500);
  Spawn(engine, res, "model_unit_Card_1004_s2", 3, 1, 0, 100);
  Spawn(engine, res, "model_unit_Card_1010_s3", 5, 0, 0, 400);
  GameObject* b = Spawn(engine, res, "model_unit_Card_2003_s1", 2, 4, 180, 200);
  Spawn(engine, res, "model_unit_Card_2012_s2", 4, 5, 180, 800);
  Spawn(engine, res, "model_unit_Card_10001_s3", 6, 4, 180, 600);

  GameObject& line = engine.CreateObject("Line");
  auto& lr = line.AddComponent<LineRenderer>();
  lr.SetWidth(0.12f, 0.04f);
  lr.SetColors({1, 0.9f, 0.3f, 1}, {1, 0.3f, 0.2f, 1});
  // Either unit may be null if its model did not load. The 1.2 lifts both ends off the board.
  if (a && b) lr.SetPositions({a->GetTransform().Position() + Vec3{0, 1.2f, 0}, b->GetTransform().Position() + Vec3{0, 1.2f, 0}});

  // The effects share tiles with units: (3, 1) holds Card_1004 and (6, 4) holds Card_10001.
  if (auto fx = res.Load<Template>("fx_UnitLevelUp_2")) Instantiate(engine, *fx, TileCenter(3, 1), Quat::Identity());
  if (auto fx = res.Load<Template>("fx_ItemOrbAura")) Instantiate(engine, *fx, TileCenter(6, 4) + Vec3{0, 1, 0}, Quat::Identity());

  // The callback captures nothing, so it does not depend on any local of main staying alive.
  engine.Service<RenderWorld>().AddOverlay(0, [](DrawList& list, const Camera*) {
    const Rect s = list.Screen();
    list.Quad({0, s.h - 56, s.w, 56}, {0, 0, 0, 0.55f});
    list.Text("scene-shot: 6 x 8 board, stand-in units", {14, s.h - 14}, 24, {1, 1, 0.85f, 1});
  });

  app.Run(frames);
  if (!out.empty()) {
    if (!app.SaveScreenshot(out)) return 1;
    std::printf("scene-shot: wrote %s\n", out.c_str());
  }
  // Runs after the save, so a rejected image is still on disk to look at when an output path was
  // set.
  if (check && !NotBlank(app)) {
    std::fprintf(stderr, "scene-shot: the image is blank\n");
    return 1;
  }
  return 0;
}
