// Frame times of the renderers, offscreen: the battle scene with its 8 boards (one camera pane
// each), 80 stand-in units with their effects and flying projectiles, at 1920 x 1080; and the
// client at 1080 x 1920 on its home screen and while it watches one board of a bot match. Each
// runs on the OpenGL backend (headless EGL; llvmpipe, Mesa's software rasteriser, without a GPU)
// and on the SDL software renderer; frames per second are the items per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "client/app/tests/ClientTestKit.h"
#include "client/home/HomeView.h"
#include "client/services/data/CommonManager.h"
#include "client/ui/screens/LoginNoticeView.h"
#include "client/ui/screens/SigninView.h"
#include "client/ui/screens/SplashView.h"
#include "client/session/BattleFlow.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/RenderWorld.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/sdl/SdlApp.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Widgets.h"
#include "scene/battle/QelBattleScene.h"
#include "scene/battle/QelBattleWatch.h"
#include "tools/qelsim/QelHeadlessMatch.h"

namespace {

using Renderer = plat::SdlApp::Renderer;

bool OpenApp(plat::SdlApp& app, plat::Engine& engine, int w, int h, Renderer renderer) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  plat::SdlApp::Options o;
  o.m_Width = w;
  o.m_Height = h;
  o.m_Offscreen = true;
  o.m_Audio = false;
  o.m_Renderer = renderer;
  return app.Open(engine, o);
}

// Ten units on each of the eight boards, half with a looping effect over them, and one
// projectile with its trail flying across each board.
struct BattleScene {
  plat::Engine m_Engine;
  plat::MemorySettings m_Settings;
  plat::SdlApp m_App;
  std::vector<plat::GameObject*> m_Projectiles;
  std::string m_Error;

  bool Build(Renderer renderer) {
    plat::Log::SetEchoToStderr(false);
    if (!OpenApp(m_App, m_Engine, 1920, 1080, renderer)) {
      m_Error = m_App.Error();
      return false;
    }
    if (!QelBattleWatch::PrepareEngine(m_Engine, qelsim::DefaultDataDir(), m_Settings, m_Error)) return false;
    plat::Resources& resources = m_Engine.Service<plat::Resources>();
    if (plat::GameObject* scene = m_Engine.Find("BattleCamera")) scene->SetActive(false);
    for (int seat = 1; seat <= 8; ++seat) {
      plat::GameObject* ground = QelBattleGround(m_Engine, seat);
      if (!ground) {
        m_Error = "no ground for seat " + std::to_string(seat);
        return false;
      }
      const plat::Vec3 origin = ground->GetTransform().Position();
      for (int i = 0; i < 10; ++i) {
        const int card = 1001 + (seat * 10 + i) % 37;
        const std::string name = "Models/Unit/model_unit_Card_" + std::to_string(card) + "_s" + std::to_string(1 + i % 3);
        auto model = resources.Load<plat::Template>(name);
        if (!model) {
          m_Error = "no stand-in " + name;
          return false;
        }
        plat::GameObject& unit = plat::Instantiate(m_Engine, *model);
        unit.GetTransform().SetPosition(origin + plat::Vec3{0.5f + static_cast<float>(i % 6), 0, 0.5f + static_cast<float>(i / 6) * 5});
        unit.GetTransform().SetEulerAngles({0, i / 6 == 0 ? 0.0f : 180.0f, 0});
        if (i % 2 == 0) {
          auto fx = resources.Load<plat::Template>(i % 4 == 0 ? "fx_Stunned" : "fx_EternalShield");
          if (fx) plat::Instantiate(m_Engine, *fx, &unit.GetTransform());
        }
      }
      if (auto ammo = resources.Load<plat::Template>("Models/Ammo/model_ammo_arrow")) {
        plat::GameObject& a = plat::Instantiate(m_Engine, *ammo);
        a.GetTransform().SetPosition(origin + plat::Vec3{3, 1, 1});
        m_Projectiles.push_back(&a);
      }
      // One pane per board, four across and two down.
      plat::GameObject& camObj = m_Engine.CreateObject("Pane" + std::to_string(seat));
      plat::Camera& cam = camObj.AddComponent<plat::Camera>();
      cam.SetFieldOfView(45);
      cam.SetBackgroundColor({0.1f, 0.12f, 0.17f, 1});
      cam.SetViewportRect({static_cast<float>((seat - 1) % 4) * 0.25f, (seat - 1) / 4 == 0 ? 0.5f : 0.0f, 0.25f, 0.5f});
      camObj.GetTransform().SetPosition(ground->GetTransform().Find("CamAnchorPortrait")->Position());
      camObj.GetTransform().LookAt(ground->GetTransform().Find("CamLookAtPt")->Position());
    }
    for (int i = 0; i < 30; ++i) Frame(i);
    return true;
  }

  void Frame(int i) {
    const float t = static_cast<float>(i) / 60.0f;
    for (std::size_t k = 0; k < m_Projectiles.size(); ++k) {
      plat::Transform& tr = m_Projectiles[k]->GetTransform();
      const plat::Vec3 p = tr.Position();
      tr.SetPosition({std::floor(p.x / 100) * 100 + 3 + 2.5f * std::sin(t * 2), 1, 4 + 3 * std::cos(t * 2)});
    }
    m_Engine.Step(1.0f / 60);
  }
};

void BattleFrames(benchmark::State& state, Renderer renderer) {
  BattleScene scene;
  if (!scene.Build(renderer)) {
    state.SkipWithError(scene.m_Error.c_str());
    return;
  }
  state.SetLabel(scene.m_App.RendererName());
  int i = 0;
  // Each frame is waited for: offscreen, no swap would make OpenGL finish it.
  for (auto _ : state) {
    scene.Frame(i++);
    scene.m_App.FinishFrame();
  }
  state.SetItemsProcessed(state.iterations());
  scene.m_App.SaveScreenshot(std::string("bench_battle_") + (scene.m_App.UsesOpenGL() ? "opengl" : "software") + ".png");
}

// The client on its home screen, or in the offline match at the own board, at 1080 x 1920;
// Headless (no renderer): with drawing off, as `qel --headless` runs between the frames it keeps,
// a frame is the client's own work (logic and the UI's layout) only; with drawing on, the frame's
// draw list is built too (the texts laid out, the cameras' meshes projected) and kept unshown.
enum class Headless { No, DrawingOff, DrawingOn };
void ClientFrames(benchmark::State& state, Renderer renderer, bool watch, Headless headless = Headless::No) {
  plat::Log::SetEchoToStderr(false);
  clienttest::ClientWorld world;
  // The way there runs headless; the renderer comes on for the timed frames.
  world.Frames(3);
  // A first start: past the splash and the notice, the player takes a name.
  if (!world.RunUntil([&] { return world.View<SigninView>() != nullptr && world.View<SplashView>() == nullptr; })) {
    state.SkipWithError("the sign-up view did not open");
    return;
  }
  if (auto* notice = world.View<LoginNoticeView>()) world.Tap(notice->m_btnClose->GetGameObject());
  world.Frames(2);
  SigninView* signin = world.View<SigninView>();
  signin->InputTxt->SetTextWithoutNotify("Bench");
  world.Tap(signin->BtnSignUp->GetGameObject());
  if (!world.RunUntil([&] { return world.View<HomeView>() != nullptr && world.View<HomeView>()->TxtNickName->GetText() == "Bench"; }, 60)) {
    state.SkipWithError("the home screen did not open");
    return;
  }
  world.Frames(5);
  if (watch) {
    // The offline match from the home view's offline start (the how-to-play pages counted as
    // seen), at the own board from round 2 on.
    CommonManager::Instance().m_IsTutorialFinish = true;
    world.Tap(world.View<HomeView>()->BtnOffline->GetGameObject());
    if (!world.RunUntil(
            [] {
              const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj());
              return BattleFlow::Instance() && level && level->m_DynamicStruct.m_Round >= 2;
            },
            120, 0.1f)) {
      state.SkipWithError("the offline match did not reach round 2");
      return;
    }
  }
  if (headless != Headless::No) {
    world.m_Engine.Service<plat::RenderWorld>().SetDrawing(headless == Headless::DrawingOn);
    for (int i = 0; i < 10; ++i) world.m_Driver.Step(1.0f / 60);
    state.SetLabel(headless == Headless::DrawingOn ? "headless, draw list built" : "headless, drawing off");
    for (auto _ : state) world.m_Driver.Step(1.0f / 60);
    state.SetItemsProcessed(state.iterations());
    return;
  }
  plat::SdlApp app;
  if (!OpenApp(app, world.m_Engine, 1080, 1920, renderer)) {
    state.SkipWithError(app.Error().c_str());
    return;
  }
  for (int i = 0; i < 10; ++i) world.m_Driver.Step(1.0f / 60);
  state.SetLabel(app.RendererName());
  for (auto _ : state) {
    world.m_Driver.Step(1.0f / 60);
    app.FinishFrame();
  }
  state.SetItemsProcessed(state.iterations());
  // What was timed, to look at.
  app.SaveScreenshot(std::string("bench_") + (watch ? "watch_" : "home_") + (app.UsesOpenGL() ? "opengl" : "software") + ".png");
}

}  // namespace

BENCHMARK_CAPTURE(BattleFrames, opengl, Renderer::OpenGL)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK_CAPTURE(BattleFrames, software, Renderer::Software)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();
BENCHMARK_CAPTURE(ClientFrames, home_opengl, Renderer::OpenGL, false)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK_CAPTURE(ClientFrames, home_software, Renderer::Software, false)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK_CAPTURE(ClientFrames, home_headless, Renderer::Auto, false, Headless::DrawingOff)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK_CAPTURE(ClientFrames, home_headless_drawlist, Renderer::Auto, false, Headless::DrawingOn)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK_CAPTURE(ClientFrames, watch_opengl, Renderer::OpenGL, true)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK_CAPTURE(ClientFrames, watch_software, Renderer::Software, true)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

BENCHMARK_MAIN();
