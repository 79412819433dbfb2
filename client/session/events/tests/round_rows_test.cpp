// The event handler's round, player and match-end rows in a running offline match: the game's end
// by the local player's place, the battle type and the room (victory or result table, the online
// result rows, the master's end report, the pause), the battle type the game's start reads from
// the room's name, a mirrored star-up that adds no feed entry, the idle handshake repeated every
// 5th idle frame until a battle view takes it, and gold read from the brain.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/battle_screens/BattleEndViews.h"
#include "client/battle_screens/BattleViewDetailInfo.h"
#include "client/battle_screens/BattleViewRecord.h"
#include "client/battle_screens/BattleRoom.h"
#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/CardHandler.h"
#include "client/battle_screens/tests/battle_support.h"
#include "client/services/data/CommonManager.h"
#include "client/services/network/NetworkEngine.h"
#include "client/services/network/VastelRequest.h"
#include "client/session/BattleResultManager.h"
#include "client/session/events/QelEditorEventHandler.h"
#include "client/ui/framework/UIMgr.h"
#include "platform/anim/Animation.h"
#include "platform/ui/Text.h"
#include "platform/render/Shader.h"
#include "platform/room/HubRoomService.h"
#include "platform/room/RoomHubScheduler.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelExtensions.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace {

using E = QelDelegateCenter::Event;

// The room service the bridge's host names (the battle's room).
void UseService(plat::RoomService* room) {
  // Takes a copy of the host, changes one field and sets it back whole, so the host's other fields
  // keep their values. Null is allowed and stands for a battle without a room.
  QelVornHost host = QelVornLibInterface::Instance().Host();
  host.m_RoomService = room;
  QelVornLibInterface::Instance().SetHost(host);
}

// A room on an in-process hub as the battle screens see it: none, the offline room, or an online
// room of that name with this client as its master. The host's room service comes back after.
class TestRoom {
 public:
  explicit TestRoom(plat::HeadlessDriver& driver)
      : m_Network(plat::RoomHubSettings{&driver.Clock(), 0, true}, 1), m_Room(m_Network, {}, plat::RoomClientSettings{&driver.Clock(), 0}) {}
  // The body runs before the members are destroyed, so the bridge stops pointing at m_Room while
  // that room still exists.
  ~TestRoom() { UseService(m_Before); }
  // "" for none, "offline", or a room name.
  bool Enter(const std::string& name) {
    // No room to join, so this succeeds at once without pumping or touching m_Room.
    if (name.empty()) {
      UseService(nullptr);
      return true;
    }
    // The bridge names the room before it is created, so whatever asks the host for its room
    // service from here on gets this one.
    UseService(&m_Room);
    if (name == "offline") {
      // The same id that the game end's result rows are expected to carry for the local player.
      m_Room.SetAuthUserId("20001");
      m_Room.SetOfflineMode(true);
      for (int i = 0; i < 5; ++i) m_Room.Pump();
      EXPECT_TRUE(m_Room.CreateRoom("offline", {}));
    } else {
      m_Room.SetAuthUserId("20001");
      m_Room.Connect();
      // Pumping is what moves the connection forward. The limit of 50 turns a connection that
      // never gets ready into a false return at the end instead of an endless loop.
      for (int i = 0; i < 50 && !m_Room.IsConnectedAndReady(); ++i) m_Room.Pump();
      m_Room.CreateRoom(name, {});
    }
    // Creating a room online finishes over later pumps, so the result is read from the room's
    // state: in a room, and in the one asked for.
    for (int i = 0; i < 50 && !m_Room.InRoom(); ++i) m_Room.Pump();
    return m_Room.InRoom() && m_Room.CurrentRoomName() == name;
  }

 private:
  // Declared before m_Room, which is built on it: members are constructed in this order and
  // destroyed in reverse, so the hub outlives its client.
  plat::RoomHubScheduler m_Network;
  plat::HubRoomService m_Room;
  // Read when the object is constructed, before Enter can change the host, so it holds the service
  // to go back to.
  plat::RoomService* m_Before = QelVornLibInterface::Instance().Host().m_RoomService;
};

// A started match with the network engine running. Events go straight to the handler, and their
// effects are read from the views, the result manager and the queued requests.
class QelRoundRows : public battletest::BattleFixture {
 protected:
  void SetUp() override {
    StartMatch();
    ASSERT_NE(View(), nullptr);
    NetworkEngine::instance().Start();
  }
  // The result manager is a singleton that outlives the test, so a battle type or rows left in it
  // would reach the next one.
  void TearDown() override {
    NetworkEngine::ReleaseInstance();
    BattleResultManager::Instance().m_BattleType = BattleType::Pvp;
    BattleResultManager::Instance().Reset();
  }
  // Callers cast a brain to QelBrainData* before wrapping it: std::any keeps the exact pointer
  // type it was given, and a derived pointer would not be found under the base type.
  std::int64_t Handle(E ev, std::any obj = {}, std::any obj2 = {}, std::int64_t p1 = 0, std::int64_t p2 = 0, std::int64_t p3 = 0) {
    return QelEditorEventHandler::HandleEvent(ev, std::move(obj), std::move(obj2), p1, p2, p3);
  }
  QelBrainData_Level* Level() const { return QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj()); }
  // The requests waiting on the logic server's pass, by command.
  std::vector<std::shared_ptr<VastelRequest>> Queued(std::int32_t cmd) const {
    // Holds shared pointers, so the requests stay valid after they leave the pass. A missing pass
    // gives an empty list, just like a pass with no such request.
    std::vector<std::shared_ptr<VastelRequest>> out;
    if (NetworkPass* pass = NetworkEngine::instance().Pass(GameConstants::eLogicServer))
      for (const auto& r : pass->VastelRequests())
        if (r && r->CmdId == cmd) out.push_back(r);
    return out;
  }
  // Runs frames of 0.05 s, so the time is rounded up to whole frames: 0.2 s is about four.
  void Wait(float seconds) {
    for (float t = 0; t < seconds; t += 0.05f) Frame(0.05f);
  }
};

// One game end: localFirst, type and room set it up, and the four flags in the last line are what
// must follow. The text in what becomes the test's name.
struct GameEndCase {
  const char* what;
  bool localFirst;
  BattleType type;
  const char* room;
  bool victory, table, rows, endReport;
};

class QelRoundRowsGameEnd : public QelRoundRows, public ::testing::WithParamInterface<GameEndCase> {};

TEST_P(QelRoundRowsGameEnd, TheLocalPlayersPlaceAndTheBattleTypeChooseTheScreen) {
  const GameEndCase& c = GetParam();
  TestRoom room(m_Driver);
  ASSERT_TRUE(room.Enter(c.room));
  // The match began in SetUp, before this room existed, so the battle type is set by hand.
  BattleResultManager::Instance().m_BattleType = c.type;
  // The ranking: more life first; the local player first, or last.
  for (std::int64_t id = 1; id <= 4; ++id)
    Player(id)->m_DynamicStruct.m_Life = QelFloat((id == 1) == c.localFirst ? 100 : 40 + static_cast<int>(id));
  Handle(E::GameEnd, std::any(static_cast<QelBrainData*>(Level())));
  EXPECT_TRUE(QelVornLibInterface::Instance().Platform()->Pause());
  const auto& rows = BattleResultManager::Instance().m_BattlePlayData;
  EXPECT_EQ(rows.size(), c.rows ? 4u : 0u);
  if (c.rows) {
    // With the local player last, id 1 has 41 life and the other three share 100, so first place
    // is decided among equals. With the local player first the lives are 100, 42, 43 and 44.
    EXPECT_EQ(rows.at(1).Uid, c.localFirst ? 20001 : -4);
    EXPECT_EQ(rows.at(c.localFirst ? 1 : 4).Uid, 20001);
  }
  // Read before another frame runs, while the request is still queued.
  const auto reports = Queued(15013);
  ASSERT_EQ(reports.size(), c.endReport ? 1u : 0u);
  if (c.endReport) {
    // The report carries the room's number without its letter: "p7" gives "7". Without parameters
    // the lookup yields an empty string, and the check fails instead of throwing.
    EXPECT_EQ(reports[0]->MakeRequestParam().value_or(nlohmann::ordered_json::object()).value("roomId", std::string()), "7");
  }
  // The two waits bracket the delay: nothing may be open after 1.9 s, and the screen must be there
  // by about 2.1 s.
  Wait(1.9f);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<BattleVictoryView>(), nullptr);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<BattleResultView>(), nullptr);
  Wait(0.2f);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<BattleVictoryView>() != nullptr, c.victory);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<BattleResultView>() != nullptr, c.table);
}

// The offline loser gets neither screen. The last case separates table from rows: a lost Pvp
// battle shows the table even with no room, but fills no rows. The friend room has rows but sends
// no end report.
INSTANTIATE_TEST_SUITE_P(
    Cases, QelRoundRowsGameEnd,
    ::testing::Values(GameEndCase{"offline winner", true, BattleType::Pve, "offline", true, false, false, false},
                      GameEndCase{"offline loser", false, BattleType::Pve, "offline", false, false, false, false},
                      GameEndCase{"random room winner", true, BattleType::Pvp, "p7", true, false, true, true},
                      GameEndCase{"random room loser", false, BattleType::Pvp, "p7", false, true, true, true},
                      GameEndCase{"friend room loser", false, BattleType::FriendAttack, "f3", false, true, true, false},
                      GameEndCase{"no room, Pvp", false, BattleType::Pvp, "", false, true, false, false}),
    [](const ::testing::TestParamInfo<GameEndCase>& info) {
      // gtest accepts only letters, digits and underscores in these names, so "no room, Pvp"
      // becomes "no_room__Pvp".
      std::string name = info.param.what;
      std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
      return name;
    });

TEST_F(QelRoundRows, TheGameStartReadsTheBattleTypeFromTheRoomsName) {
  // Each type before differs from the one expected after, so a handler that did nothing would
  // fail. The exception is "x9", whose unknown letter must leave the type alone.
  struct Case {
    const char* room;
    BattleType before, after;
    int rateTimes;  // added to the rating counter
  } cases[] = {{"offline", BattleType::Pvp, BattleType::Pve, 0},
               {"", BattleType::FriendAttack, BattleType::Pve, 0},
               {"p12", BattleType::Pve, BattleType::Pvp, 1},
               {"f4", BattleType::Pve, BattleType::FriendAttack, 0},
               {"x9", BattleType::FriendAttack, BattleType::FriendAttack, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    // Lives for one pass of the loop, so the former room service is back before the next case
    // enters its own.
    TestRoom room(m_Driver);
    ASSERT_TRUE(room.Enter(c.room));
    BattleResultManager::Instance().m_BattleType = c.before;
    // The counter belongs to a singleton and may already be above zero, so only its growth is
    // compared.
    const int rated = CommonManager::Instance().OnGetRateTimes();
    Handle(E::GameStart, std::any(static_cast<QelBrainData*>(Level())));
    EXPECT_EQ(BattleResultManager::Instance().m_BattleType, c.after);
    EXPECT_EQ(CommonManager::Instance().OnGetRateTimes() - rated, c.rateTimes);
  }
  EXPECT_FLOAT_EQ(m_Engine.Service<plat::ShaderLibrary>().GetGlobalFloat("_Outline"), 0.003f);
}

TEST_F(QelRoundRows, AMirroredStarUpAddsNoFeedEntryAndGoldIsTheBrainsWhateverTheEventSays) {
  ASSERT_TRUE(View()->RecordView && View()->DetailInfo);
  BattleViewRecord& feed = *View()->RecordView;
  BattleViewDetailInfo& hud = *View()->DetailInfo;
  QelBrainData_Unit* unit = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    std::vector<QelBrainData*> units;
    QelAILibInterface::GetBrains(*QelVornLibInterface::Instance().ContextObj(), eQelAIType::Unit, &units);
    unit = units.empty() ? nullptr : dynamic_cast<QelBrainData_Unit*>(units.front());
    return unit != nullptr;
  }));
  const std::size_t entries = feed.RecordSlots.size();
  // Both star-ups name the same unit and differ only in the last parameter: 0 is the mirrored one,
  // 1 adds the entry.
  Handle(E::UnitLvUp, std::any(static_cast<QelBrainData*>(unit)), {}, 0, 0, 0);
  EXPECT_EQ(feed.RecordSlots.size(), entries);
  Handle(E::UnitLvUp, std::any(static_cast<QelBrainData*>(unit)), {}, 0, 0, 1);
  EXPECT_EQ(feed.RecordSlots.size(), entries + 1);

  QelBrainData_Player* me = Me();
  const int gold = me->m_DynamicStruct.Gold();
  // The events below claim 99 gold. With the brain's gold under 90, the two can't be confused.
  ASSERT_LT(gold, 90);
  // A value the brain's gold can't be mistaken for, so the check passes only if the event wrote to
  // the HUD.
  hud.playerGold = -1;
  Handle(E::PlayerGoldChange, std::any(static_cast<QelBrainData*>(me)), {}, 99, 0);
  EXPECT_EQ(hud.playerGold, gold);
  // The strip's prices take the brain's gold too: a card above it shows the second colour.
  View()->SetCards({{2024, 1}, {2024, 1}, {2024, 1}, {2024, 1}, {2024, 1}}, me, false, false);
  hud.playerGold = -1;
  Handle(E::PlayerGoldChange, std::any(static_cast<QelBrainData*>(me)), {}, 99, 1);
  EXPECT_EQ(hud.playerGold, -1) << "a change of kind 1 leaves the HUD";
  // Gold equal to the cost is still enough: only less gold than the cost gives the second colour.
  EXPECT_EQ(Card(0)->TxtCost->GetColor(), gold < Card(0)->cardCost ? View()->CoinColors[1] : View()->CoinColors[0]);
}

TEST_F(QelRoundRows, AnIdleHandshakeWithoutABattleViewRepeatsEveryFifthFrameUntilOneTakesIt) {
  // Until the next preparation, then without the battle view.
  ASSERT_TRUE(RunUntil([&] { return Level()->m_StaticStruct.m_InfoStruct.m_StateName != eQelAIState::Idle; }, 0.25f, 4000));
  m_Mgr->CloseUIViewInstance<BattleView>();
  Frame();
  ASSERT_EQ(View(), nullptr);
  std::vector<std::int64_t> frames;
  auto real = QelExtensions::HandleEvent;
  // Counts the handshakes on their way to the real handler. The second number of this event is the
  // frame it was sent on.
  QelExtensions::HandleEvent = [&frames](E ev, std::any o, std::any o2, std::int64_t a, std::int64_t b, std::int64_t c) -> std::int64_t {
    if (ev == E::LevelIdleInited) frames.push_back(b);
    return QelEditorEventHandler::HandleEvent(ev, std::move(o), std::move(o2), a, b, c);
  };
  ASSERT_TRUE(RunUntil([&] { return frames.size() >= 4; }, 0.05f, 8000));
  // Frames such as 100, 105, 110 and 115 pass; a repeat on each frame or a skipped one does not.
  for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i] - frames[i - 1], 5) << i;
  EXPECT_FALSE(Level()->m_DynamicStruct.m_LevelIdleInited);

  // A battle view opens: the next one is taken, and there are no more.
  ASSERT_NE(m_Mgr->CreateUIViewInstance<BattleView>(), nullptr);
  // Counted after the view opened, so the next handshake is the first that can be taken.
  const std::size_t before = frames.size();
  ASSERT_TRUE(RunUntil([&] { return frames.size() > before; }, 0.05f, 20));
  EXPECT_TRUE(Level()->m_DynamicStruct.m_LevelIdleInited);
  // Time enough for further repeats to show up if the handshake had not been taken.
  Wait(1);
  EXPECT_EQ(frames.size(), before + 1);
  EXPECT_EQ(View()->AniBattleReady->CurrentState(), "BattleStagePrepare") << "the preparation banner";
  // The replacement refers to the local list of frames, so it must not stay installed after the
  // test.
  QelExtensions::HandleEvent = real;
}

}  // namespace
