// Offscreen pictures of a first start, one per step the player sees (first_start_<step>.png
// beside the test): the splash, the notice with the user agreement, the sign-up view with the
// proposed name, the home view with the new player's figures, and the loading view of the
// offline match its Practice button starts. Each picture has to show more than a flat colour,
// and each step its own words.
#include <gtest/gtest.h>

#include <set>

#include "client/app/tests/ClientTestKit.h"
#include "client/home/HomeView.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/session/BattleFlow.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/screens/LoginNoticeView.h"
#include "client/ui/screens/SigninView.h"
#include "client/ui/screens/SplashView.h"
#include "client/ui/screens/TutorialView.h"
#include "platform/ui/Raster.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/tests/text_fit_check.h"

using namespace clienttest;

namespace {
// Draws the screen as it is now; answers the texts drawn.
std::string Picture(ClientWorld& world, const std::string& step) {
  constexpr int kWidth = 540, kHeight = 960;
  plat::UISystem& ui = world.m_Engine.Service<plat::UISystem>();
  ui.SetScreenSize({kWidth, kHeight});
  ui.Update();
  const std::vector<plat::UIDrawItem> items = ui.BuildDrawList();
  plattest::ExpectTextsFit(items, step);
  const plat::RgbaImage image = plat::RasterizeUI(items, kWidth, kHeight, {0, 0, 0, 1});
  EXPECT_TRUE(plat::WritePng("first_start_" + step + ".png", image));
  std::set<std::uint32_t> colours;
  for (int y = 0; y < kHeight; y += 4)
    for (int x = 0; x < kWidth; x += 4) {
      const plat::Color c = image.Pixel(x, y);
      colours.insert(static_cast<std::uint32_t>(c.r * 31) | static_cast<std::uint32_t>(c.g * 31) << 5 |
                     static_cast<std::uint32_t>(c.b * 31) << 10);
    }
  EXPECT_GE(colours.size(), 6u) << step;
  std::string texts;
  for (const plat::UIDrawItem& item : items)
    if (item.m_Kind == plat::UIDrawItem::Kind::Text) texts += item.m_Text + "\n";
  ui.SetScreenSize({1080, 1920});
  return texts;
}
}  // namespace

TEST(QelClientPictures, AFirstStartStepByStep) {
  ClientWorld world;
  world.Frames(3);
  EXPECT_NE(Picture(world, "splash").find("V 0.0.17"), std::string::npos);

  ASSERT_TRUE(world.RunUntil([&] { return world.View<SigninView>() != nullptr && world.View<SplashView>() == nullptr; }));
  EXPECT_NE(Picture(world, "notice").find("agreement"), std::string::npos);
  world.Tap(world.View<LoginNoticeView>()->m_btnClose->GetGameObject());
  world.Frames(2);

  SigninView* signin = world.View<SigninView>();
  const std::string proposed = signin->InputTxt->GetText();
  EXPECT_NE(Picture(world, "signup").find(proposed), std::string::npos);
  signin->InputTxt->SetTextWithoutNotify("Ada");
  world.Tap(signin->BtnSignUp->GetGameObject());
  ASSERT_TRUE(world.RunUntil([&] { return world.View<HomeView>()->TxtNickName->GetText() == "Ada"; }));
  world.Frames(5);
  const std::string home = Picture(world, "home");
  for (const char* want : {"Ada", "100", "Play", "Practice"}) EXPECT_NE(home.find(want), std::string::npos) << want;

  // The offline start: the loading view over the match.
  world.Tap(world.View<HomeView>()->BtnOffline->GetGameObject());
  world.Frames(2);
  // A first start shows how to play first; its Play button starts the match.
  ASSERT_NE(world.View<TutorialView>(), nullptr);
  world.View<TutorialView>()->OnPlay();
  world.Frames(2);
  ASSERT_NE(world.View<BattleloadingView>(), nullptr);
  Picture(world, "loading");
  ASSERT_TRUE(world.RunUntil([] { return BattleFlow::Instance() != nullptr; }, 20));
}

// The same first start with Japanese, Russian or Thai stored as the language: each step's
// texts fit their widgets with the glyphs of their fonts (first_start_<language>_<step>.png).
class QelClientPicturesIn : public ::testing::TestWithParam<std::pair<TextManager::eLANGUAGE, const char*>> {};

TEST_P(QelClientPicturesIn, AFirstStartStepByStep) {
  const TextManager::eLANGUAGE language = GetParam().first;
  const char* tag = GetParam().second;
  ClientWorld::Setup setup;
  setup.m_BeforeBoot = [language](plat::Engine&) { PlayerPrefsManager::Instance().SetInt(PlayerPrefsManager::GAME_LANGUAGE, language); };
  ClientWorld world(setup);
  const std::string step = std::string(tag) + "_";
  world.Frames(3);
  Picture(world, step + "splash");
  ASSERT_TRUE(world.RunUntil([&] { return world.View<SigninView>() != nullptr && world.View<SplashView>() == nullptr; }));
  EXPECT_EQ(TextManager::Instance().currentLanguage(), language);
  Picture(world, step + "notice");
  world.Tap(world.View<LoginNoticeView>()->m_btnClose->GetGameObject());
  world.Frames(2);
  SigninView* signin = world.View<SigninView>();
  Picture(world, step + "signup");
  signin->InputTxt->SetTextWithoutNotify("Ada");
  world.Tap(signin->BtnSignUp->GetGameObject());
  ASSERT_TRUE(world.RunUntil([&] { return world.View<HomeView>()->TxtNickName->GetText() == "Ada"; }));
  world.Frames(5);
  Picture(world, step + "home");
  world.Tap(world.View<HomeView>()->BtnOffline->GetGameObject());
  world.Frames(2);
  ASSERT_NE(world.View<TutorialView>(), nullptr);
  Picture(world, step + "tutorial");
  world.View<TutorialView>()->OnPlay();
  world.Frames(2);
  ASSERT_NE(world.View<BattleloadingView>(), nullptr);
  Picture(world, step + "loading");
}

INSTANTIATE_TEST_SUITE_P(Languages, QelClientPicturesIn,
                         ::testing::Values(std::pair{TextManager::JP, "jp"}, std::pair{TextManager::RU, "ru"},
                                           std::pair{TextManager::THAI, "thai"}),
                         [](const auto& i) { return std::string(i.param.second); });
