// The bench display in a running offline match, driven by injected touches on its models: the
// drops (on another slot, an empty slot, the own slot, a cell, past the own half, the sell
// overlay), the signed move distance that tells a tap from a drag, the tap's panel after its
// wait and the hold's panel, and the hop of a unit back to its slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/ChessBoardHomeDisplayer.h"
#include "client/battle_screens/ChessInfoView.h"
#include "client/battle_screens/tests/battle_support.h"
#include "client/ui/framework/UIMgr.h"
#include "config/ConfigLibInterface.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelInput.h"

namespace {

using Display = ChessBoardHomeDisplayer;
constexpr float kDt = 1.0f / 30;

class QelBattleScreensBench : public battletest::BattleFixture {
 protected:
  void SetUp() override {
    StartMatch();
    ASSERT_TRUE(RunToShopWith(1));
    QelContext& ctx = *QelVornLibInterface::Instance().ContextObj();
    Send(std::make_shared<QelInput_Cheat>(ctx, 1));
    // Three units of different kinds on bench slots 0, 1 and 2.
    for (int round = 0; round < 20 && Filled() < 3; ++round) {
      const std::vector<CardInfo> dealt = *Me()->m_DynamicStruct.CardDealt();
      for (std::int16_t k = 0; k < 5 && Filled() < 3; ++k) {
        std::set<int> ids;
        for (const auto& slot : Slots())
          if (slot.m_CardInfo.m_Id > 0) ids.insert(slot.m_CardInfo.m_Id);
        if (dealt[k].m_Id > 0 && !ids.count(dealt[k].m_Id)) Send(std::make_shared<QelInput_PickUpCard>(ctx, 1, k));
      }
      if (Filled() < 3) Send(std::make_shared<QelInput_RefreshCards>(ctx, 1));
    }
    ASSERT_EQ(Filled(), 3);
    // The bench display shows them.
    ASSERT_TRUE(RunUntil([this] { return Bench()->GetCardModel(2) && Bench()->Slots()[2].m_CardInfo.m_Id == Slot(2).m_Id; }, kDt, 60));
    m_Gold = Me()->m_DynamicStruct.Gold();
  }
  std::vector<QelDynamicBrainStruct_Player::HomeSlotInfo> Slots() const { return *Me()->m_DynamicStruct.HomeUnitInfoList(); }
  CardInfo Slot(int i) const { return Slots()[static_cast<std::size_t>(i)].m_CardInfo; }
  int Filled() const {
    const auto slots = Slots();
    return static_cast<int>(std::count_if(slots.begin(), slots.end(), [](const auto& s) { return s.m_CardInfo.m_Id > 0; }));
  }
  const QelDynamicBrainStruct_Player::UnitInfo* BoardAt(int x, int z) const {
    for (const auto& u : *Me()->m_DynamicStruct.BoardUnitInfoList())
      if (u.m_GridX == x && u.m_GridZ == z) return &u;
    return nullptr;
  }
  // A finger down at the first point, through the others (one move each, then `hold` frames on
  // the last), up there; then frames enough for an input to be due and reported.
  void Path(std::vector<plat::Vec2> points, int settle = 12) {
    m_Driver.TouchDown(0, points.front());
    Frame(kDt);
    for (std::size_t i = 1; i < points.size(); ++i) {
      m_Driver.TouchMove(0, points[i]);
      Frame(kDt);
    }
    m_Driver.TouchUp(0, points.back());
    Frame(kDt);
    for (int i = 0; i < settle; ++i) Frame(kDt);
  }
  plat::Vec2 OverlayPoint() const { return {kWidth / 2, 120}; }
  int m_Gold = 0;
};

TEST_F(QelBattleScreensBench, DropsSwapWithASlotSellOnTheOverlayAndDeployOnACellOrTheLastOwnCell) {
  const CardInfo a = Slot(0), b = Slot(1), c = Slot(2);
  const plat::Vec2 up{0, 30};

  // Back on its own slot: nothing is sent and the model stands in its place again.
  Path({BenchModelPoint(0), BenchModelPoint(0) + up, BenchModelPoint(0) + up * 2, BenchModelPoint(0)});
  EXPECT_EQ(Slot(0).m_Id, a.m_Id);
  EXPECT_EQ(Bench()->GetCardModel(0)->GetTransform().LocalPosition(), plat::Vec3{});
  EXPECT_FALSE(Bench()->Slots()[0].IsDragging);
  EXPECT_EQ(Bench()->m_iCurDraggingIdx, -1);

  // On another unit's slot: the two swap.
  Path({BenchModelPoint(0), BenchModelPoint(0) + up, BenchModelPoint(1) + up, BenchModelPoint(2)});
  EXPECT_EQ(Slot(0).m_Id, c.m_Id);
  EXPECT_EQ(Slot(2).m_Id, a.m_Id);
  // On an empty slot: the unit moves there.
  Path({BenchModelPoint(1), BenchModelPoint(1) + up, BenchModelPoint(3) + up, BenchModelPoint(5)});
  EXPECT_LE(Slot(1).m_Id, 0);
  EXPECT_EQ(Slot(5).m_Id, b.m_Id);

  // On an own cell: deployed there, the slot emptied.
  Path({BenchModelPoint(0), BenchModelPoint(0) + up, CellPoint(1, 0), CellPoint(2, 1)});
  ASSERT_NE(BoardAt(2, 1), nullptr);
  EXPECT_EQ(BoardAt(2, 1)->m_CardInfo.m_Id, c.m_Id);
  EXPECT_LE(Slot(0).m_Id, 0);

  // Over (3, 2), then straight to the enemy half and released there: deployed on the last own
  // cell it passed.
  Path({BenchModelPoint(2), BenchModelPoint(2) + up, CellPoint(3, 2), CellPoint(3, 6)});
  ASSERT_NE(BoardAt(3, 2), nullptr);
  EXPECT_EQ(BoardAt(3, 2)->m_CardInfo.m_Id, a.m_Id);

  // Over the enemy half only (which brings up the sell overlay), then onto the overlay: sold.
  const TableUnit::TableUnitData* row = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(b.m_Id, b.m_Lv);
  ASSERT_NE(row, nullptr);
  const int gold = Me()->m_DynamicStruct.Gold();
  m_Driver.TouchDown(0, BenchModelPoint(5));
  Frame(kDt);
  m_Driver.TouchMove(0, CellPoint(1, 6));
  Frame(kDt);
  EXPECT_TRUE(View()->ImgSellArea->GetGameObject().ActiveSelf());
  EXPECT_FALSE(View()->CardParent->GetGameObject().ActiveSelf()) << "the shop strip makes way";
  m_Driver.TouchMove(0, OverlayPoint());
  Frame(kDt);
  m_Driver.TouchUp(0, OverlayPoint());
  for (int i = 0; i < 12; ++i) Frame(kDt);
  EXPECT_LE(Slot(5).m_Id, 0);
  EXPECT_EQ(Me()->m_DynamicStruct.Gold(), gold + row->Ref().m_SoldPrice);
  EXPECT_FALSE(View()->ImgSellArea->GetGameObject().ActiveSelf());
  EXPECT_TRUE(View()->CardParent->GetGameObject().ActiveSelf());
  EXPECT_FALSE(Bench()->mGridEffect.Get() && Bench()->mGridEffect->ActiveSelf());
}

TEST_F(QelBattleScreensBench, ASignedMoveBelowTenPixelsIsATapWhoseWaitOpensThePanelUnlessASecondTapComes) {
  // The distance is the larger signed offset, made positive: left and down count as nothing.
  struct Move {
    plat::Vec2 m_By;
    float m_Distance;
  };
  for (const Move& m : {Move{{-40, 0}, 0}, Move{{0, -40}, 0}, Move{{-30, 9}, 9}, Move{{5, -30}, 5}, Move{{10, 3}, 10}, Move{{0, -11}, 0},
                        Move{{-2, -11}, 2}, Move{{11, 0}, 11}})
    EXPECT_FLOAT_EQ(Display::MoveDistance({200, 300}, plat::Vec2{200, 300} + m.m_By), m.m_Distance) << m.m_By.x << "," << m.m_By.y;

  // Released within 0.3 s: below 10 px a pending tap, at 10 px a drop (over its own slot: nothing).
  struct Release {
    plat::Vec2 m_By;
    bool m_Tap;
  };
  for (const Release& r : {Release{{-40, 0}, true}, Release{{0, -40}, true}, Release{{9, 0}, true}, Release{{10, 0}, false}}) {
    SCOPED_TRACE(std::to_string(r.m_By.x) + "," + std::to_string(r.m_By.y));
    const plat::Vec2 at = BenchModelPoint(1);
    m_Driver.TouchDown(0, at);
    Frame(kDt);
    m_Driver.TouchMove(0, at + r.m_By);
    Frame(kDt);
    m_Driver.TouchUp(0, at + r.m_By);
    Frame(kDt);
    EXPECT_EQ(Bench()->mClickTimes, r.m_Tap ? 1 : 0);
    for (int i = 0; i < 10; ++i) Frame(kDt);
    if (ChessInfoView* panel = m_Mgr->GetUIViewInstance<ChessInfoView>(); panel && !r.m_Tap) {
      EXPECT_FALSE(panel->Showing());
    }
    if (r.m_Tap) {
      ChessInfoView* panel = m_Mgr->GetUIViewInstance<ChessInfoView>();
      ASSERT_NE(panel, nullptr);
      EXPECT_TRUE(panel->Showing());
      EXPECT_EQ(panel->FromSource(), 1);
      EXPECT_EQ(panel->UnitCardId(), Slot(1).m_Id);
      panel->Close();
    }
    EXPECT_EQ(Bench()->m_iCurDraggingIdx, -1);
    EXPECT_FALSE(Bench()->Slots()[1].IsDragging);
  }
  EXPECT_EQ(Filled(), 3) << "nothing was sent";

  // The panel waits 0.2 s after the release; a tap on another model within the wait opens none.
  Tap(0, BenchModelPoint(0));
  Frame(0.15f);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<ChessInfoView>(), nullptr);
  Frame(0.1f);
  ASSERT_NE(m_Mgr->GetUIViewInstance<ChessInfoView>(), nullptr);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<ChessInfoView>()->FromSource(), 0);
  m_Mgr->GetUIViewInstance<ChessInfoView>()->Close();
  Frame(kDt);
  Tap(0, BenchModelPoint(0));
  Tap(0, BenchModelPoint(2));
  for (int i = 0; i < 12; ++i) Frame(kDt);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<ChessInfoView>(), nullptr);
  EXPECT_FALSE(Bench()->Slots()[0].IsDragging) << "the first slot is put back";
  EXPECT_FALSE(Bench()->Slots()[2].IsDragging);

  // Held still past 0.3 s: the panel opens while the finger is down; the release sends nothing.
  m_Driver.TouchDown(0, BenchModelPoint(2));
  for (int i = 0; i < 12; ++i) Frame(kDt);
  ASSERT_NE(m_Mgr->GetUIViewInstance<ChessInfoView>(), nullptr);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<ChessInfoView>()->FromSource(), 2);
  m_Driver.TouchUp(0, BenchModelPoint(2));
  for (int i = 0; i < 12; ++i) Frame(kDt);
  EXPECT_EQ(Filled(), 3);
  EXPECT_EQ(Bench()->GetCardModel(2)->GetTransform().LocalPosition(), plat::Vec3{});
}

TEST_F(QelBattleScreensBench, AUnitComingBackHopsToItsSlotInAParabolaOfHeightOne) {
  Display& bench = *Bench();
  const plat::Vec3 target = bench.GetPos(1);
  const plat::Vec3 from{2, 0, 3};
  const plat::Vec3 start = from + bench.getOffset();
  bench.JumpToBench(1, from);
  float t = 0;
  while (t < Display::kJumpTime / 2 - 0.001f) {
    Frame(0.01f);
    t += 0.01f;
  }
  // Frame steps of 0.01 s: the last placement was at the timer before this frame's step.
  const float placed = t - 0.01f;
  const float k = (Display::kJumpTime / 2 - placed) / (Display::kJumpTime / 2);
  const plat::Vec3 expect = plat::Vec3::Lerp(start, target, placed / Display::kJumpTime) + plat::Vec3{0, 1 - k * k, 0};
  const plat::Vec3 at = bench.GetCardModel(1)->GetTransform().Position();
  EXPECT_NEAR(at.x, expect.x, 0.02f);
  EXPECT_NEAR(at.y, expect.y, 0.02f);
  EXPECT_NEAR(at.z, expect.z, 0.02f);
  for (int i = 0; i < 30; ++i) Frame(0.01f);
  EXPECT_TRUE(bench.m_JumpInfoList.empty());
  EXPECT_EQ(bench.GetCardModel(1)->GetTransform().Position(), target);
}

TEST_F(QelBattleScreensBench, AStarUpShowsItsEffectOverTheSlotMadeOncePerLevelAndHiddenAfterIt) {
  Display& bench = *Bench();
  // A player whose bench slot 1 holds the unit at the star level of a case.
  auto starred = [this](int level) {
    auto player = battletest::LoosePlayer(1, 100);
    player->m_DynamicStruct.m_HomeSlots = Slots();
    (*player->m_DynamicStruct.m_HomeSlots)[1].m_CardInfo.m_Lv = static_cast<std::int16_t>(level);
    return player;
  };
  bench.PlayerCombineEffect(starred(1).get(), 1);
  EXPECT_EQ(bench.mCombineEffect.Get(), nullptr) << "one star is no star-up";
  bench.PlayerCombineEffect(starred(2).get(), 1);
  plat::GameObject* made = bench.mCombineEffect.Get();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->ActiveSelf());
  EXPECT_EQ(made->GetTransform().Position(), bench.GetPos(1));
  // Gone from the slot once it is through, so nothing of it stands over the bench.
  for (int i = 0; i < 90; ++i) Frame(kDt);
  EXPECT_FALSE(made->ActiveSelf());
  // The same level again: the same effect shown again (its sound went with its making).
  bench.PlayerCombineEffect(starred(2).get(), 1);
  EXPECT_EQ(bench.mCombineEffect.Get(), made);
  EXPECT_TRUE(made->ActiveSelf());
  // Another level makes its own.
  bench.PlayerCombineEffect(starred(3).get(), 1);
  ASSERT_NE(bench.mCombineEffect.Get(), nullptr);
  EXPECT_NE(bench.mCombineEffect.Get(), made);
  EXPECT_EQ(bench.mCombineEffectLv, 3);
}

}  // namespace
