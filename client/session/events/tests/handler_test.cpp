// The simulation-event handler's dispatch and its board, bench and shop rows, in a running
// offline match with the real battle view: the answers, the sell on a unit's release, the bench
// effect of a pick-up, the spawn presentation by kind of unit, the bench displays, the boards'
// grounds, the tile highlight and the lost-room box; and the round rows that reach the HUD, the
// ranking and the feed.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewDetailInfo.h"
#include "client/battle_screens/BattleViewPlayerRank.h"
#include "client/battle_screens/BattleViewRecord.h"
#include "client/battle_screens/CardHandler.h"
#include "client/battle_screens/ChessBoardHomeDisplayer.h"
#include "client/battle_screens/ChessInfoView.h"
#include "client/battle_screens/tests/battle_support.h"
#include "client/session/BattleFlow.h"
#include "client/session/events/QelEditorEventHandler.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/widgets/FloatingView.h"
#include "platform/room/OfflineRoomService.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "scene/agents/AgentEffect.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelExtensions.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace {

using E = QelDelegateCenter::Event;
constexpr std::int64_t kNo = QelEditorEventHandler::kNoAnswer;

// Touch positions travel through the event as scaled fixed-point integers, so the tests convert
// their plain coordinates the same way before sending them.
std::int64_t Raw(float v) { return QelFloat(v).i(); }

// Calls the handler directly with hand-made events on top of a match that is really running, so a
// test can set up state through play and then check one row by itself. The helpers send events,
// place a unit and count effects.
class QelSessionEvents : public battletest::BattleFixture {
 protected:
  // The defaults are empty objects and zeros, so a test names just the arguments its row reads.
  std::int64_t Handle(E ev, std::any obj = {}, std::any obj2 = {}, std::int64_t p1 = 0, std::int64_t p2 = 0, std::int64_t p3 = 0) {
    return QelEditorEventHandler::HandleEvent(ev, std::move(obj), std::move(obj2), p1, p2, p3);
  }
  // std::any matches the exact type, so units, players and levels are all stored as the base
  // pointer. Wrapping a QelBrainData_Unit* directly would give a different type from the one the
  // rows look for.
  static std::any Brain(QelBrainData* b) { return std::any(b); }
  // Buys shop card 0 and places it on cell (x, z); the unit brain once it stands there.
  QelBrainData_Unit* PlaceUnit(int x, int z) {
    // The order is not carried out at once, so the board list is polled until a unit stands on the
    // cell. The result is null if none arrives in time, which is why the callers assert it. The
    // shop must already hold a card.
    BattleFlow::Instance()->DeployUnit(0, x, z, false);
    QelBrainData_Unit* found = nullptr;
    RunUntil([&] {
      for (const auto& u : *Me()->m_DynamicStruct.BoardUnitInfoList())
        if (u.m_GridX == x && u.m_GridZ == z) found = dynamic_cast<QelBrainData_Unit*>(u.m_BrainInfo.Get(QelVornLibInterface::Instance().ContextObj()));
      return found != nullptr;
    }, 0.05f, 60);
    return found;
  }
  // Empty entries in the agent's list are passed over. The count covers whatever the agent has
  // gathered so far, so tests should compare it before and after an event.
  int EffectsNamed(const QelAILibVornAgent& agent, const std::string& name) const {
    int n = 0;
    for (const auto& e : agent.EffectList())
      if (e && e->m_EffectName == name) ++n;
    return n;
  }
};

TEST_F(QelSessionEvents, EventsOutsideTheTableAndTheIgnoredOnesAnswerMinus1000AndTouchNothing) {
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  QelBrainData_Player* me = Me();
  // Copied by value, so the hand can be compared at the end with what it was before the events
  // went through.
  const std::vector<CardInfo> dealt = *me->m_DynamicStruct.CardDealt();
  const int views = m_Mgr->GetUIViewCount();
  const std::size_t roots = m_Engine.Roots().size();
  // The second loop covers the table as 0 to 78, so -1, 79 and 200 lie outside it; the other
  // numbers are inside but have no effect. The cast lets a number without a name reach the
  // handler.
  for (int ev : {-1, 0, 1, 2, 5, 12, 24, 33, 34, 35, 43, 48, 74, 79, 200}) {
    SCOPED_TRACE(ev);
    EXPECT_EQ(Handle(static_cast<E>(ev), Brain(me), Brain(me), 1, 2, 3), kNo);
  }
  // The counts of views and scene roots would give away a row that opened a window or spawned an
  // object.
  EXPECT_EQ(m_Mgr->GetUIViewCount(), views);
  EXPECT_EQ(m_Engine.Roots().size(), roots);
  EXPECT_FALSE(MsgBox::Instance().lastTxt);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Card(i)->GetGameObject().ActiveSelf());
  // Every event of the table answers -1000 too (but the unit's release), even without objects.
  for (int ev = 0; ev <= 78; ++ev) {
    // The unit's release is the exception because its answer means something: 1 for sold, 0 for
    // not sold. It is checked by itself after the loop.
    if (static_cast<E>(ev) == E::UnitTouchEnd) continue;
    SCOPED_TRACE(ev);
    EXPECT_EQ(Handle(static_cast<E>(ev)), kNo);
  }
  EXPECT_EQ(Handle(E::UnitTouchEnd), 0);
  // A frame passes before the hand is compared, so that an order left behind by one of the events
  // gets the chance to show.
  Frame();
  EXPECT_EQ(*Me()->m_DynamicStruct.CardDealt(), dealt);
}

TEST_F(QelSessionEvents, AUnitsReleaseOverTheSellAreaSellsItOnceAndAnswersOneElsewhereNothingAndZero) {
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  QelBrainData_Unit* unit = PlaceUnit(2, 1);
  ASSERT_NE(unit, nullptr);
  // The id is kept rather than relying on the pointer, and each case looks the brain up again from
  // it.
  const std::int64_t unitId = unit->BrainId();
  const int price = unit->TableConfig()->Ref().m_SoldPrice;
  BattleView& view = *View();
  m_Engine.Service<plat::UISystem>().Update();
  struct Case {
    const char* m_Where;
    bool m_Inside;
  };
  // The order matters: the release outside must leave the unit standing, because the second case
  // sells that same unit.
  for (const Case& c : {Case{"above the sell area", false}, Case{"over the sell area", true}}) {
    SCOPED_TRACE(c.m_Where);
    QelBrainData_Unit* now = dynamic_cast<QelBrainData_Unit*>(QelAILibInterface::GetBrainData(*QelVornLibInterface::Instance().ContextObj(), unitId, eQelAIType::Unit));
    ASSERT_NE(now, nullptr);
    Handle(E::ShowUnitInfo, Brain(now));
    ASSERT_TRUE(m_Mgr->GetUIViewInstance<ChessInfoView>() && m_Mgr->GetUIViewInstance<ChessInfoView>()->FromSource() == 10);
    // The press is what brings up the sell area, and its rectangle is read after that. Without it
    // the release would be judged against an area that isn't shown.
    Handle(E::UnitTouchPress, Brain(now), {}, Raw(540), Raw(1200));
    EXPECT_TRUE(view.ImgSellArea->GetGameObject().ActiveSelf());
    const plat::UIRect area = plat::CanvasRectOf(view.ImgSellArea->Rect());
    // The sale is released at the middle of the area, the other case 60 above its top edge. For an
    // area at y 100 with height 200 that gives 200 and 360.
    const float y = c.m_Inside ? area.y + area.height * 0.5f : area.y + area.height + 60;
    // Gold and board size are taken just before the release, so the checks below measure this case
    // alone.
    const int gold = Me()->m_DynamicStruct.Gold();
    const std::size_t board = Me()->m_DynamicStruct.BoardUnitInfoList()->size();
    // The answer comes back at once, ahead of the sale itself; the gold and the board are compared
    // after further frames have run.
    EXPECT_EQ(Handle(E::UnitTouchEnd, Brain(now), {}, Raw(540), Raw(y)), c.m_Inside ? 1 : 0);
    // Both hide the sell area and close the unit panel.
    EXPECT_FALSE(view.ImgSellArea->GetGameObject().ActiveSelf());
    Frame();
    EXPECT_EQ(m_Mgr->GetUIViewInstance<ChessInfoView>(), nullptr);
    for (int i = 0; i < 20; ++i) Frame();
    // Over the area one unit leaves and the gold grows by its sale price; elsewhere both must be
    // unchanged, which also shows that a release sells no more than once.
    EXPECT_EQ(Me()->m_DynamicStruct.BoardUnitInfoList()->size(), board - (c.m_Inside ? 1 : 0));
    EXPECT_EQ(Me()->m_DynamicStruct.Gold(), gold + (c.m_Inside ? price : 0));
  }
}

TEST_F(QelSessionEvents, APickUpThatCompletedACombinationPlaysNoBenchEffect) {
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  QelAILibVornAgent_Player& agent = *QelAILibVornAgent_Player::Me();
  // The bench display must exist first; otherwise a missing effect could come from the missing
  // bench rather than from the rule under test.
  ASSERT_NE(dynamic_cast<ChessBoardHomeDisplayer*>(agent.m_HomeDisplayer.Get()), nullptr);
  struct Case {
    std::int64_t m_Slot, m_Combined;
    int m_Effects;
  };
  // The effect needs both a bench slot and no combination: slot 0 with a combination plays none,
  // slot -1 plays none, and slot 2 without a combination plays one.
  for (const Case& c : {Case{0, 1, 0}, Case{-1, 0, 0}, Case{2, 0, 1}}) {
    SCOPED_TRACE(std::to_string(c.m_Slot) + " " + std::to_string(c.m_Combined));
    // Effects from earlier cases may still be in the agent's list, so the difference is checked
    // and not the total.
    const int before = EffectsNamed(agent, "fx_BornOnBench");
    EXPECT_EQ(Handle(E::PickupCard, Brain(Me()), {}, 0, c.m_Slot, c.m_Combined), kNo);
    EXPECT_EQ(EffectsNamed(agent, "fx_BornOnBench") - before, c.m_Effects);
  }
}

TEST_F(QelSessionEvents, SpawnsShowEachKindOfUnitItsWayOnlySummonedOnesWithoutAWidgetOrAHop) {
  // What a spawn left on its unit's agent, looked at right after the handler's row; every spawn
  // is also told again as if it came from bench slot 2.
  struct Seen {
    bool m_Widget, m_Summoned, m_HopFromSlot;
  };
  enum Kind { kOwn, kNeutral, kSummoned };
  std::map<Kind, std::vector<Seen>> seen;
  StartMatch();
  // The hook stands between the simulation and the handler for the whole match. It passes every
  // event on and returns the real answer, so the match plays as usual while the spawns are looked
  // at.
  QelExtensions::HandleEvent = [&](E ev, std::any o1, std::any o2, std::int64_t p1, std::int64_t p2, std::int64_t p3) {
    const std::int64_t answer = QelEditorEventHandler::HandleEvent(ev, o1, o2, p1, p2, p3);
    if (ev != E::UnitSpawn) return answer;
    const auto* unit = dynamic_cast<QelBrainData_Unit*>(std::any_cast<QelBrainData*>(o1));
    auto* agent = unit ? dynamic_cast<QelAILibVornAgent_Unit*>(QelAILibVornAgent::FromAgentObject(unit->m_ConstData->m_AgentObject)) : nullptr;
    FloatingView* headUp = m_Mgr->GetUIViewInstance<FloatingView>();
    if (!agent || !headUp) return answer;
    const bool player = unit->m_ConstData->m_SpawnStruct.m_Side == eSide::Player;
    // The side is tested first. Among the other units an id above 9999 makes a neutral one and the
    // rest count as summoned: 10001 is neutral, 1001 is summoned.
    const Kind kind = player ? kOwn : (unit->TableConfig()->Ref().m_Id > 9999 ? kNeutral : kSummoned);
    // The widget and the summon state are read before the event is repeated, so they show what the
    // real spawn left behind.
    Seen s{headUp->BoardWidget(unit->BrainId()) != nullptr, agent->summonState == 1, false};
    EXPECT_EQ(agent->m_JumpDuration, 0) << "no spawn of the match comes from a bench slot";
    // Calls the handler and not the hook, so the repeat isn't recorded as another spawn. The 2 in
    // the first number is the bench slot the unit is said to come from.
    QelEditorEventHandler::HandleEvent(ev, o1, o2, 2, p2, 0);
    s.m_HopFromSlot = agent->m_JumpDuration > 0;
    // Put back to 0 so the made-up hop doesn't go on in the running match.
    agent->m_JumpDuration = 0;
    seen[kind].push_back(s);
    return answer;
  };
  ASSERT_TRUE(RunToShopWith(1));
  ASSERT_NE(PlaceUnit(1, 1), nullptr);
  // The map gets a key when a kind is first recorded, so three keys mean that each kind has been
  // seen.
  RunUntil([&] { return seen.size() == 3; }, 0.5f, 1000);
  // The hook refers to the local map, so it is taken down before the checks and before the map
  // goes out of scope.
  QelExtensions::HandleEvent = nullptr;
  for (Kind k : {kOwn, kNeutral, kSummoned}) {
    SCOPED_TRACE(k);
    // Looking up a kind that was not recorded creates an empty list, so this has to be asserted or
    // the loop below would pass without checking anything.
    ASSERT_FALSE(seen[k].empty()) << "no spawn of this kind in the first rounds";
    for (const Seen& s : seen[k]) {
      // The three expectations go together: own and neutral units have a widget and hop from the
      // slot, summoned ones have neither and carry the summon state.
      EXPECT_EQ(s.m_Widget, k != kSummoned);
      EXPECT_EQ(s.m_Summoned, k == kSummoned);
      EXPECT_EQ(s.m_HopFromSlot, k != kSummoned);
    }
  }
}

TEST_F(QelSessionEvents, EveryPlayerGetsOneBenchDisplayAndItsGroundOnlyTheOwnGroundShows) {
  StartMatch();
  // Gives the players' updates time to build the boards and displays before they are counted.
  for (int i = 0; i < 40; ++i) Frame();
  QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  for (std::int64_t id = 1; id <= 4; ++id) {
    SCOPED_TRACE(id);
    QelBrainData_Player* player = Player(id);
    auto* agent = dynamic_cast<QelAILibVornAgent_Player*>(QelAILibVornAgent::FromAgentObject(player->m_ConstData->m_AgentObject));
    ASSERT_NE(agent, nullptr);
    // More updates make no second display.
    for (int i = 0; i < 3; ++i) Handle(E::PlayerBrainUpdate, Brain(player));
    int displays = 0;
    // A child counts when it has both the name and the component, so a leftover object of the same
    // name wouldn't pass as a display.
    for (plat::Transform* child : agent->MyTransform().Children())
      if (child->GetGameObject().Name() == "homeDisplay" && child->GetGameObject().GetComponent<ChessBoardHomeDisplayer>()) ++displays;
    EXPECT_EQ(displays, 1);
    auto* display = dynamic_cast<ChessBoardHomeDisplayer*>(agent->m_HomeDisplayer.Get());
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->m_AgentPlayer.Get(), agent);
    EXPECT_FLOAT_EQ(display->m_XOffset, agent->XOffset());
    // Only the own ground was shown when its display took its collider.
    EXPECT_EQ(display->m_groundCollider.Get() != nullptr, agent == me);
    // The board: at the player's offset, on its ground with the camera anchors.
    EXPECT_EQ(agent->MyTransform().Position(), (plat::Vec3{agent->XOffset(), 0, 0}));
    // Each player has a ground and its anchors, own or not; what sets the local player apart is
    // that the ground is active and the bench area has a collider.
    ASSERT_NE(agent->m_Ground.Get(), nullptr);
    EXPECT_NE(agent->m_CamAnchorPortrait.Get(), nullptr);
    EXPECT_NE(agent->m_CamLookAtPt.Get(), nullptr);
    EXPECT_NE(agent->m_GroundCollider.Get(), nullptr);
    EXPECT_EQ(agent->m_Ground->GetGameObject().ActiveSelf(), agent == me);
    EXPECT_EQ(agent->m_BenchAreaCollider.Get() != nullptr, agent == me);
  }
  // Offline, the lost-room box never shows.
  EXPECT_EQ(m_Mgr->GetUIViewInstance<MessageBoxView>(), nullptr);
}

TEST_F(QelSessionEvents, TheGauntletGetsNoBenchDisplay) {
  StartMatch(0, eGameMode::Gacha);
  for (int i = 0; i < 40; ++i) Frame();
  QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  ASSERT_NE(me, nullptr);
  // The update that builds the bench elsewhere is sent once more by hand, so the missing display
  // can't be put down to the event not having come.
  Handle(E::PlayerBrainUpdate, Brain(Me()));
  EXPECT_EQ(me->m_HomeDisplayer.Get(), nullptr);
  EXPECT_EQ(me->MyTransform().Find("homeDisplay"), nullptr);
}

TEST_F(QelSessionEvents, OnlineWithoutTheRoomTheLivingLocalPlayerIsAskedToRestart) {
  // A service that has a user but was never put into a room by this test, which is the state the
  // box is meant for.
  plat::OfflineRoomService room;
  room.SetAuthUserId("20001");
  QelVornHost host = QelVornLibInterface::Instance().Host();
  // The host is a copy, so the changed service takes effect when it is set back on the interface.
  host.m_RoomService = &room;
  QelVornLibInterface::Instance().SetHost(host);
  StartMatch(3, eGameMode::Pvp);
  for (int i = 0; i < 12; ++i) Frame();
  MessageBoxView* box = m_Mgr->GetUIViewInstance<MessageBoxView>();
  ASSERT_NE(box, nullptr);
  // The service is a local object, so the interface is reset and its pointer cleared before the
  // test returns; otherwise the host would point to a destroyed service.
  QelVornLibInterface::Instance().Reset(nullptr);
  host.m_RoomService = nullptr;
  QelVornLibInterface::Instance().SetHost(host);
}

TEST_F(QelSessionEvents, ABoardMoveShowsTheTileByItsPlacementCodeAndANegativeCoordinateHidesIt) {
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  QelBrainData_Unit* unit = PlaceUnit(2, 1);
  ASSERT_NE(unit, nullptr);
  auto* bench = dynamic_cast<ChessBoardHomeDisplayer*>(QelAILibVornAgent_Player::Me()->m_HomeDisplayer.Get());
  ASSERT_NE(bench, nullptr);
  const float x0 = QelAILibVornAgent_Player::Me()->XOffset();
  struct Case {
    std::int64_t m_X, m_Z, m_Bench;
    bool m_Shown;
  };
  // Shown and hidden cases take turns, so each hide has a visible tile to undo. The coordinates
  // alone hide it in the fourth case, and the negative last value alone in the sixth, where the
  // cell itself is valid.
  for (const Case& c : {Case{3, 2, 0, true}, Case{-1, -1, -1, false}, Case{4, 0, 0, true}, Case{-1, -1, 0, false},
                        Case{1, 3, 0, true}, Case{1, 3, -1, false}}) {
    SCOPED_TRACE(std::to_string(c.m_X) + "," + std::to_string(c.m_Z) + "," + std::to_string(c.m_Bench));
    // The event takes the world's x, so the board's offset is added: cell 3 on a board at 100 is
    // sent as 103. A negative x goes unchanged, because adding the offset would turn -1 into 99
    // and lose its meaning.
    const std::int64_t wx = c.m_X >= 0 ? static_cast<std::int64_t>(x0) + c.m_X : c.m_X;
    Handle(E::UnitTouchBoardMove, Brain(unit), {}, wx, c.m_Z, c.m_Bench);
    ASSERT_NE(bench->mGridEffect.Get(), nullptr);
    EXPECT_EQ(bench->mGridEffect->ActiveSelf(), c.m_Shown);
    // A hidden tile keeps whatever colour and place it had, so those are checked just for the
    // shown ones.
    if (!c.m_Shown) continue;
    // The colour must be the placement code for the board's own cell, so the plain x is used here
    // and not the shifted one.
    EXPECT_EQ(bench->curSetColor, Me()->CanSpawnOnBoard(static_cast<int>(c.m_X), static_cast<int>(c.m_Z), unit->BrainId()));
    EXPECT_EQ(bench->mGridEffect->GetTransform().Position(), (plat::Vec3{static_cast<float>(wx), 0, static_cast<float>(c.m_Z)}));
  }
}

}  // namespace

namespace {

// Adds nothing to the fixture; it gives the round rows a suite name of their own.
class QelSessionRoundEvents : public QelSessionEvents {};

TEST_F(QelSessionRoundEvents, TheRoundRowsReachTheHudTheRankingAndTheFeed) {
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  // The ranking's rows appear after the match has started, so the test waits for the fourth
  // player's before it relies on them.
  ASSERT_TRUE(RunUntil([this] { return View()->PlayerRank->FindPlayerSlot(4) != nullptr; }));
  BattleView& view = *View();
  BattleViewDetailInfo& hud = *view.DetailInfo;
  QelBrainData_Player& me = *Me();
  // Gold: the brain's, whatever the event carries.
  EXPECT_EQ(Handle(E::PlayerGoldChange, Brain(&me), {}, 77, 0), kNo);
  EXPECT_EQ(hud.TextPlayerGold->GetText(), std::to_string(me.m_DynamicStruct.Gold()));
  // A star-up of the owner's own combination makes an entry; a mirrored copy's refresh none.
  QelBrainData_Unit* unit = PlaceUnit(2, 1);
  ASSERT_NE(unit, nullptr);
  const std::size_t entries = view.RecordView->RecordSlots.size();
  // The last number decides: 0 must leave the feed alone, 1 must add exactly one entry.
  Handle(E::UnitLvUp, Brain(unit), {}, 0, 0, 0);
  EXPECT_EQ(view.RecordView->RecordSlots.size(), entries);
  Handle(E::UnitLvUp, Brain(unit), {}, 0, 0, 1);
  ASSERT_EQ(view.RecordView->RecordSlots.size(), entries + 1);
  EXPECT_TRUE(view.RecordView->RecordSlots.back()->ObjUnitLvUp->ActiveSelf());
  // A lost life: every player's row, and the own hint.
  QelBrainData_Player& bot = *Player(3);
  bot.m_DynamicStruct.m_Life = QelFloat(45.0f);
  Handle(E::PlayerLoseHp, Brain(&bot), {}, 20, 0);
  EXPECT_EQ(view.PlayerRank->FindPlayerSlot(3)->TextHp->GetText(), "10");
  // Another player's loss must not bring up the hint, which is checked before the local player's
  // own loss turns it on.
  EXPECT_FALSE(hud.AniReduceHp->ActiveSelf());
  Handle(E::PlayerLoseHp, Brain(&me), {}, 45, 0);
  EXPECT_TRUE(hud.AniReduceHp->ActiveSelf());
  // The own player leaves the fight early: the refresh shows disabled until the idle shop refresh.
  hud.SwitchLockState(true);
  // The shop was locked just before, so the idle refresh further down has both a disabled button
  // and a lock to undo.
  Handle(E::DisablePlayerFighting, Brain(&me));
  EXPECT_TRUE(hud.m_bRefreshDisabled);
  Handle(E::OnShopRefrshWhenIdle, Brain(&me));
  EXPECT_FALSE(hud.m_bRefreshDisabled);
  EXPECT_FALSE(hud.m_bLocked);
  // The level's fight: the sell overlay goes, the names' flag is cleared.
  QelBrainData_Level& level = *QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj());
  // The sell area is opened first, so that its being gone afterwards is the work of the fight's
  // start.
  view.ShowSellArea(true, 1, 1001);
  Handle(E::LevelBrainStateChange, Brain(&level), {}, static_cast<std::int64_t>(eQelAIState::Run), 0);
  EXPECT_FALSE(view.ImgSellArea->GetGameObject().ActiveSelf());
  EXPECT_FALSE(view.PlayerRank->AllShowingName);
  // The preparation's handshake is taken only with the battle view open.
  level.m_DynamicStruct.m_LevelIdleInited = false;
  // With the view open the row enters the idle phase and sets the flag that was cleared just
  // above, which is how the level learns that the event was taken.
  Handle(E::LevelIdleInited, Brain(&level), {}, level.m_DynamicStruct.m_Round, 5);
  EXPECT_TRUE(level.m_DynamicStruct.m_LevelIdleInited);
  EXPECT_TRUE(view.PlayerRank->AllShowingName);
  // With the view closed the row returns before it touches the level, so the flag stays false and
  // the level would go on asking.
  m_Mgr->CloseUIViewInstance<BattleView>();
  level.m_DynamicStruct.m_LevelIdleInited = false;
  Handle(E::LevelIdleInited, Brain(&level), {}, level.m_DynamicStruct.m_Round, 10);
  EXPECT_FALSE(level.m_DynamicStruct.m_LevelIdleInited);
}

}  // namespace
