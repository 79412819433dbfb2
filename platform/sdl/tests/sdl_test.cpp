// The SDL backend offscreen: the draw list lands on the surface the right way up, clipped, with
// text; events map onto input events; the mixer plays on the dummy audio driver; without a sound
// device the engine stays silent with one warning and no noise from the sound library.
#include <gtest/gtest.h>

#include <SDL.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/app/Device.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/input/InputState.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Shader.h"
#include "platform/scene/Engine.h"
#include "platform/sdl/SdlApp.h"
#include "platform/sdl/tests/offscreen_support.h"

using namespace plat;

class PlatSdlRenderers : public ::testing::TestWithParam<SdlApp::Renderer> {};
INSTANTIATE_TEST_SUITE_P(Both, PlatSdlRenderers, ::testing::Values(SdlApp::Renderer::OpenGL, SdlApp::Renderer::Software),
                         [](const auto& info) { return info.param == SdlApp::Renderer::OpenGL ? "OpenGL" : "Software"; });

TEST_P(PlatSdlRenderers, OffscreenFrameIsTheRightWayUpAndClipped) {
  Engine engine;
  SdlApp app;
  ASSERT_TRUE(sdltest::OpenOffscreen(app, engine, 64, 48, GetParam())) << app.Error();
  EXPECT_EQ(app.UsesOpenGL(), GetParam() == SdlApp::Renderer::OpenGL);
  RenderWorld& world = engine.Service<RenderWorld>();
  EXPECT_EQ(world.ScreenSize(), Vec2(64, 48));
  world.AddOverlay(0, [](DrawList& l, const Camera*) {
    l.Clear({0, 0, 64, 48}, {0, 0, 1, 1});
    l.Quad({0, 0, 16, 16}, {1, 0, 0, 1});  // bottom-left corner
    l.PushClip({40, 0, 24, 48});
    l.Quad({32, 32, 32, 16}, {0, 1, 0, 1});  // top right, its left part clipped
    l.PopClip();
    l.Text("Hi", {2, 46}, 12, Color::White());
  });
  engine.Step(1.0f / 60);
  sdltest::Frame f;
  ASSERT_TRUE(f.Read(app));
  auto same = [](sdltest::Rgb c, int r, int g, int b) { return c.r == r && c.g == g && c.b == b; };
  EXPECT_TRUE(same(f.At(4, 4), 255, 0, 0));
  EXPECT_TRUE(same(f.At(4, 20), 0, 0, 255));
  EXPECT_TRUE(same(f.At(50, 40), 0, 255, 0));
  EXPECT_TRUE(same(f.At(36, 40), 0, 0, 255));  // outside the clip
  // The text run drew white pixels near its top-left corner.
  bool white = false;
  for (int x = 2; x < 20; ++x)
    for (int y = 30; y < 47; ++y) white = white || f.At(static_cast<float>(x), static_cast<float>(y)).Near({255, 255, 255}, 60);
  EXPECT_TRUE(white);
  EXPECT_GT(world.Text().MeasureText("", 12, "Hi").x, 0);
  const auto path = std::filesystem::temp_directory_path() / "plat_sdl_test.png";
  ASSERT_TRUE(app.SaveScreenshot(path.string()));
  EXPECT_GT(std::filesystem::file_size(path), 50u);
  std::filesystem::remove(path);
}

TEST_P(PlatSdlRenderers, SeveralImageEffectsGreyTheCamerasPixelsAndABackCameraBlacksTheBars) {
  Engine engine;
  SdlApp app;
  ASSERT_TRUE(sdltest::OpenOffscreen(app, engine, 64, 48, GetParam())) << app.Error();
  // A black camera first (depth minus infinity, drawing nothing), then a letter-boxed camera
  // whose picture is a red clear with a textured green quad, greyed half-way by two effects:
  // 0.5 and then nothing (a material that is no image shader is the plain copy).
  auto& back = engine.CreateObject("back").AddComponent<Camera>();
  back.SetDepth(-std::numeric_limits<float>::infinity());
  back.SetCullingMask(0);
  back.SetBackgroundColor({0, 0, 0, 1});
  auto& cam = engine.CreateObject("cam").AddComponent<Camera>();
  cam.SetBackgroundColor({1, 0, 0, 1});
  cam.SetPixelRect({0, 8, 64, 32});
  auto green = std::make_shared<PixelTexture>("green", 2, 2, Color{0, 1, 0, 1});
  engine.Service<RenderWorld>().AddCameraOverlay(cam, 0, [green](DrawList& l, const Camera*) { l.Quad({0, 8, 16, 16}, Color::White(), green); });
  auto gray = MakeMaterial(engine, "Gray", "Custom/GrayEffect");
  gray->SetFloat("_LuminosityAmount", 0.5f);
  cam.AddImageEffect(GrayImageEffect(gray));
  cam.AddImageEffect([&engine](CameraImage& image) { image.Blit(MakeMaterial(engine, "Copy", "Unlit/Color")); });
  engine.Step(1.0f / 60);
  sdltest::Frame f;
  ASSERT_TRUE(f.Read(app));
  EXPECT_TRUE(f.At(40, 20).Near({166, 38, 38}, 6));  // red half-way to its luminance 76
  EXPECT_TRUE(f.At(4, 12).Near({75, 202, 75}, 6));   // the texture greys too
  EXPECT_TRUE(f.At(40, 2).Near({0, 0, 0}, 3));       // the bars stay black
  EXPECT_TRUE(f.At(40, 45).Near({0, 0, 0}, 3));
}

TEST(PlatSdl, WithoutUsableShadersTheAppSaysWhyAndDrawsInSoftware) {
  const char* was = std::getenv("QEL_SHADER_DIR");
  const std::string saved = was ? was : "";
  setenv("QEL_SHADER_DIR", "/nonexistent/qel-shaders", 1);
  LogCapture log;
  Engine engine;
  SdlApp app;
  ASSERT_TRUE(sdltest::OpenOffscreen(app, engine, 32, 24)) << app.Error();
  EXPECT_FALSE(app.UsesOpenGL());
  EXPECT_EQ(app.RendererName(), "software");
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  ASSERT_FALSE(log.Entries().empty());
  EXPECT_NE(log.Entries().back().m_Text.find("mesh.vert"), std::string::npos) << log.Entries().back().m_Text;
  // Asked for OpenGL outright, the app fails with the reason instead.
  SdlApp strict;
  Engine other;
  EXPECT_FALSE(sdltest::OpenOffscreen(strict, other, 32, 24, SdlApp::Renderer::OpenGL));
  EXPECT_NE(strict.Error().find("OpenGL"), std::string::npos);
  if (was) setenv("QEL_SHADER_DIR", saved.c_str(), 1);
  else unsetenv("QEL_SHADER_DIR");
}

TEST(PlatSdl, EventsBecomeInputEvents) {
  SdlEventMapper mapper;
  InputQueue q;
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.x = 10;
  e.button.y = 30;
  mapper.Translate(e, q, {100, 200});
  e.button.which = SDL_TOUCH_MOUSEID;  // made from a touch: dropped
  mapper.Translate(e, q, {100, 200});
  SDL_Event f{};
  f.type = SDL_FINGERDOWN;
  f.tfinger.fingerId = 987654;
  f.tfinger.x = 0.5f;
  f.tfinger.y = 0.25f;
  mapper.Translate(f, q, {100, 200});
  f.type = SDL_FINGERUP;
  mapper.Translate(f, q, {100, 200});
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.keysym.sym = SDLK_AC_BACK;
  mapper.Translate(k, q, {100, 200});
  q.BeginFrame();
  const auto& ev = q.FrameEvents();
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(ev[0].m_Kind, InputEvent::Kind::MouseDown);
  EXPECT_EQ(ev[0].m_Id, 1);
  EXPECT_EQ(ev[0].m_Position, Vec2(10, 170));
  EXPECT_EQ(ev[1].m_Kind, InputEvent::Kind::TouchDown);
  EXPECT_EQ(ev[1].m_Id, 0);
  EXPECT_EQ(ev[1].m_Position, Vec2(50, 150));
  EXPECT_EQ(ev[2].m_Kind, InputEvent::Kind::TouchUp);
  EXPECT_EQ(ev[3].m_Id, Key::Escape);

  // On a screen of two pixels per window point the mouse lands on the pixel the finger would.
  e.button.which = 0;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 25;
  e.button.y = 50;
  mapper.Translate(e, q, {100, 200}, {2, 2});
  f.type = SDL_FINGERDOWN;
  f.tfinger.x = 0.5f;
  f.tfinger.y = 0.5f;
  mapper.Translate(f, q, {100, 200}, {2, 2});
  q.BeginFrame();
  ASSERT_EQ(q.FrameEvents().size(), 2u);
  EXPECT_EQ(q.FrameEvents()[0].m_Position, Vec2(50, 100));
  EXPECT_EQ(q.FrameEvents()[1].m_Position, Vec2(50, 100));
}

TEST(PlatSdl, MixerPlaysOnTheDummyDriver) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
  {
    Engine engine;
    auto backend = std::make_shared<SdlAudioBackend>();
    ASSERT_TRUE(backend->IsOpen());
    engine.Service<AudioSystem>().SetBackend(backend);
    auto& src = engine.CreateObject("sfx").AddComponent<AudioSource>();
    src.SetClip(GenerateTone("sfx_hit_bolt", ToneKind::Effect));
    src.Play();
    EXPECT_TRUE(src.IsPlaying());
    for (int i = 0; i < 40 && src.IsPlaying(); ++i) engine.Step(1.0f / 60);
    EXPECT_FALSE(src.IsPlaying());
  }
  SDL_Quit();
}

TEST(PlatSdl, DeviceServicesAndQuittingEndTheLoop) {
  Engine engine;
  SdlApp app;
  ASSERT_TRUE(sdltest::OpenOffscreen(app, engine, 32, 32)) << app.Error();
  Device& device = engine.Service<Device>();
  EXPECT_EQ(device.GetDeviceType(), DeviceType::Desktop);
  EXPECT_FALSE(device.DeviceModel().empty());
  device.SetClipboardText("12345");  // no display: kept by the backend
  EXPECT_EQ(device.ClipboardText(), "12345");
  device.SetSleepTimeout(Device::kNeverSleep);
  struct Quitter : Component {
    int m_Frames = 0;
    void Update() override {
      if (++m_Frames == 3) GetEngine().Service<Device>().Quit();
    }
  };
  auto& q = engine.CreateObject("quitter").AddComponent<Quitter>();
  std::vector<Device::AppEvent> heard;
  device.AddAppListener([&heard](Device::AppEvent e) { heard.push_back(e); });
  // Focus lost and minimised: one trip to the background; restored and focused: one return.
  for (const Uint8 w : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_MOVED,
                        SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED}) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = w;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  ASSERT_TRUE(app.PumpEvents());
  EXPECT_FALSE(device.InBackground());
  app.Run(100);
  EXPECT_EQ(q.m_Frames, 3);
  using A = Device::AppEvent;
  EXPECT_EQ(heard, (std::vector<A>{A::Background, A::Foreground, A::Quit})) << "the loop's end reports quitting";
}

TEST(PlatSdl, NoSoundDeviceMeansSilenceAndOneWarning) {
  // An ALSA configuration without any device, so the open fails on every machine.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("plat_sdl_nodevice_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "alsa.conf").close();
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("ALSA_CONFIG_PATH", (dir / "alsa.conf").c_str(), 1);
  const std::filesystem::path errFile = dir / "stderr.txt";
  std::fflush(stderr);
  const int savedErr = dup(2);
  std::FILE* sink = std::fopen(errFile.c_str(), "w");
  ASSERT_NE(sink, nullptr);
  dup2(fileno(sink), 2);
  {
    LogCapture log;
    Log::SetEchoToStderr(false);
    Engine engine;
    SdlApp app;
    SdlApp::Options o;
    o.m_Offscreen = true;
    o.m_Width = 32;
    o.m_Height = 32;
    const bool opened = app.Open(engine, o);
    std::fflush(stderr);
    dup2(savedErr, 2);
    close(savedErr);
    std::fclose(sink);
    ASSERT_TRUE(opened) << app.Error();
    EXPECT_NE(dynamic_cast<SilentAudioBackend*>(&engine.Service<AudioSystem>().Backend()), nullptr);
    ASSERT_EQ(log.Count(LogLevel::Warning), 1);
    for (const LogEntry& e : log.Entries()) {
      if (e.m_Level == LogLevel::Warning) {
        EXPECT_EQ(e.m_Text.rfind("No sound: ", 0), 0u) << e.m_Text;
      }
    }
  }
  std::ostringstream printed;
  printed << std::ifstream(errFile).rdbuf();
  EXPECT_EQ(printed.str().find("ALSA lib"), std::string::npos) << printed.str();
  std::filesystem::remove_all(dir);
}
