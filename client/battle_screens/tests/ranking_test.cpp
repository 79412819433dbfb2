// The player ranking: the order of its rows, the HP bar red at 30 % or less, the dead look, names
// shown as typed, and the watch switch: nothing in the first 1.5 s, then a click moves the camera
// to that player's board 0.3 s later with the own bench there, and back.
#include <gtest/gtest.h>

#include "client/battle_screens/BattleTransLoading.h"
#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewPlayerRank.h"
#include "client/battle_screens/BattleViewRecord.h"
#include "client/battle_screens/ChessBoardHomeDisplayer.h"
#include "client/battle_screens/tests/battle_support.h"
#include "client/effects/QelCamera.h"
#include "client/effects/QelCameraMgr.h"
#include "client/session/BattleGround.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/widgets/FloatingView.h"
#include "platform/render/Camera.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/tests/text_fit_check.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelBrainData_Player.h"

namespace {

using battletest::LoosePlayer;
using Row = BattleViewPlayerSlot;

class QelBattleScreensRanking : public battletest::BattleFixture {
 protected:
  BattleViewPlayerRank& Rank() const { return *View()->PlayerRank; }
  // The ranking has its rows once the preparation was taken in.
  void StartWithRows() {
    StartMatch();
    ASSERT_TRUE(RunUntil([this] { return Rank().PlayerSlots.size() == 4 && Rank().FindPlayerSlot(4); }));
  }
  static bool Shown(const plat::Ref<plat::GameObject>& o) { return o.Get() && o->ActiveSelf(); }
  static bool Same(plat::Color a, plat::Color b) { return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f; }
  QelAILibVornAgent_Player* AgentOf(std::int64_t brainId) const {
    const QelBrainData_Player* p = Player(brainId);
    return p ? dynamic_cast<QelAILibVornAgent_Player*>(QelAILibVornAgent::FromAgentObject(p->m_ConstData->m_AgentObject)) : nullptr;
  }
  // The main camera stands at that player's portrait anchor.
  bool CameraAt(std::int64_t brainId) const {
    const plat::Camera* cam = plat::Camera::Main(const_cast<plat::Engine&>(m_Engine));
    const QelAILibVornAgent_Player* agent = AgentOf(brainId);
    return cam && agent && (cam->GetTransform().Position() - agent->m_CamAnchorPortrait->Position()).Length() < 0.01f;
  }
};

TEST_F(QelBattleScreensRanking, RowsGoByLifeThenFightsPlayedThenTheLowerBrainId) {
  struct Pair {
    float m_LifeA;
    int m_FightsA;
    std::int64_t m_IdA;
    float m_LifeB;
    int m_FightsB;
    std::int64_t m_IdB;
    bool m_AFirst;
  };
  for (const Pair& p : {Pair{120, 0, 5, 119.9f, 9, 1, true}, Pair{100, 3, 5, 100, 4, 1, false}, Pair{100, 4, 5, 100, 4, 2, false},
                        Pair{100, 4, 2, 100, 4, 5, true}, Pair{0, 9, 1, -5, 9, 2, true}}) {
    const auto a = LoosePlayer(p.m_IdA, p.m_LifeA, p.m_FightsA / 2, p.m_FightsA - p.m_FightsA / 2);
    const auto b = LoosePlayer(p.m_IdB, p.m_LifeB, p.m_FightsB, 0);
    EXPECT_EQ(BattleViewPlayerRank::SortPlayers(*a, *b), p.m_AFirst) << p.m_LifeA << "/" << p.m_FightsA << "/" << p.m_IdA;
    EXPECT_EQ(BattleViewPlayerRank::SortPlayers(*b, *a), !p.m_AFirst);
  }
  // In the match the rows follow the brains' lives; ranks and medals follow the rows.
  StartWithRows();
  Player(3)->m_DynamicStruct.m_Life = QelFloat(400.0f);
  Player(2)->m_DynamicStruct.m_Life = QelFloat(400.0f);
  Player(2)->m_DynamicStruct.m_Wins = 1;
  Rank().Refresh(true, true, true, false, false);
  std::vector<std::int64_t> order;
  for (const auto& row : Rank().PlayerSlots) order.push_back(row->curBrainId);
  EXPECT_EQ(order, (std::vector<std::int64_t>{1, 4, 2, 3}));
  for (std::size_t i = 0; i < 4; ++i) {
    const Row& row = *Rank().PlayerSlots[i];
    EXPECT_EQ(row.TextRank->GetText(), std::to_string(i + 1));
    EXPECT_EQ(row.ImgRank->Enabled(), i < 3);
    EXPECT_EQ(row.GetTransform().SiblingIndex(), static_cast<int>(i));
  }
}

TEST_F(QelBattleScreensRanking, TheHpBarTurnsRedAtThirtyPercentTheOwnRowWarnsAndADeadRowKeepsItsLook) {
  StartWithRows();
  Row& own = *Rank().FindPlayerSlot(1);
  Row& other = *Rank().FindPlayerSlot(2);
  // Offline the full life is 450: 30 % is 135.
  struct Case {
    float m_Life;
    bool m_Red;
    const char* m_Percent;
  };
  for (const Case& c : {Case{450, false, "100"}, Case{136, false, "30"}, Case{135, true, "30"}, Case{134, true, "30"}, Case{4, true, "1"}}) {
    SCOPED_TRACE(c.m_Life);
    for (Row* row : {&own, &other}) {
      row->UpdateHp(*LoosePlayer(row->curBrainId, c.m_Life));
      EXPECT_EQ(row->ImgHpBarRed->GetGameObject().ActiveSelf(), c.m_Red);
      EXPECT_EQ(Shown(row->LowHpRemind), c.m_Red && row == &own) << "only the own row warns";
      EXPECT_EQ(row->TextHp->GetText(), c.m_Percent);
      EXPECT_NEAR(row->ImgHpBar->Rect().SizeDelta().x, c.m_Life / 450 * row->HpLength, 0.01f);
    }
  }
  other.UpdateHp(*LoosePlayer(2, 0));
  EXPECT_TRUE(other.isDead);
  EXPECT_EQ(other.TextHp->GetText(), UIUtils::GetText(TextIdx::Battle_FAIL));
  EXPECT_TRUE(Same(other.ImgAvatar->GetColor(), {0.4f, 0.4f, 0.4f, 1}));
  EXPECT_TRUE(Same(other.ImgFrame->GetColor(), {0, 0, 0, 1}));
  // Later updates leave it as it is.
  other.UpdateTeamInfo(1, 2);
  other.UpdateHp(*LoosePlayer(2, 300));
  EXPECT_EQ(other.TextHp->GetText(), UIUtils::GetText(TextIdx::Battle_FAIL));
  EXPECT_TRUE(Same(other.ImgFrame->GetColor(), {0, 0, 0, 1}));
  // Team colours: the own row green, the opponent red with its attack marker, the others black.
  own.UpdateTeamInfo(1, 3);
  Row& opponent = *Rank().FindPlayerSlot(3);
  opponent.UpdateTeamInfo(1, 3);
  Row& third = *Rank().FindPlayerSlot(4);
  third.UpdateTeamInfo(1, 3);
  EXPECT_TRUE(Same(own.ImgFrame->GetColor(), Row::TeamLookOf(0).m_Frame));
  EXPECT_TRUE(Same(opponent.ImgHpBar->GetColor(), {0.75f, 0, 0, 1}));
  EXPECT_TRUE(Shown(opponent.Atking));
  EXPECT_TRUE(Same(third.TextPlayerName->GetColor(), plat::Color::White()));
  EXPECT_EQ(third.teamState, 2);
}

TEST_F(QelBattleScreensRanking, NamesFromTheRoomAreShownAsTyped) {
  RoomnetLogic::LinkorPlayerDetail detail;
  detail.userId = "-3";
  detail.nickName = "<color=#FF0000>Rook</color>";
  detail.avatar = "7";
  detail.strophyNum = "x";
  m_Rpc.m_PlayerDetailList.push_back(detail);
  StartWithRows();
  const plat::Text& name = *Rank().FindPlayerSlot(3)->TextPlayerName;
  EXPECT_EQ(name.GetText(), detail.nickName);
  EXPECT_EQ(name.VisibleText(), detail.nickName) << "markup in a name stays text";
  EXPECT_EQ(Rank().FindPlayerSlot(2)->TextPlayerName->GetText(), "Player2");
  EXPECT_NE(Rank().FindPlayerSlot(3)->ImgAvatar->GetTexture(), nullptr);
}

// A player's name (up to twelve letters or digits) never runs out of its field in the ranking or
// the feed: the widest ones in Latin, CJK and Thai shrink, and are cut with "…" where even the
// smallest size is too wide.
TEST_F(QelBattleScreensRanking, TheWidestNamesFitTheirFieldsInTheRankingAndTheFeed) {
  StartWithRows();
  BattleViewRecord& feed = *View()->RecordView;
  feed.ShowBattleResult(*LoosePlayer(2, 300), true, 0);
  ASSERT_FALSE(feed.RecordSlots.empty());
  const BattleViewRecordSlot& entry = *feed.RecordSlots.back();
  const std::vector<plat::Text*> fields = {Rank().FindPlayerSlot(2)->TextPlayerName.Get(), entry.TextUnitPlayerName.Get(),
                                           entry.TextBattlePlayerName.Get(), entry.TextBattleEnemyName.Get(),
                                           entry.TxtWinStreak.Get()};
  for (const char* name : {"WWWWWWWWWWWW", "MMMMMMMMMMMM", "龍龍龍龍龍龍龍龍龍龍龍龍", "ฒฒฒฒฒฒฒฒฒฒฒฒ", "Wolfgang1234"})
    for (plat::Text* field : fields) {
      ASSERT_NE(field, nullptr);
      field->SetText(name);
      std::vector<plat::UIDrawItem> drawn;
      field->Draw(drawn, 1);
      for (plat::UIDrawItem& d : drawn) d.m_Source = field;
      EXPECT_EQ(plattest::TextFaults(drawn), std::vector<std::string>{}) << name;
      EXPECT_GE(field->FittedText().m_Size, field->m_MinFontSize) << name;
    }
}

TEST_F(QelBattleScreensRanking, TheWatchedPlayerIsKnownAfterOneAndAHalfSecondsAndAClickMovesTheCameraThereAndBack) {
  ASSERT_EQ(m_Error, "");
  // As in the client: the camera manager drives the main camera.
  m_Engine.CreateObject("QelCameraMgr").AddComponent<QelCameraMgr>();
  if (plat::Camera* cam = plat::Camera::Main(m_Engine)) cam->GetGameObject().AddComponent<QelCamera>();
  const float start = m_Engine.Time().Time();
  StartMatch();
  ASSERT_NE(QelCameraMgr::Instance()->ActiveCam().m_cam.Get(), nullptr);
  ASSERT_TRUE(RunUntil([&] { return m_Engine.Time().Time() - start > 1.4f; }, 0.05f));
  EXPECT_EQ(Rank().WatchingPlayerId, 0);
  Rank().ClickPlayer(2);
  EXPECT_EQ(Rank().WatchingPlayerId, 0) << "no switch in the first 1.5 s";
  ASSERT_TRUE(RunUntil([&] { return m_Engine.Time().Time() - start > 1.55f; }, 0.05f));
  EXPECT_EQ(Rank().WatchingPlayerId, 1);
  EXPECT_FALSE(View()->IsWatchingOtherPlayer());
  ASSERT_TRUE(RunUntil([this] { return Rank().FindPlayerSlot(2) != nullptr; }));

  // A row's click: the watched id and the wipe at once, the camera, the ground and the bench
  // 0.3 s later under the wipe.
  ASSERT_NE(View()->TransLoading.Get(), nullptr);
  EXPECT_FALSE(View()->TransLoading->GetGameObject().ActiveSelf());
  Rank().FindPlayerSlot(2)->BtnClick->m_OnClick.Invoke();
  EXPECT_EQ(Rank().WatchingPlayerId, 2);
  EXPECT_TRUE(View()->TransLoading->GetGameObject().ActiveSelf());
  EXPECT_EQ(QelAILibVornAgent_Level::Instance()->CurWatchingPlayerBrainId(), 2);
  EXPECT_TRUE(View()->IsWatchingOtherPlayer());
  Frame(0.25f);
  EXPECT_TRUE(CameraAt(1));
  Frame(0.1f);
  EXPECT_TRUE(CameraAt(2));
  EXPECT_TRUE(View()->TransLoading->GetGameObject().ActiveSelf()) << "the wipe lasts 0.7 s";
  for (std::int64_t id = 1; id <= 4; ++id) EXPECT_EQ(BattleGround::Instance()->Get(*AgentOf(id))->ActiveSelf(), id == 2) << id;
  auto* watchedBench = dynamic_cast<ChessBoardHomeDisplayer*>(AgentOf(2)->m_HomeDisplayer.Get());
  ASSERT_NE(watchedBench, nullptr);
  const auto& own = *Me()->m_DynamicStruct.HomeUnitInfoList();
  for (std::size_t i = 0; i < own.size(); ++i) EXPECT_EQ(watchedBench->Slots()[i].m_CardInfo.m_Id, own[i].m_CardInfo.m_Id) << i;
  EXPECT_TRUE(View()->BtnBackToSelf->GetGameObject().ActiveSelf());
  EXPECT_TRUE(View()->WatchingBg->ActiveSelf());
  EXPECT_TRUE(Shown(Rank().FindPlayerSlot(2)->ObjWatching));
  EXPECT_FALSE(Shown(Rank().FindPlayerSlot(1)->ObjWatching));
  // The same player again does nothing.
  Rank().ClickPlayer(2);
  EXPECT_EQ(Rank().WatchingPlayerId, 2);

  // Back to the own board.
  View()->ClickBackToSelf();
  Frame(0.35f);
  EXPECT_TRUE(CameraAt(1));
  EXPECT_FALSE(View()->IsWatchingOtherPlayer());
  EXPECT_FALSE(View()->BtnBackToSelf->GetGameObject().ActiveSelf());
  EXPECT_FALSE(View()->WatchingBg->ActiveSelf());
  EXPECT_TRUE(BattleGround::Instance()->Get(*AgentOf(1))->ActiveSelf());

  // An eliminated player's board is shown without the head-up widgets.
  Player(4)->m_DynamicStruct.m_Life = QelFloat();
  Rank().ClickPlayer(4);
  EXPECT_FALSE(m_Mgr->GetUIViewInstance<FloatingView>()->GetGameObject().ActiveSelf());
  Frame(0.35f);
  EXPECT_TRUE(CameraAt(4));
  Rank().ClickPlayer(1);
  EXPECT_TRUE(m_Mgr->GetUIViewInstance<FloatingView>()->GetGameObject().ActiveSelf());
}

}  // namespace
