// The message core on its own: the input gate, blocked frames, the offline and friend-room start
// messages, the clock wrap, catch-up and time sync, resume, the vote table, the vote queue, the
// rejoin round, the round summary, the master's reports, and every forged or malformed message.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/session/tests/MatchTestKit.h"
#include "platform/room/OfflineRoomService.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelByteStream.h"
#include "simulation/state/QelInput.h"

namespace sessiontest {
namespace {

using plat::RoomArg;
using plat::RoomRpcCall;
using plat::RoomSender;

// Gives one input's bytes as a game input message carries them. The record tests below join these
// vectors or cut them short to build messages that hold several records or a broken one.
std::vector<std::uint8_t> Record(const QelInput& input) {
  QelByteWriteStream stream;
  input.WriteToStream(stream);
  return stream.Result();
}

// Builds a message as the room would deliver it to view 1. The sender's number is 1 for "1" and 2
// for everybody else, so "2", "3", "-7" and "9" differ only by their id string, and a test that
// forges a sender relies on that string and on the master flag.
RoomRpcCall Call(const std::string& method, plat::RoomArgs args, const std::string& from, bool master = false) {
  RoomRpcCall c;
  c.m_ViewId = 1;
  c.m_Method = method;
  c.m_Args = std::move(args);
  c.m_Sender = RoomSender{from == "1" ? 1 : 2, from, master};
  return c;
}

// One core with a match of its own on seats "1" (this client), "2" and "3" (other humans) and two
// bots, the engine's clock and frames in the test's hands, and no room: its inputs go straight to
// the match, anything else it sends is lost (and opens the connection box).
class CoreTest : public ::testing::Test {
 protected:
  // The game data has to be loaded before a match is ticked, hence the hard stop when it is not
  // there. The core starts without a match: m_Match stays null until a valid start message
  // arrives.
  void SetUp() override {
    plat::Log::SetEchoToStderr(false);
    ASSERT_TRUE(LoadMatchData());
    m_Core = std::make_unique<NetworkRPC>(MakeEnv(), 1);
  }
  void TearDown() override { plat::Log::SetEchoToStderr(true); }

  // The callbacks capture the fixture and not its values, so a test can change the clock, the
  // match or m_HasMe after the core is built and the core sees it on its next call. The room is
  // left unset here; a test that needs one sets env.m_Room on its own copy before it builds a
  // core.
  NetworkRPC::Env MakeEnv() {
    NetworkRPC::Env env;
    env.m_OwnUid = "1";
    env.m_Match = [this]() -> NetworkRPC::Match* { return m_Match.get(); };
    // There is no own player before the match has started, nor while a test holds m_HasMe false.
    // The vote queue test uses this to keep votes that are due from going out.
    env.m_Me = [this]() -> std::optional<NetworkRPC::OwnPlayer> {
      if (!m_Match || !m_Match->Started() || !m_HasMe) return std::nullopt;
      return NetworkRPC::OwnPlayer{1, "1"};
    };
    env.m_EngineTime = [this] { return m_Time; };
    env.m_FrameCount = [this] { return m_Frame; };
    // A start message makes a new match whose round hashes run back into HashVote. The lambda
    // looks m_Core up at the time of the hash, so the votes reach the current core even after a
    // test has replaced it.
    env.m_OnStartMessage = [this](const std::string&) {
      m_Match = std::make_unique<TestMatch>([this](std::int16_t round, std::int32_t hash) { m_Core->HashVote(round, hash); });
    };
    env.m_BattleFlowExists = [this] { return m_Match != nullptr; };
    // Only the elapsed time handed over is noted. The match itself is not started from here;
    // Start() or the test does that by hand.
    env.m_StartGame = [this](float elapsed) { m_Started.push_back(elapsed); };
    env.m_QuitGame = [this] { ++m_Quits; };
    env.m_ConnectionBox = [this] { ++m_Boxes; };
    env.m_SendRoundSummary = [this](const std::string& s) { m_Summaries.push_back(s); };
    return env;
  }

  // The start message from the master, and the match started on its seats.
  void Start(const std::vector<std::string>& seats = {"1", "2", "3", "-7", "-8"}) {
    // One nick for each seat, because a start message whose two lists differ in length is refused.
    std::vector<std::string> nicks(seats.size(), "N#1#1#0");
    // The master is "2" and not this client, so the start arrives as a message from another
    // player. A refused start would leave m_Match null and stop at the assertion below.
    m_Core->Receive(Call(NetworkRPC::kStartGame, {RoomArg{100.0}, RoomArg{seats}, RoomArg{nicks}}, "2", true));
    ASSERT_TRUE(m_Match);
    // The match is seated from the list the core took out of the message. Brain ids follow the
    // seat order from 1, so with the default seats "2" plays brain 2 and the bot "-7" brain 4.
    m_Match->Start(m_Core->m_RoomPlayers, eGameMode::Pvp, 0);
  }
  QelContext& Ctx() { return *m_Match->Context(); }
  QelBrainData_Level& Level() { return *QelBrainData_Level::GetLevelBrain(&Ctx()); }
  // The id is the brain's, not the user's. A missing brain is not handled: call this only for a
  // seated player once the simulation has made its brains.
  QelBrainData_Player& Player(std::int64_t id) {
    return *dynamic_cast<QelBrainData_Player*>(QelAILibInterface::GetBrainData(Ctx(), id, eQelAIType::Player));
  }
  eQelAIState LevelState() { return Level().m_StaticStruct.m_InfoStruct.m_StateName; }
  // Ticks the match alone, 0.05 s a frame; the core is not updated and m_Time and m_Frame stand
  // still. The condition is tested before each frame, so one that already holds costs no tick, and
  // it is not asked while there is no level brain yet. The default limit is 20000 * 0.05 = 1000 s
  // of play.
  bool TickUntil(const std::function<bool()>& done, int maxFrames = 20000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (QelBrainData_Level::GetLevelBrain(&Ctx()) && done()) return true;
      m_Match->Frame(0.05f);
    }
    return false;
  }
  // The time of the last record of a player waiting in the simulation.
  std::size_t Waiting() { return Ctx().m_QelInputManager.m_InputWaiting.size(); }
  // The counterpart of TickUntil: it moves the engine's clock and the core, but not the match. The
  // frame number and the time go up before the update, so the first update of a test sees frame 1,
  // which matters to anything that runs on every tenth frame.
  void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) {
      ++m_Frame;
      m_Time += dt;
      m_Core->Update(dt);
    }
  }

  // Declared before the core, so it is destroyed after it: the core's callbacks reach the match
  // through this pointer.
  std::unique_ptr<TestMatch> m_Match;
  std::unique_ptr<NetworkRPC> m_Core;
  float m_Time = 0;
  std::int64_t m_Frame = 0;
  bool m_HasMe = true;
  std::vector<float> m_Started;
  int m_Quits = 0;
  int m_Boxes = 0;
  std::vector<std::string> m_Summaries;
};

// The gate is a static function of the simulation's state and the input, so the test plays a bot
// match to each moment of a round and asks there, without sending anything. Board commands depend
// on the round's state, on the time spent in it and on the player; the shop commands tried here
// are shut only in Patrol.
TEST_F(CoreTest, TheGateLetsBoardCommandsByTheRoundsMomentAndShopCommandsOutsideTheDeal) {
  Start();
  // Spawning, moving and selling stand for the board commands. The gate is only asked about them
  // and they are never applied, so card 99 need not exist.
  auto spawn = [&](std::int64_t brain) { return QelInput_SpawnUnit(Ctx(), brain, 0, 0, 1, 1, true); };
  auto move = [&] { return QelInput_MoveHero(Ctx(), 1, 2, 2, 1, 1, 0); };
  auto sell = [&] { return QelInput_SellBoardCard(Ctx(), 1, 99); };
  ASSERT_TRUE(TickUntil([&] { return LevelState() == eQelAIState::Patrol; }));
  EXPECT_FALSE(NetworkRPC::GatePasses(&Ctx(), QelInput_PickUpCard(Ctx(), 1, 0)));
  EXPECT_FALSE(NetworkRPC::GatePasses(&Ctx(), QelInput_RefreshCards(Ctx(), 1)));
  EXPECT_FALSE(NetworkRPC::GatePasses(&Ctx(), QelInput_LockCards(Ctx(), 1, true)));
  // Buying experience is not bound to the dealt cards, so it passes even in the state where
  // picking, refreshing and locking are refused.
  EXPECT_TRUE(NetworkRPC::GatePasses(&Ctx(), QelInput_BuyExp(Ctx(), 1)));
  ASSERT_TRUE(TickUntil([&] { return LevelState() == eQelAIState::Idle; }));
  EXPECT_TRUE(NetworkRPC::GatePasses(&Ctx(), spawn(1)));
  EXPECT_TRUE(NetworkRPC::GatePasses(&Ctx(), move()));
  EXPECT_TRUE(NetworkRPC::GatePasses(&Ctx(), sell()));
  EXPECT_TRUE(NetworkRPC::GatePasses(&Ctx(), QelInput_PickUpCard(Ctx(), 1, 0)));
  // Standby: the first second passes, at 1.0 s no more.
  ASSERT_TRUE(TickUntil([&] { return LevelState() == eQelAIState::Standby; }));
  // The state's frame count is compared for equality, which works because TickUntil looks before
  // every 0.05 s frame: 18 frames are 0.9 s and 20 frames are 1.0 s, one on each side of the
  // limit.
  ASSERT_TRUE(TickUntil([&] { return Level().m_StaticStruct.m_StateStruct.m_StateTimeFrameCount == 18; }));
  EXPECT_TRUE(NetworkRPC::GatePasses(&Ctx(), spawn(1)));  // 0.9 s
  ASSERT_TRUE(TickUntil([&] { return Level().m_StaticStruct.m_StateStruct.m_StateTimeFrameCount == 20; }));
  EXPECT_FALSE(NetworkRPC::GatePasses(&Ctx(), spawn(1)));  // 1.0 s
  // The fight: only a living player whose own fight is over (in Standby) may.
  ASSERT_TRUE(TickUntil([&] { return LevelState() == eQelAIState::Run; }));
  EXPECT_FALSE(NetworkRPC::GatePasses(&Ctx(), spawn(1)));
  // The player's state is written straight into its brain instead of waiting for a fight to end.
  // The level stays in Run, so the pass below can only come from the player's own state.
  Player(1).m_StaticStruct.m_InfoStruct.m_StateName = eQelAIState::Standby;
  EXPECT_TRUE(NetworkRPC::GatePasses(&Ctx(), spawn(1)));
  // A default QelFloat is zero life. The player is still in Standby, so the refusal comes from
  // being dead, while the shop command below still passes for the same dead player.
  Player(1).m_DynamicStruct.m_Life = QelFloat();
  EXPECT_FALSE(NetworkRPC::GatePasses(&Ctx(), spawn(1)));
  EXPECT_TRUE(NetworkRPC::GatePasses(&Ctx(), QelInput_PickUpCard(Ctx(), 1, 0)));
}

// The counter goes 5, then 5 after ten paused frames, 2 after three running ones and 0 after two
// more. While it is above 0 an input is thrown away and not kept for later, which is why exactly
// one record is waiting at the end although two were entered.
TEST_F(CoreTest, BlockedFramesCountOnlyUnpausedFrames) {
  Start();
  m_Core->m_InputBlocked = 5;
  m_Match->SetPaused(true);
  Frames(10);
  EXPECT_EQ(m_Core->m_InputBlocked, 5);
  m_Match->SetPaused(false);
  Frames(3);
  EXPECT_EQ(m_Core->m_InputBlocked, 2);
  const std::size_t waiting = Waiting();
  m_Core->Input(std::make_shared<QelInput_BuyExp>(Ctx(), 1));
  EXPECT_EQ(Waiting(), waiting) << "a blocked input is dropped";
  Frames(2);
  EXPECT_EQ(m_Core->m_InputBlocked, 0);
  m_Core->Input(std::make_shared<QelInput_BuyExp>(Ctx(), 1));
  EXPECT_EQ(Waiting(), waiting + 1) << "in no room an input goes straight to the match";
}

// A record may be at most 2 s ahead of the clock before the match is pushed on by 0.5 s, and the
// next push needs a record more than 2 s beyond the one that caused the last. 2.5 pushes; 4.0 is
// only 1.5 later and does not; 4.6 is 2.1 later and does.
TEST_F(CoreTest, APeerRecordFarAheadCatchesTheClockUpOnce) {
  Start();
  ASSERT_TRUE(TickUntil([&] { return LevelState() == eQelAIState::Idle; }));
  // Read once and used for all four records. The match is not ticked again in this test, so the
  // offsets stay measured from the same simulation frame.
  const QelFloat now = QelAILibInterface::CurrentFrameTime(Ctx());
  auto peer = [&](std::int64_t brain, float ahead, const std::string& from) {
    QelInput_BuyExp input(Ctx(), brain);
    input.m_Time = now + QelFloat(ahead);
    m_Core->Receive(Call(NetworkRPC::kGameInput, {RoomArg{Record(input)}}, from));
  };
  const float before = m_Match->Elapsed();
  peer(2, 2.5f, "2");
  EXPECT_FLOAT_EQ(m_Match->Elapsed(), before + 0.5f);
  peer(3, 4.0f, "3");  // less than 2 s after the one that caught up
  EXPECT_FLOAT_EQ(m_Match->Elapsed(), before + 0.5f);
  peer(1, 9.0f, "1");  // the own record never
  EXPECT_FLOAT_EQ(m_Match->Elapsed(), before + 0.5f);
  peer(2, 4.6f, "2");
  EXPECT_FLOAT_EQ(m_Match->Elapsed(), before + 1.0f);
  // All four records are waiting, also the two that did not move the clock: catching up and
  // accepting a record are separate decisions.
  EXPECT_EQ(Waiting(), 4u);
}

// A sync more than 2 s ahead pushes the match on by a fixed 1 s, however far ahead it claims to
// be. The steps isolate the conditions one after another: the pause, the distance, the limit for
// each sender, who sent it, and whether the value is a number.
TEST_F(CoreTest, TheTimeSyncOfAnotherSeatPushesTheClockOnlyWhenFarAheadAndNotPaused) {
  Start();
  const float ahead = m_Match->FrameTime() + 2.5f;
  const float before = m_Match->Elapsed();
  m_Match->SetPaused(true);
  m_Core->Receive(Call(NetworkRPC::kSyncTime, {RoomArg{ahead}}, "2"));
  EXPECT_FLOAT_EQ(m_Match->Elapsed(), before) << "paused: nothing";
  m_Match->SetPaused(false);
  m_Core->Receive(Call(NetworkRPC::kSyncTime, {RoomArg{m_Match->FrameTime() + 1.5f}}, "2"));
  EXPECT_FLOAT_EQ(m_Match->Elapsed(), before) << "not 2 s ahead";
  // More than the 4 s a sender has to wait between two syncs, so the messages sent above cannot be
  // the reason if this one were dropped.
  m_Time += 5;
  m_Core->Receive(Call(NetworkRPC::kSyncTime, {RoomArg{ahead}}, "2"));
  EXPECT_FLOAT_EQ(m_Match->Elapsed(), before + 1.0f);
  // A flood: one a sender every 4 s at most; bots, outsiders and no-numbers never.
  for (int i = 0; i < 50; ++i) m_Core->Receive(Call(NetworkRPC::kSyncTime, {RoomArg{ahead + 100}}, "2"));
  for (const char* from : {"-7", "9", "1"}) m_Core->Receive(Call(NetworkRPC::kSyncTime, {RoomArg{ahead + 100}}, from));
  // Sent by "3", which has not synced before. The limit for each sender is therefore not what
  // stops it, only the value that is no number.
  m_Core->Receive(Call(NetworkRPC::kSyncTime, {RoomArg{std::numeric_limits<float>::quiet_NaN()}}, "3"));
  EXPECT_FLOAT_EQ(m_Match->Elapsed(), before + 1.0f);
  // After 4.1 s "2" is heard again. Its sync is over 100 s ahead and still adds just 1 s, which
  // makes the total before + 2.0.
  m_Time += 4.1f;
  m_Core->Receive(Call(NetworkRPC::kSyncTime, {RoomArg{ahead + 100}}, "2"));
  EXPECT_FLOAT_EQ(m_Match->Elapsed(), before + 2.0f);
}

// A resume counts only when the player named in it is this client and the sender is this client
// too. The first two messages each break one of these conditions.
TEST_F(CoreTest, OnlyTheOwnResumeEchoUnpausesHalfASecondLater) {
  Start();
  m_Match->SetPaused(true);
  m_Core->Receive(Call(NetworkRPC::kResumeGame, {RoomArg{std::int32_t{2}}}, "2"));  // another player's
  m_Core->Receive(Call(NetworkRPC::kResumeGame, {RoomArg{std::int32_t{1}}}, "2"));  // forged for us
  // Ten frames are a full second, twice the delay, so a resume taken by mistake would have shown
  // by now.
  Frames(10);
  EXPECT_TRUE(m_Match->Paused());
  m_Core->Receive(Call(NetworkRPC::kResumeGame, {RoomArg{std::int32_t{1}}}, "1"));
  // 0.4 s after the echo the match is still paused, and two frames later, at 0.6 s, it runs. The
  // exact half second is left out because sums of 0.1f do not hit it reliably.
  Frames(4);
  EXPECT_TRUE(m_Match->Paused());
  Frames(2);
  EXPECT_FALSE(m_Match->Paused());
}

// One row of the vote table. The name becomes part of the test's name, so it has to be unique and
// may hold only letters, digits and underscores.
struct VoteCase {
  const char* name;
  std::vector<std::int32_t> others;  // the other voters' hashes (voters "2", "3", "4")
  std::int32_t own;
  bool leaves;
};

class VoteTable : public CoreTest, public ::testing::WithParamInterface<VoteCase> {};

// All votes are for round 2, each sent by its own voter, and others[i] belongs to voter i + 2. The
// table is judged about 3 s after the votes came in: nothing may happen at 2.9 s, and at 3.1 s the
// client has left or stays for good reason.
TEST_P(VoteTable, TheClientLeavesOnlyWhenThreeOrMoreVotesAreInAndNoneAgreesWithItsOwn) {
  Start({"1", "2", "3", "4"});
  const VoteCase& c = GetParam();
  m_Core->Receive(Call(NetworkRPC::kHashVote, {RoomArg{std::string("1")}, RoomArg{std::int16_t{2}}, RoomArg{c.own}}, "1"));
  for (std::size_t i = 0; i < c.others.size(); ++i) {
    const std::string voter = std::to_string(i + 2);
    m_Core->Receive(Call(NetworkRPC::kHashVote, {RoomArg{voter}, RoomArg{std::int16_t{2}}, RoomArg{c.others[i]}}, voter));
  }
  Frames(29);  // 2.9 s
  EXPECT_EQ(m_Quits, 0);
  Frames(2);
  EXPECT_EQ(m_Quits > 0, c.leaves);
}

// TwoDiffer has only two votes, too few to judge. In AAAB_B the own 5 stands against three 7s, so
// the client leaves; in AAAB_A and AABB one other vote shares the own hash and it stays. ABC shows
// that no majority is needed: 5, 6 and 7 are three votes and none agrees with the own 5.
INSTANTIATE_TEST_SUITE_P(Session, VoteTable,
                         ::testing::Values(VoteCase{"TwoDiffer", {7}, 5, false}, VoteCase{"AAAB_B", {7, 7, 7}, 5, true},
                                           VoteCase{"AAAB_A", {7, 7, 5}, 7, false}, VoteCase{"AABB", {7, 5, 5}, 7, false},
                                           VoteCase{"ABC", {6, 7}, 5, true}, VoteCase{"AllAgree", {5, 5, 5}, 5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// If just two of the forged votes counted, three votes would be in with none agreeing, and the
// client would quit. The history is checked as well, because a stray vote must not even be stored.
TEST_F(CoreTest, ForgedOrStrayVotesAreIgnored) {
  Start({"1", "2", "3", "4", "-9"});
  // Three votes against this client's, but each one a forgery or out of the match.
  m_Core->Receive(Call(NetworkRPC::kHashVote, {RoomArg{std::string("1")}, RoomArg{std::int16_t{2}}, RoomArg{5}}, "1"));
  m_Core->Receive(Call(NetworkRPC::kHashVote, {RoomArg{std::string("2")}, RoomArg{std::int16_t{2}}, RoomArg{7}}, "3"));  // in 2's name
  m_Core->Receive(Call(NetworkRPC::kHashVote, {RoomArg{std::string("9")}, RoomArg{std::int16_t{2}}, RoomArg{7}}, "9"));  // no seat
  m_Core->Receive(Call(NetworkRPC::kHashVote, {RoomArg{std::string("-9")}, RoomArg{std::int16_t{2}}, RoomArg{7}}, "-9"));  // a bot's seat
  // The next two votes come from a real seat in its own name, so only the round can be wrong: 0
  // lies below the first round and 46 above the last.
  m_Core->Receive(Call(NetworkRPC::kHashVote, {RoomArg{std::string("4")}, RoomArg{std::int16_t{0}}, RoomArg{7}}, "4"));
  m_Core->Receive(Call(NetworkRPC::kHashVote, {RoomArg{std::string("4")}, RoomArg{std::int16_t{46}}, RoomArg{7}}, "4"));
  // 4 s, well past the 3 s after which a round's votes are judged.
  Frames(40);
  EXPECT_EQ(m_Quits, 0);
  EXPECT_EQ(m_Core->m_HashHistory.at(2).size(), 1u);
  EXPECT_EQ(m_Core->m_HashHistory.size(), 1u);
  // A voter's second vote of a round replaces its first.
  m_Core->Receive(Call(NetworkRPC::kHashVote, {RoomArg{std::string("2")}, RoomArg{std::int16_t{2}}, RoomArg{7}}, "2"));
  m_Core->Receive(Call(NetworkRPC::kHashVote, {RoomArg{std::string("2")}, RoomArg{std::int16_t{2}}, RoomArg{5}}, "2"));
  // Two entries and not three: the own vote and the one of "2", which now holds the later hash 5.
  ASSERT_EQ(m_Core->m_HashHistory.at(2).size(), 2u);
  EXPECT_EQ(m_Core->m_HashHistory.at(2).back().hash, 5);
}

// Reports do two things here: they raise the highest reported round, and until the client has a
// hash of its own they also move the round up to which the match counts as rejoining. The test
// follows both through valid, forged and late reports.
TEST_F(CoreTest, ReportsComeOnlyFromTheMasterAndSetTheRejoinRoundBeforeTheFirstOwnHash) {
  Start();
  m_Match->SetRejoining(0);
  // A rejoining client gets the buffered reports 1 to 9 at once.
  for (std::int16_t r = 1; r <= 9; ++r) m_Core->Receive(Call(NetworkRPC::kReportRound, {RoomArg{r}}, "2", true));
  EXPECT_EQ(m_Core->RoundReported(), 9);
  // After one frame the match is still far from round 9, so it must go on rejoining. With the
  // target left at 0 it would have stopped.
  m_Match->Frame(0.05f);
  EXPECT_TRUE(m_Match->Rejoining());
  // Forged: from a non-master, beyond the last round, below the first.
  m_Core->Receive(Call(NetworkRPC::kReportRound, {RoomArg{std::int16_t{45}}}, "3"));
  m_Core->Receive(Call(NetworkRPC::kReportRound, {RoomArg{std::int16_t{46}}}, "2", true));
  m_Core->Receive(Call(NetworkRPC::kReportRound, {RoomArg{std::int16_t{-3}}}, "2", true));
  m_Core->Receive(Call(NetworkRPC::kReportRound, {RoomArg{std::int16_t{4}}}, "2", true));
  EXPECT_EQ(m_Core->RoundReported(), 9);
  // Once the client has raised a hash of its own, a report no longer moves its rejoin round.
  m_Core->HashVote(10, 1234);
  m_Match->SetRejoining(0);
  m_Core->Receive(Call(NetworkRPC::kReportRound, {RoomArg{std::int16_t{12}}}, "2", true));
  EXPECT_EQ(m_Core->RoundReported(), 12);
  EXPECT_FALSE(m_Match->Rejoining());
}

// Each refused message breaks the rules while the rest of the list stays plausible, and none may
// leave a trace: neither the received flag nor a match. The valid start at the end uses the same
// seats as the first refused one, so only the master flag makes the difference.
TEST_F(CoreTest, OnlyTheFirstValidStartFromTheMasterCounts) {
  auto start = [&](double time, std::vector<std::string> seats, std::vector<std::string> nicks, const std::string& from,
                   bool master) {
    m_Core->Receive(Call(NetworkRPC::kStartGame, {RoomArg{time}, RoomArg{std::move(seats)}, RoomArg{std::move(nicks)}}, from, master));
  };
  // The nick is the part before the first '#'. The third entry belongs to the third seat, so "-5"
  // is called "c" below.
  const std::vector<std::string> four{"a#1#1#0", "b#1#1#0", "c#1#1#0", "d#1#1#0"};
  start(50, {"1", "2", "-5", "-6"}, four, "2", false);                            // not the master
  start(50, {"1", "2", "-5", "-6"}, {"a", "b"}, "2", true);                        // lengths differ
  start(50, {"1", "2", "-5", "-5"}, four, "2", true);                              // an id sits twice
  start(50, {"1", "2", "-5", "-1"}, four, "2", true);                              // -1 is no bot id
  start(50, {"1", "2", "x", "-6"}, four, "2", true);                               // no number
  start(std::numeric_limits<double>::quiet_NaN(), {"1", "2", "-5", "-6"}, four, "2", true);
  start(50, std::vector<std::string>(9, "3"), std::vector<std::string>(9, "n#1#1#0"), "2", true);
  start(50, {}, {}, "2", true);
  EXPECT_FALSE(m_Core->StartReceived());
  EXPECT_FALSE(m_Match);
  start(50, {"1", "2", "-5", "-6"}, four, "2", true);
  ASSERT_TRUE(m_Core->StartReceived());
  EXPECT_EQ(m_Core->m_RoomPlayers, (std::vector<std::string>{"1", "2", "-5", "-6"}));
  EXPECT_EQ(m_Core->GetLinkorPlayerInfo("-5").nickName, "c");
  // An id that has no seat gives an empty entry instead of failing.
  EXPECT_EQ(m_Core->GetLinkorPlayerInfo("77").userId, "");
  // This one is valid too and comes from the master, but the start time 50 and the four seats of
  // the first stay.
  start(60, {"2", "1"}, {"x#1#1#0", "y#1#1#0"}, "2", true);  // a second start
  EXPECT_EQ(m_Core->m_StartGameTime, 50);
  EXPECT_EQ(m_Core->m_RoomPlayers.size(), 4u);
}

// A record is taken only if its brain is the seat of the human who sent it and its type is one
// that players may send. Several records can follow each other in one message; they are taken in
// order until the first that cannot be read.
TEST_F(CoreTest, RecordsAreTakenOnlyForTheSendersOwnSeatAndMalformedOnesEndTheMessage) {
  Start();
  ASSERT_TRUE(TickUntil([&] { return LevelState() == eQelAIState::Idle; }));
  auto send = [&](const std::vector<std::uint8_t>& bytes, const std::string& from) {
    m_Core->Receive(Call(NetworkRPC::kGameInput, {RoomArg{bytes}}, from));
  };
  auto concat = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<std::uint8_t> own2 = Record(QelInput_BuyExp(Ctx(), 2));
  send(Record(QelInput_BuyExp(Ctx(), 3)), "2");                              // for another seat
  // Brain 4 is the seat of "-7", so record and sender fit together. It is refused because a bot
  // does not send for itself.
  send(Record(QelInput_BuyExp(Ctx(), 4)), "-7");                             // a bot's id as sender
  send(Record(QelInput_BuyExp(Ctx(), 2)), "9");                              // no seat
  // The next four carry types that no peer may send, even where the brain in them is the sender's
  // own.
  send(Record(QelInput_StartGame(Ctx(), {"2"}, eGameMode::Pvp)), "2");       // the start
  send(Record(QelInput_Cheat(Ctx(), 2)), "2");
  send(Record(QelInput_GachaSpawnUnit(Ctx(), 2, {1001}, 1001)), "2");
  send(Record(QelInput_GachaStartBattle(Ctx())), "2");
  EXPECT_EQ(Waiting(), 0u);
  // A good record, then one cut short: the first is taken, the rest dropped.
  std::vector<std::uint8_t> cut = own2;
  cut.resize(cut.size() - 2);
  // One whole record followed by one that lacks its last two bytes: the first stays accepted. The
  // message after it does the same with an unknown type, so exactly two records are waiting in the
  // end.
  send(concat(own2, cut), "2");
  send(concat(own2, {0x63, 2, 0, 0, 0, 0}), "2");  // then an unknown type
  send({}, "2");
  send({0xff}, "2");
  EXPECT_EQ(Waiting(), 2u);
  // Wrong argument types never reach the decoder.
  m_Core->Receive(Call(NetworkRPC::kGameInput, {RoomArg{std::string("x")}}, "2"));
  // An unknown method name is ignored, here even with no arguments at all.
  m_Core->Receive(Call("RPC_Nothing", {}, "2"));
  EXPECT_EQ(Waiting(), 2u);
}

// Runs the vote queue against a real offline room, where a message sent comes straight back to the
// sender. That makes m_HashHistory the proof that a vote went out, and m_HashVoteToSend shows what
// still waits.
TEST_F(CoreTest, ASecondHashOfARoundReplacesTheQueuedOneAndVotesWaitSixSecondsOnTenthFrames) {
  plat::OfflineRoomService room;
  room.SetAuthUserId("1");
  ASSERT_TRUE(room.SetOfflineMode(true));
  ASSERT_TRUE(room.CreateRoom("offline", RoomnetSession::GetRoomOptions(4, true, true)));
  room.Pump();
  std::vector<plat::RoomObject> objects;
  // Collects the created objects, because the core has to be built with the view id that the room
  // gave to its object.
  struct Sink : plat::RoomCallbacks {
    std::vector<plat::RoomObject>* m_Objects;
    void OnRoomObjectCreated(const plat::RoomObject& o) override { m_Objects->push_back(o); }
  } sink;
  sink.m_Objects = &objects;
  room.SetCallbacks(&sink);
  ASSERT_TRUE(room.InstantiateRoomObject("Network/NetworkView"));
  ASSERT_EQ(objects.size(), 1u);
  NetworkRPC::Env env = MakeEnv();
  env.m_Room = &room;
  // Replaces the core of SetUp. Create() is a separate call, since the start message comes back
  // inside it and by then m_Core has to point to the new core.
  m_Core = std::make_unique<NetworkRPC>(env, objects[0].m_ViewId);
  m_Core->Create();
  ASSERT_TRUE(m_Core->StartReceived()) << "offline, the start message comes back at once";
  ASSERT_TRUE(m_Match);
  m_Match->Start(m_Core->m_RoomPlayers, eGameMode::Pve, 0);

  m_Core->HashVote(3, 111);
  m_Time += 2;
  // The hash of round 3 is replaced in its place at the front, and its wait starts again. Had the
  // six seconds run from the first hash, the vote would have gone out at frame 50 below, which is
  // 7 s after it.
  m_Core->HashVote(3, 222);
  m_Core->HashVote(4, 444);
  ASSERT_EQ(m_Core->m_HashVoteToSend.size(), 2u);
  EXPECT_EQ(m_Core->m_HashVoteToSend.front().m_HashVote, 222);
  EXPECT_EQ(m_Core->m_MaxHashVoteRound, 4);
  Frames(59);  // 5.9 s after the replacing vote
  EXPECT_TRUE(m_Core->m_HashHistory.empty());
  m_HasMe = false;
  // Frames 60 to 70. At 70 the votes are 7 s old and the frame number fits, so only the missing
  // own player holds them back.
  Frames(11);
  EXPECT_TRUE(m_Core->m_HashHistory.empty()) << "no vote goes out without the own player";
  m_HasMe = true;
  // Frames 71 to 79 have the own player again but no multiple of 10; frame 80 follows, and both
  // votes leave in that one update.
  Frames(9);
  EXPECT_TRUE(m_Core->m_HashHistory.empty()) << "only on frames divisible by 10";
  Frames(1);
  ASSERT_EQ(m_Core->m_HashHistory.count(3), 1u);
  ASSERT_EQ(m_Core->m_HashHistory.at(3).size(), 1u);
  EXPECT_EQ(m_Core->m_HashHistory.at(3).front().hash, 222);
  EXPECT_EQ(m_Core->m_HashHistory.at(4).front().hash, 444);
  EXPECT_TRUE(m_Core->m_HashVoteToSend.empty());
  // Offline nobody reports rounds, to the room or to the game server.
  EXPECT_EQ(m_Core->RoundReported(), 0);
  EXPECT_TRUE(m_Summaries.empty());
  // With the connection gone a vote is dropped all the same, and the box opens.
  m_Core->HashVote(5, 555);
  // An environment without a room stands for the lost connection.
  NetworkRPC::Env gone = MakeEnv();
  room.SetCallbacks(nullptr);
  // The old core goes first, because it holds the address of a room and a sink that are locals of
  // this test.
  m_Core.reset();
  m_Core = std::make_unique<NetworkRPC>(gone, 1);
  m_Core->m_SyncTimeTime = 100;  // no time sync in the way
  m_Core->HashVote(5, 555);
  const int boxes = m_Boxes;
  // 7 s cover the six seconds of waiting and also reach a frame divisible by 10. One lost vote
  // opens the box exactly once, counted from the value just before.
  Frames(70);
  EXPECT_TRUE(m_Core->m_HashVoteToSend.empty());
  EXPECT_EQ(m_Boxes, boxes + 1);
}

// Runs the offline start for both table sizes. Create() sends the start message and the offline
// room gives it back at once, so everything can be checked straight after it.
TEST_F(CoreTest, OfflineStartsSeatTheOwnUidAndThreeOrSevenBotsFiveSecondsAhead) {
  for (int size : {4, 8}) {
    // A clock of the test's own: the start is five seconds after the reading, however long the
    // creation itself takes on a loaded machine.
    plat::ManualClock roomClock;
    plat::OfflineRoomService room(plat::RoomClientSettings{&roomClock});
    room.SetAuthUserId("1");
    ASSERT_TRUE(room.SetOfflineMode(true));
    ASSERT_TRUE(room.CreateRoom("offline", RoomnetSession::GetRoomOptions(size, true, true)));
    room.Pump();
    struct Sink : plat::RoomCallbacks {
      int m_View = 0;
      void OnRoomObjectCreated(const plat::RoomObject& o) override { m_View = o.m_ViewId; }
    } sink;
    room.SetCallbacks(&sink);
    ASSERT_TRUE(room.InstantiateRoomObject("Network/NetworkView"));
    NetworkRPC::Env env = MakeEnv();
    env.m_Room = &room;
    // Drops the match of the pass before, so that every size begins without a battle.
    m_Match.reset();
    m_Core = std::make_unique<NetworkRPC>(env, sink.m_View);
    // Read before Create(). The manual clock does not move by itself, so the difference is exactly
    // the five seconds, give or take the rounding of the room clock to milliseconds.
    const double clock = room.ServerTime();
    m_Core->Create();
    ASSERT_TRUE(m_Core->StartReceived()) << size;
    EXPECT_NEAR(m_Core->m_StartGameTime - clock, 5.0, 0.002);
    ASSERT_EQ(m_Core->m_RoomPlayers.size(), static_cast<std::size_t>(size));
    EXPECT_EQ(m_Core->m_RoomPlayers[0], "1");
    // Bot ids begin at -2, as -1 is no bot id and would make the start message invalid.
    for (std::size_t i = 1; i < m_Core->m_RoomPlayers.size(); ++i)
      EXPECT_LE(std::stoll(m_Core->m_RoomPlayers[i]), -2) << m_Core->m_RoomPlayers[i];
    EXPECT_EQ(m_Core->m_PlayerDetailList.size(), m_Core->m_RoomPlayers.size());
    EXPECT_EQ(m_Core->m_PlayerDetailList[1].scandyNumToday, "0");
    // The fixture's core would outlive this pass, but it holds the address of a room that ends
    // with it.
    m_Core.reset();
    room.SetCallbacks(nullptr);
  }
}

// The room clock counts milliseconds in 32 bits and returns to 0 after 4294967.295 s. The start
// lies 7 s before that point and the clock reads 3.0 s after it, so about 10 s have passed,
// although plain subtraction would give a large negative number.
TEST_F(CoreTest, AStartTimeJustBeforeTheClockWrapsStartsWithTheTimeElapsedAcrossTheWrap) {
  plat::ManualClock clock;
  // The offline clock reads 4294957.296 s at 0 and wraps to 0 ten seconds on.
  plat::OfflineRoomService room(plat::RoomClientSettings{&clock, 4294967296u - 10000u});
  room.SetAuthUserId("1");
  ASSERT_TRUE(room.SetOfflineMode(true));
  ASSERT_TRUE(room.CreateRoom("offline", RoomnetSession::GetRoomOptions(4, true, true)));
  room.Pump();
  NetworkRPC::Env env = MakeEnv();
  env.m_Room = &room;
  m_Core = std::make_unique<NetworkRPC>(env, 1);
  // The core starts the game only when a battle exists. This match is never ticked and raises no
  // hashes, so it needs no callback.
  m_Match = std::make_unique<TestMatch>(nullptr);
  // Set by hand in place of a start message, which could not be placed so precisely before the
  // wrap.
  m_Core->m_StartGameTime = 4294967.295 - 7;
  clock.AdvanceSeconds(13);  // the room clock reads 3.0 now
  ASSERT_NEAR(room.ServerTime(), 3.0, 0.002);
  // A single update with no time step: the elapsed time can come only from the room clock. The
  // start time is 0 afterwards, which marks it as used.
  Frames(1, 0.0f);
  ASSERT_EQ(m_Started.size(), 1u);
  EXPECT_NEAR(m_Started[0], 10.0f, 0.01f);
  EXPECT_EQ(m_Core->m_StartGameTime, 0);
}

// An entry is id, rank and cards, separated by commas, and entries are joined by '|'. The rank is
// the place in the list, from 1. Cards 3, 7, 3 become "3:2.7:1": each id once with its count, in
// the order first seen. An empty board keeps its trailing comma, and no players give an empty
// string.
TEST(RoundSummary, EntriesInRankOrderWithTheBoardsCardsCountedByIdInFirstSeenOrder) {
  struct Case {
    std::vector<std::pair<std::string, std::vector<std::int16_t>>> players;
    const char* summary;
  } cases[] = {
      {{{"101", {3, 7, 3}}, {"-5", {}}, {"102", {12}}}, "101,1,3:2.7:1|-5,2,|102,3,12:1"},
      {{{"8", {4, 4}}}, "8,1,4:2"},  // card 4 at stars 1 and 2: one item of two
      {{{"-2147483648", {}}, {"-2", {}}}, "-2147483648,1,|-2,2,"},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NetworkRPC::FormatRoundSummary(c.players), c.summary);
}

// The format itself is pinned by the test above, so this one checks only what is read: the ranking
// order, the names and the board cards. Nothing ticks between building the expectation and the
// call, so both see the same state.
TEST_F(CoreTest, TheRoundSummaryReadsTheSimulationsRankingAndBoards) {
  Start({"1", "2", "-7", "-8"});
  // The fight of round 3 or later, so the summary is read from a match under way and not from its
  // first boards.
  ASSERT_TRUE(TickUntil([&] { return LevelState() == eQelAIState::Run && Level().m_DynamicStruct.m_Round >= 3; }));
  std::vector<std::pair<std::string, std::vector<std::int16_t>>> expected;
  for (QelBrainData_Player* p : QelAILibInterface::GetCurRankList(Ctx())) {
    std::vector<std::int16_t> cards;
    for (const auto& u : *p->m_DynamicStruct.BoardUnitInfoList()) cards.push_back(u.m_CardInfo.m_Id);
    expected.push_back({p->m_ConstData->m_SpawnStruct.m_Name, cards});
  }
  ASSERT_EQ(expected.size(), 4u);
  const std::string summary = NetworkRPC::RoundSummary(Ctx());
  EXPECT_EQ(summary, NetworkRPC::FormatRoundSummary(expected));
  // Bots are listed under their seat id like everybody else.
  EXPECT_NE(summary.find("-7,"), std::string::npos);
}

}  // namespace
}  // namespace sessiontest
