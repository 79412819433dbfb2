// Offscreen pictures of the offline match through the SDL backend, written beside the test:
// the loading view with a tip, the battle scene at the own board in a 1080 x 2400 window (black
// letter bars above and below the 16:9 picture) and a 1536 x 2048 one (black pillar bars left
// and right), the grey fade half-way, and the battle settings over the board (its shade over the
// shop cards' models too); the tall phone's also in Japanese, Russian and Thai. Each must show
// more than a flat picture, with the bars black and the picture between them not, and its texts
// fitting their widgets.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

#include "client/app/tests/ClientTestKit.h"
#include "client/battle_screens/BattleSettingView.h"
#include "client/battle_screens/BattleTransLoading.h"
#include "client/battle_screens/BattleView.h"
#include "client/effects/QelCamera.h"
#include "client/effects/QelCameraMgr.h"
#include "client/effects/ScreenEffects.h"
#include "client/home/HomeView.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/utils/Utils.h"
#include "client/session/BattleFlow.h"
#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/screens/LoginNoticeView.h"
#include "client/ui/screens/SplashView.h"
#include "gameserver/GameStore.h"
#include "gameserver/SocialStore.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderWorld.h"
#include "platform/sdl/SdlApp.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/assets/QelStage.h"
#include "scene/audio/AudioManager.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "platform/ui/tests/text_fit_check.h"

using namespace clienttest;

namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool Black() const { return r < 4 && g < 4 && b < 4; }
  int Spread() const { return std::max({r, g, b}) - std::min({r, g, b}); }
};

// Keeps the graphics libraries a window loaded in memory after SDL closes them again: the
// driver's allocations that SDL's unloading orphans would otherwise show as leaks under the
// sanitizers, though they belong to the driver, not to us.
void PinGraphicsLibraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        const char* n = info->dlpi_name;
        if (n && *n && (std::strstr(n, "GL") || std::strstr(n, "dri") || std::strstr(n, "glapi") || std::strstr(n, "gbm") || std::strstr(n, "LLVM")))
          dlopen(n, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

// The client logged in on the home view of a window of that size, drawn offscreen.
class PictureWorld {
 public:
  // In the language of the stored setting (English) unless `language` is given; `tag` names the
  // pictures of another language ("battle_<tag>_...").
  PictureWorld(int width, int height, std::optional<TextManager::eLANGUAGE> language = std::nullopt, std::string tag = {})
      : m_W(width), m_H(height), m_Language(language), m_Tag(std::move(tag)), m_World(Setup()) {
    EXPECT_TRUE(m_World.RunUntil([&] {
      return CommonManager::Instance().NickName == "Ready" && CommonManager::Instance().Uid() > 0 && !m_World.View<SplashView>();
    }));
    m_World.Frames(2);
    if (LoginNoticeView* notice = m_World.View<LoginNoticeView>()) m_World.Tap(notice->m_btnClose->GetGameObject());
  }

  // A pixel of the last picture (x from the left, y from the top).
  Rgb At(int x, int yFromTop) const {
    if (m_Pixels.empty()) return {};
    const std::uint8_t* p = &m_Pixels[(static_cast<std::size_t>(std::clamp(yFromTop, 0, m_H - 1)) * m_W + std::clamp(x, 0, m_W - 1)) * 4];
    return {p[0], p[1], p[2]};
  }
  // Draws one frame through the SDL backend and saves it; answers how many coarse colours the
  // picture between the bars has. The backend is open only for the shot (drawing every frame of
  // a 1080 x 2400 window in software would take most of the test's time).
  std::size_t Shot(std::string file) {
    if (!m_Tag.empty()) file.insert(file.find('_') + 1, m_Tag + "_");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    plat::SdlApp::Options o;
    o.m_Width = m_W;
    o.m_Height = m_H;
    o.m_Offscreen = true;
    o.m_Audio = false;
    m_App = std::make_unique<plat::SdlApp>();
    EXPECT_TRUE(m_App->Open(m_World.m_Engine, o)) << m_App->Error();
    m_World.Frames(1, 0.001f);
    EXPECT_TRUE(m_App->SaveScreenshot(file));
    plattest::ExpectTextsFit(m_World.m_Engine.Service<plat::UISystem>().BuildDrawList(), file);
    int w = 0, h = 0;
    EXPECT_TRUE(m_App->ReadFrame(m_Pixels, w, h));
    EXPECT_EQ(w, m_W);
    EXPECT_EQ(h, m_H);
    const QelCameraMgr::RenderRect rr = QelCameraMgr::RenderRectFor(m_W, m_H);
    std::set<int> colours;
    for (int y = static_cast<int>(rr.m_Rect.y); y < static_cast<int>(rr.m_Rect.YMax()); y += 5)
      for (int x = static_cast<int>(rr.m_Rect.x); x < static_cast<int>(rr.m_Rect.XMax()); x += 5) {
        const Rgb c = At(x, y);
        colours.insert((c.r / 16) | (c.g / 16) << 4 | (c.b / 16) << 8);
      }
    return colours.size();
  }
  // Draws one frame in a real SDL window through the renderer and reads it back from the
  // window's own framebuffer. Without a display SDL's offscreen video driver makes the window.
  // False, with the reason, where no window can be made here.
  bool WindowShot(plat::SdlApp::Renderer renderer, std::vector<std::uint8_t>& pixels, std::string& why) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!display) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    plat::SdlApp::Options o;
    o.m_Width = m_W;
    o.m_Height = m_H;
    o.m_Offscreen = false;
    o.m_Audio = false;
    o.m_Renderer = renderer;
    m_App = std::make_unique<plat::SdlApp>();
    bool ok = m_App->Open(m_World.m_Engine, o) && m_App->HasWindow();
    if (!ok) why = "no SDL window can be made here: " + m_App->Error();
    int w = 0, h = 0;
    if (ok) {
      PinGraphicsLibraries();
      m_App->KeepWindowFrames(true);
      m_World.Frames(1, 0.0001f);
      ok = m_App->ReadWindowFrame(pixels, w, h) && w == m_W && h == m_H;
      if (!ok) why = "the window's frame could not be read back (" + std::to_string(w) + " x " + std::to_string(h) + ")";
    }
    m_App.reset();
    if (!display) unsetenv("SDL_VIDEODRIVER");
    return ok;
  }
  // Back to the headless backend; the last picture stays for the checks.
  void Close() { m_App.reset(); }
  // Every sampled pixel outside the render rectangle is black.
  bool BarsBlack() const {
    const QelCameraMgr::RenderRect rr = QelCameraMgr::RenderRectFor(m_W, m_H);
    const plat::Rect r = rr.m_Rect;  // origin bottom-left
    for (int y = 0; y < m_H; y += 7)
      for (int x = 0; x < m_W; x += 7) {
        const float fromBottom = static_cast<float>(m_H - 1 - y);
        const bool inside = x >= r.x && x < r.XMax() && fromBottom >= r.y && fromBottom < r.YMax();
        if (!inside && !At(x, y).Black()) return false;
      }
    return true;
  }
  // The mean colour spread (saturation) of the picture between the bars.
  double Saturation() const {
    const QelCameraMgr::RenderRect rr = QelCameraMgr::RenderRectFor(m_W, m_H);
    double sum = 0;
    int n = 0;
    for (int y = static_cast<int>(m_H - rr.m_Rect.YMax()); y < static_cast<int>(m_H - rr.m_Rect.y); y += 9)
      for (int x = static_cast<int>(rr.m_Rect.x); x < static_cast<int>(rr.m_Rect.XMax()); x += 9, ++n) sum += At(x, y).Spread();
    return n ? sum / n : 0;
  }

  // Play, then the match up to its first fight with units on the board.
  void PlayToTheFirstFight() {
    ASSERT_TRUE(m_World.StartOffline());
    m_World.Frames(2);
    ASSERT_TRUE(m_World.RunUntil([] { return BattleFlow::Instance() && BattleFlow::Instance()->GetFsmState() == eBattleState::BattleReady; },
                                 7, 0.5f));
    WaitForTheFight();
  }
  // Until the first fight has run a moment (the units with their bars).
  void WaitForTheFight() {
    ASSERT_TRUE(m_World.RunUntil(
        [] {
          const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj());
          return level && level->m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Run;
        },
        90, 1.0f));
    m_World.Frames(3, 0.5f);
  }

  // Closed before the world's engine goes, which it hands back its headless backends.
  ~PictureWorld() { m_App.reset(); }

  int m_W, m_H;
  std::optional<TextManager::eLANGUAGE> m_Language;
  std::string m_Tag;
  std::unique_ptr<plat::SdlApp> m_App;
  std::vector<std::uint8_t> m_Pixels;  // the last picture, RGBA rows top-down
  ClientWorld m_World;

 private:
  ClientWorld::Setup Setup() {
    ClientWorld::Setup setup;
    setup.m_Prepare = [this](GameServer& server, const std::filesystem::path&) {
      GameStore& store = server.Store();
      const Account account = store.CreateAccount(Utils::GetUniqueIdentifier(), "", 1);
      store.CreateUser(account.m_Uid, "Ready", 100, 10, 1);
      // The account's language, which the login answer hands the client.
      if (m_Language) SocialStore(store).SetLanguage(account.m_Uid, *m_Language);
    };
    // The window's size before the boot: the camera manager works its rectangle out from it.
    setup.m_BeforeBoot = [this](plat::Engine& engine) {
      if (m_Language) PlayerPrefsManager::Instance().SetInt(PlayerPrefsManager::GAME_LANGUAGE, *m_Language);
      const plat::Vec2 size{static_cast<float>(m_W), static_cast<float>(m_H)};
      engine.Service<plat::RenderWorld>().SetScreenSize(size);
      engine.Service<plat::UISystem>().SetScreenSize(size);
    };
    return setup;
  }
};

void TallPhonePictures(PictureWorld& p) {
  ASSERT_NE(p.m_World.View<HomeView>(), nullptr);
  ASSERT_TRUE(p.m_World.StartOffline());
  p.m_World.Frames(2);
  BattleloadingView* loading = p.m_World.View<BattleloadingView>();
  ASSERT_NE(loading, nullptr);
  EXPECT_GE(p.Shot("battle_loading_1080x2400.png"), 3u);
  p.Close();
  EXPECT_TRUE(p.BarsBlack());
  const Rgb bg = p.At(540, 600);
  EXPECT_NEAR(bg.r, 26, 2);  // the opaque dark grey
  EXPECT_EQ(bg.Spread(), 0);
  const std::string tip = TextManager::Instance().GetText("ToolTips_" + std::to_string(loading->TipNumber()));
  EXPECT_EQ(loading->TxtTips->GetText(), tip);

  // The match, up to its first fight, at the own board.
  ASSERT_TRUE(p.m_World.RunUntil([] { return BattleFlow::Instance() && BattleFlow::Instance()->GetFsmState() == eBattleState::BattleReady; },
                                 7, 0.5f));
  p.WaitForTheFight();
  EXPECT_GE(p.Shot("battle_board_1080x2400.png"), 12u);
  p.Close();
  EXPECT_TRUE(p.BarsBlack());
  EXPECT_FALSE(p.At(540, 241).Black());  // the picture starts right under the bar
  const double colourful = p.Saturation();
  EXPECT_GT(colourful, 20);

  // The grey fade on the battle camera, half-way: the colours lose about half their spread.
  plat::GameObject& cam = QelCamera::Instance()->GetGameObject();
  GrayEffect& gray = cam.AddComponent<GrayEffect>();
  bool faded = false;
  p.m_World.Frames(1, 0.125f);
  gray.ShowGrayScreen(2, [&faded] { faded = true; });
  p.m_World.Frames(8, 0.125f);
  EXPECT_NEAR(gray.grayScaleAmount, 0.5f, 1e-4);
  EXPECT_GE(p.Shot("battle_gray_half_1080x2400.png"), 6u);
  const double half = p.Saturation();
  EXPECT_LT(half, colourful * 0.65);
  EXPECT_GT(half, colourful * 0.3);
  EXPECT_TRUE(p.BarsBlack());
  p.m_World.Frames(10, 0.125f);
  EXPECT_TRUE(faded);
  EXPECT_EQ(cam.GetComponent<GrayEffect>(), nullptr);

  // The battle settings over the board: the stored volumes on the sliders.
  AudioManager::Instance()->SetBgmVolume(0.8f);
  AudioManager::Instance()->SetSfxVolume(0.3f);
  // The battle view's exit button opens them; its watch-switch wipe waits hidden.
  BattleView* battle = BattleView::Instance();
  ASSERT_NE(battle, nullptr);
  ASSERT_TRUE(battle->TransLoading);
  EXPECT_FALSE(battle->TransLoading->GetGameObject().ActiveSelf());
  ASSERT_TRUE(battle->BtnExit);
  p.m_World.Tap(battle->BtnExit->GetGameObject());
  BattleSettingView* settings = p.m_World.View<BattleSettingView>();
  ASSERT_NE(settings, nullptr);
  p.m_World.Frames(3, 0.1f);
  EXPECT_NEAR(settings->m_sldBgm->Value(), 0.8f, 1e-5);
  EXPECT_NEAR(settings->m_sldSfx->Value(), 0.3f, 1e-5);
  EXPECT_GE(p.Shot("battle_settings_1080x2400.png"), 12u);
  p.Close();
  EXPECT_TRUE(p.BarsBlack());
  // The settings' shade lies over the whole battle view, its cards' models too: nothing of the
  // shop strip shows in full light.
  int brightest = 0;
  for (int y = 1840; y < 2160; y += 3)
    for (int x = 0; x < 1080; x += 3) brightest = std::max({brightest, p.At(x, y).r, p.At(x, y).g, p.At(x, y).b});
  EXPECT_LT(brightest, 128);

  // Quit, confirmed: home again, with the notice question (the confirmation's closing leaves it).
  p.m_World.Tap(settings->m_btnQuitGame->GetGameObject());
  EXPECT_EQ(p.m_World.BoxText(), TextManager::Instance().GetText(TextIdx::Battle_Quit_Desc));
  p.m_World.TapBoxYes();
  p.m_World.Frames(2);
  EXPECT_EQ(BattleFlow::Instance(), nullptr);
  EXPECT_NE(p.m_World.View<HomeView>(), nullptr);
  EXPECT_EQ(p.m_World.BoxText(), TextManager::Instance().GetText(TextIdx::Push_details));
  // The home screen after the match, drawn by the scene camera set up for it again.
  p.m_World.TapBoxNo();
  p.m_World.Frames(20);
  EXPECT_EQ(p.m_World.View<HomeView>()->GetCurrentView(), 3);
  EXPECT_GE(p.Shot("home_after_match_1080x2400.png"), 12u);
}

TEST(QelBattlePictures, ATallPhoneIsLetterBoxedFromTheLoadingViewToTheSettings) {
  PictureWorld p(1080, 2400);
  TallPhonePictures(p);
}

// The same in Japanese, Russian and Thai (battle_<language>_..._1080x2400.png). The sanitizer
// build leaves them to the release build, which lays their texts out the same way.
class QelBattlePicturesIn : public ::testing::TestWithParam<std::pair<TextManager::eLANGUAGE, const char*>> {};

TEST_P(QelBattlePicturesIn, ATallPhoneIsLetterBoxedFromTheLoadingViewToTheSettings) {
  if (plattest::kSanitizerBuild) GTEST_SKIP() << "the release build checks the texts in this language";
  PictureWorld p(1080, 2400, GetParam().first, GetParam().second);
  EXPECT_EQ(TextManager::Instance().currentLanguage(), GetParam().first);
  TallPhonePictures(p);
}

INSTANTIATE_TEST_SUITE_P(Languages, QelBattlePicturesIn,
                         ::testing::Values(std::pair{TextManager::JP, "jp"}, std::pair{TextManager::RU, "ru"},
                                           std::pair{TextManager::THAI, "thai"}),
                         [](const auto& i) { return std::string(i.param.second); });

TEST(QelBattlePictures, AWideTabletIsPillarBoxedAtTheOwnBoard) {
  PictureWorld p(1536, 2048);
  ASSERT_NE(p.m_World.View<HomeView>(), nullptr);
  p.PlayToTheFirstFight();
  EXPECT_EQ(QelCamera::Instance()->MatchScaler, 1);
  EXPECT_GE(p.Shot("battle_board_1536x2048.png"), 12u);
  p.Close();
  EXPECT_TRUE(p.BarsBlack());
  EXPECT_FALSE(p.At(192, 1024).Black());  // the picture starts right of the bar
  EXPECT_TRUE(p.At(190, 1024).Black());
}

}  // namespace

// The home screen drawn in a real SDL window, through OpenGL and through SDL's own renderer, and
// read back from the window, is the headless picture of the same frame (up to filtering).
TEST(QelBattlePictures, TheHomeScreenDrawsInAWindowAsItDoesHeadless) {
  PictureWorld p(540, 960);
  ASSERT_NE(p.m_World.View<HomeView>(), nullptr);
  p.m_World.Frames(5);
  for (const auto renderer : {plat::SdlApp::Renderer::OpenGL, plat::SdlApp::Renderer::Software}) {
    const std::string tag = renderer == plat::SdlApp::Renderer::OpenGL ? "opengl" : "software";
    SCOPED_TRACE(tag);
    std::vector<std::uint8_t> window;
    std::string why;
    if (!p.WindowShot(renderer, window, why)) {
      if (renderer == plat::SdlApp::Renderer::OpenGL) GTEST_SKIP() << why;
      ADD_FAILURE() << why;  // a window that opens for OpenGL opens for SDL's renderer too
      continue;
    }
    // The headless picture of the same frame, through the same renderer offscreen.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    plat::SdlApp::Options o;
    o.m_Width = p.m_W;
    o.m_Height = p.m_H;
    o.m_Offscreen = true;
    o.m_Audio = false;
    o.m_Renderer = renderer;
    p.m_App = std::make_unique<plat::SdlApp>();
    ASSERT_TRUE(p.m_App->Open(p.m_World.m_Engine, o)) << p.m_App->Error();
    p.m_World.Frames(1, 0.0001f);
    std::vector<std::uint8_t> headless;
    int w = 0, h = 0;
    ASSERT_TRUE(p.m_App->ReadFrame(headless, w, h));
    p.Close();
    ASSERT_EQ(headless.size(), window.size());
    EXPECT_TRUE(plat::WritePng("home_window_" + tag + ".png", p.m_W, p.m_H, window.data(), p.m_W * 4));
    EXPECT_TRUE(plat::WritePng("home_headless_" + tag + ".png", p.m_W, p.m_H, headless.data(), p.m_W * 4));
    // Alike pixel for pixel but for edges a filter or a glyph's hinting moves: a small mean
    // difference and few pixels far apart. The window shows the whole screen, not a blank.
    double sum = 0;
    long far = 0;
    std::set<int> colours;
    for (std::size_t i = 0; i < window.size(); i += 4) {
      int most = 0;
      for (int k = 0; k < 3; ++k) {
        const int d = std::abs(static_cast<int>(window[i + k]) - static_cast<int>(headless[i + k]));
        sum += d;
        most = std::max(most, d);
      }
      far += most > 64 ? 1 : 0;
      colours.insert((window[i] / 32) | (window[i + 1] / 32) << 3 | (window[i + 2] / 32) << 6);
    }
    const double pixels = static_cast<double>(window.size() / 4);
    EXPECT_LT(sum / (pixels * 3) / 255.0, 0.02);
    EXPECT_LT(static_cast<double>(far) / pixels, 0.03);  // SDL's renderer filters a window's scaled pictures
    EXPECT_GE(colours.size(), 24u);
    std::printf("%s: mean difference %.4f, far apart %.4f\n", tag.c_str(), sum / (pixels * 3) / 255.0, static_cast<double>(far) / pixels);
  }
}
