// Offscreen pictures of the round banners and the end screens, written beside the test: the
// fight-start banner over the own board with the opponent's name and his synergies
// (banner_fight.png), the win-streak banner at the end of a fight (banner_streak.png), the defeat
// splash (defeat.png), the victory splash (victory.png), the final result table
// (result_table.png) and a row's detail with its final board (result_detail.png), the players
// going by the widest names they may choose. Each must show what it is about where it belongs. The same in Japanese, Russian and Thai
// (<language>_<picture>.png).
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "client/battle_screens/BattleEndViews.h"
#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewRecord.h"
#include "client/battle_screens/BattleViewSynergy.h"
#include "client/battle_screens/tests/battle_support.h"
#include "client/services/data/CommonManager.h"
#include "client/session/BattleResultManager.h"
#include "client/session/NetworkRPC.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/screens/StandInPictures.h"
#include "client/ui/widgets/FloatingView.h"
#include "platform/anim/Animation.h"
#include "platform/scene/RectTransform.h"
#include "platform/sdl/SdlApp.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/tests/text_fit_check.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelBrainData_Player.h"

namespace {

constexpr int kW = 540, kH = 960;

struct Rgb {
  int r, g, b;
};

class QelBattleRoundPictures : public battletest::BattleFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_Error, "");
    ASSERT_EQ(battletest::OpenOffscreen(m_App, m_Engine, kW, kH), "");
    RegisterStandInPictures(m_Engine.Service<plat::Resources>());
  }
  void TearDown() override {
    BattleResultManager::Instance().m_BattleType = BattleType::Pvp;
    BattleResultManager::Instance().Reset();
  }
  Rgb PixelAt(plat::Vec2 p) const {
    if (m_FrameW <= 0 || m_FrameH <= 0) return {0, 0, 0};
    const int x = std::clamp(static_cast<int>(p.x), 0, m_FrameW - 1);
    const int y = std::clamp(m_FrameH - 1 - static_cast<int>(p.y), 0, m_FrameH - 1);
    const auto* px = &m_Frame[(static_cast<std::size_t>(y) * m_FrameW + x) * 4];
    return {px[0], px[1], px[2]};
  }
  void EndPictures();
  void Shot(std::string file) {
    if (!m_Tag.empty()) file = m_Tag + "_" + file;
    plattest::ExpectTextsFit(m_Engine.Service<plat::UISystem>().BuildDrawList(), file);
    EXPECT_TRUE(m_App.SaveScreenshot(file));
    EXPECT_TRUE(m_App.ReadFrame(m_Frame, m_FrameW, m_FrameH));
  }
  template <class F>
  int Count(plat::UIRect r, F want) const {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x)
        if (want(PixelAt({static_cast<float>(x), static_cast<float>(y)}))) ++n;
    return n;
  }
  plat::UIRect RectOf(const plat::Component& c) const { return plat::CanvasRectOf(plat::RectTransform::Of(c.GetGameObject())); }
  void Pause(bool paused) {
    if (QelPlatform* mode = QelVornLibInterface::Instance().Platform()) mode->SetPause(paused);
  }
  mutable plat::SdlApp m_App;
  std::vector<std::uint8_t> m_Frame;
  int m_FrameW = 0, m_FrameH = 0;
  std::string m_Tag;  // the language of the pictures in their names; none for English
};

auto Light = [](Rgb c) { return c.r + c.g + c.b > 600; };

const std::pair<const char*, const char*> kWideNames[] = {
    {"-2", "WWWWWWWWWWWW"}, {"-3", "龍龍龍龍龍龍龍龍龍龍龍龍"}, {"-4", "ฒฒฒฒฒฒฒฒฒฒฒฒ"}};

TEST_F(QelBattleRoundPictures, TheBannersTheDefeatSplashAndTheResultTable) { EndPictures(); }

void QelBattleRoundPictures::EndPictures() {
  // The bots go by the widest names of twelve letters a player may choose, in Latin, CJK and
  // Thai: the ranking, the feed and the banner fit them to their fields.
  for (const auto& [uid, nick] : kWideNames) {
    RoomnetLogic::LinkorPlayerDetail detail;
    detail.userId = uid;
    detail.nickName = nick;
    m_Rpc.m_PlayerDetailList.push_back(detail);
  }
  StartMatch();
  BattleView& view = *View();
  m_Mgr->CloseUIViewInstance<FloatingView>();
  // A player round whose opponent has at least two active synergies.
  const QelBrainData_Player* opponent = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    const QelBrainData_Player* me = Me();
    opponent = me ? dynamic_cast<const QelBrainData_Player*>(me->m_DynamicStruct.m_EnemyPlayer.Get(me->Context())) : nullptr;
    return opponent && opponent->GetAllActiveSynergyInfo().size() >= 2 && InShop();
  }, 2.0f, 1000));
  Pause(true);
  const int round = Round();

  // ---- The fight-start banner: round title, the opponent's name, his synergy cells ----
  view.ShowPrepareAnimation(Me(), round, false);
  for (int i = 0; i < 12; ++i) Frame(0.05f);  // past the pop-in
  Shot("banner_fight.png");
  ASSERT_GE(view.m_SynergEmList.size(), 2u);
  const plat::UIRect banner = RectOf(*view.AniBattleReady);
  auto dark = [](Rgb c) { return c.r + c.g + c.b < 150; };
  EXPECT_GT(Count(banner, dark), static_cast<int>(banner.width * banner.height) / 3) << "the banner's dark band";
  EXPECT_GT(Count(RectOf(*view.TextReadyState), Light), 80) << "the opponent's name";
  auto gold = [](Rgb c) { return c.r > 200 && c.g > 170 && c.b < 160; };
  EXPECT_GT(Count(RectOf(*view.TextReadyEnemy), gold), 80) << "the round title";
  for (const auto& cell : view.m_SynergEmList) {
    const plat::UIRect r = RectOf(*cell);
    EXPECT_GT(r.y, banner.y - r.height * 2) << "the cells stand just under the banner";
    EXPECT_GT(Count(r, [](Rgb c) { return std::max({c.r, c.g, c.b}) > 110; }), 200) << "a synergy icon lighter than the dark cell";
  }

  // ---- The fight's end with a streak of five ----
  view.AniBattleReady->GetGameObject().SetActive(false);
  view.SynergEmeyParent->GetGameObject().SetActive(false);
  // The feed beside it tells the other players' fights, under their wide names.
  for (std::int64_t id : {2, 3, 4}) {
    ASSERT_NE(Player(id), nullptr);
    view.RecordView->ShowBattleResult(*Player(id), id != 3, 4);
  }
  view.BattleEnd(5, true, 100);
  for (int i = 0; i < 8; ++i) Frame(0.05f);
  Shot("banner_streak.png");
  EXPECT_GE(view.RecordView->RecordSlots.size(), 3u);
  EXPECT_GT(Count(RectOf(*view.TextWinStreakNum), Light), 150) << "the big 5";
  EXPECT_GT(Count(RectOf(*view.TextWinStreakTitle), Light), 150) << "5 wins in a row!";
  for (int i = 0; i < 40; ++i) Frame(0.05f);

  // ---- The defeat splash ----
  Me()->m_DynamicStruct.m_Life = QelFloat(0);
  view.ShowDefeatView(3);
  for (int i = 0; i < 45; ++i) Frame(0.05f);
  BattleDefeatView* defeat = m_Mgr->GetUIViewInstance<BattleDefeatView>();
  ASSERT_NE(defeat, nullptr);
  Shot("defeat.png");
  auto red = [](Rgb c) { return c.r > 180 && c.g < 140 && c.b < 130; };
  EXPECT_GT(Count(RectOf(*defeat->m_rank), gold), 200) << "3rd";
  EXPECT_GT(Count(RectOf(*defeat->m_close), [](Rgb c) { return c.r > 100 && c.g < 80; }), 2000) << "its button";
  plat::Transform* title = defeat->GetTransform().Find("Panel/Title");
  ASSERT_NE(title, nullptr);
  EXPECT_GT(Count(plat::CanvasRectOf(plat::RectTransform::Of(title->GetGameObject())), red), 500) << "Defeat";

  // ---- The victory splash ----
  m_Mgr->CloseUIViewInstance<BattleDefeatView>();
  view.ShowVictoryView();
  for (int i = 0; i < 45; ++i) Frame(0.05f);
  BattleVictoryView* victory = m_Mgr->GetUIViewInstance<BattleVictoryView>();
  ASSERT_NE(victory, nullptr);
  Shot("victory.png");
  plat::Transform* won = victory->GetTransform().Find("Panel/Title");
  ASSERT_NE(won, nullptr);
  EXPECT_GT(Count(plat::CanvasRectOf(plat::RectTransform::Of(won->GetGameObject())), gold), 500) << "Victory";
  EXPECT_GT(Count(RectOf(*victory->m_close), [](Rgb c) { return c.r + c.g + c.b > 250; }), 2000) << "its button";

  // ---- The result table of an online match ----
  m_Mgr->CloseUIViewInstance<BattleVictoryView>();
  BattleResultManager& results = BattleResultManager::Instance();
  results.m_BattleType = BattleType::Pvp;
  results.Reset();
  const char* names[] = {"MMMMMMMMMMMM", "Cedar", "Me", "龍龍龍龍龍龍龍龍龍龍龍龍", "ฒฒฒฒฒฒฒฒฒฒฒฒ"};
  for (int i = 0; i < 5; ++i) {
    BattlePlayData row;
    row.Uid = i == 2 ? CommonManager::Instance().Uid() : -10 - i;
    row.RankNum = i + 1;
    row.Name = names[i];
    row.Avatar = std::to_string(1 + i);
    row.LeagueScore = 120 + 300 * i;
    row.RoundNum = 18 - i;
    row.winNum = 12 - 2 * i;
    row.LostNum = row.RoundNum - row.winNum;
    row.ScoreReward = 30 - 10 * i;
    row.CamdyReward = 24 - 3 * i;
    row.Exp = 50 - 5 * i;
    row.IsFriend = i == 2 || i == 4;
    for (eUnitSpec s : {eUnitSpec::Ranger, eUnitSpec::Beast, eUnitSpec::Mage, eUnitSpec::Troll, eUnitSpec::Assassin})
      if (row.SynergyData.size() < static_cast<std::size_t>(5 - i)) row.SynergyData.push_back({s, 1 + (i + static_cast<int>(row.SynergyData.size())) % 3});
    for (int c = 0; c < 7 - i; ++c) row.CardData.push_back({1001 + c, 1 + (i + c) % 3});
    results.m_BattlePlayData.emplace(i + 1, row);
  }
  results.ShowBattleResult();
  for (int i = 0; i < 4; ++i) Frame(0.05f);
  BattleResultView* table = m_Mgr->GetUIViewInstance<BattleResultView>();
  ASSERT_NE(table, nullptr);
  Shot("result_table.png");
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const BattleResultItemView& row = *table->ItemViewData[i];
    EXPECT_GT(Count(RectOf(*row.TxtName), Light), 100) << "the name";
    EXPECT_GT(Count(RectOf(*row.TxtRank), gold), 60) << "the rank";
    EXPECT_GT(Count(RectOf(*row.ImgAvatar), [](Rgb c) { return c.r + c.g + c.b > 200; }), 800) << "the avatar";
  }
  // The own row is lit: brighter than the others behind its texts.
  const plat::UIRect own = RectOf(*table->ItemViewData[2]), other = RectOf(*table->ItemViewData[1]);
  const Rgb litBg = PixelAt({own.x + own.width * 0.5f, own.y + 6}), plainBg = PixelAt({other.x + other.width * 0.5f, other.y + 6});
  EXPECT_GT(litBg.r + litBg.g, plainBg.r + plainBg.g + 30);
  EXPECT_FALSE(table->ItemViewData[5]->GetGameObject().ActiveSelf());

  // ---- The winner's detail: name, rank, trophies and the final board's units ----
  table->ItemViewData[0]->OnClickSelf();
  for (int i = 0; i < 4; ++i) Frame(0.05f);
  BattleDetailView* detail = m_Mgr->GetUIViewInstance<BattleDetailView>();
  ASSERT_NE(detail, nullptr);
  Shot("result_detail.png");
  EXPECT_EQ(detail->TxtName->GetText(), "MMMMMMMMMMMM");
  ASSERT_GE(detail->ItemCardData.size(), 7u);
  EXPECT_GT(Count(RectOf(*detail->TxtName), Light), 100) << "the name";
  for (std::size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    plat::Transform* icon = detail->ItemCardData[i]->GetTransform().Find("icon/RawImage");
    ASSERT_NE(icon, nullptr);
    EXPECT_GT(Count(plat::CanvasRectOf(plat::RectTransform::Of(icon->GetGameObject())), [](Rgb c) { return c.r + c.g + c.b > 200; }), 200)
        << "the unit's icon";
  }
}

class QelBattleRoundPicturesIn : public QelBattleRoundPictures,
                                 public ::testing::WithParamInterface<std::pair<TextManager::eLANGUAGE, const char*>> {
 protected:
  void SetUp() override {
    if (plattest::kSanitizerBuild) GTEST_SKIP() << "the release build checks the texts in this language";
    QelBattleRoundPictures::SetUp();
    ASSERT_TRUE(TextManager::Instance().LoadLanguage(GetParam().first));
    m_Tag = GetParam().second;
  }
};

TEST_P(QelBattleRoundPicturesIn, TheBannersTheDefeatSplashAndTheResultTable) { EndPictures(); }

INSTANTIATE_TEST_SUITE_P(Languages, QelBattleRoundPicturesIn,
                         ::testing::Values(std::pair{TextManager::JP, "jp"}, std::pair{TextManager::RU, "ru"},
                                           std::pair{TextManager::THAI, "thai"}),
                         [](const auto& i) { return std::string(i.param.second); });

}  // namespace
