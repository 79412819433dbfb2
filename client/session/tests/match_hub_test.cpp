// Whole matches of several clients in one process on the in-process hub with seeded latency and
// jitter: each client runs its own simulation from the inputs the room relays, and they agree on
// every round's hash; an input lost on the way to one client makes exactly that one leave; a client
// that leaves and rejoins catches up from the room's buffer and votes the same hashes again; forged
// messages change nothing; a client whose battle scene loads past the start takes the inputs sent
// meanwhile; a client rebuilt from the buffer after round 4 votes the live hashes however late its
// scene loads or the inputs arrive.
#include <gtest/gtest.h>

#include <ostream>
#include <set>

#include "client/session/tests/MatchTestKit.h"
#include "simulation/state/QelInput.h"

namespace sessiontest {
namespace {

plat::RoomLinkFaults Latency() {
  plat::RoomLinkFaults f;
  f.m_LatencySeconds = 0.03;
  f.m_JitterSeconds = 0.05;
  return f;
}

std::vector<MatchPlayer*> AddHumans(MatchWorld& world, int count, int firstUid = 700) {
  std::vector<MatchPlayer*> players;
  for (int i = 0; i < count; ++i) players.push_back(&world.Add(std::to_string(firstUid + i)));
  return players;
}

// Every player's simulation raised the same hash for every round they both raised.
void ExpectSameHashes(const std::vector<MatchPlayer*>& players, int minRounds) {
  const std::map<int, std::int32_t>& first = players.front()->m_Match->Hashes();
  EXPECT_GE(static_cast<int>(first.size()), minRounds);
  for (MatchPlayer* p : players) {
    for (const auto& [round, hash] : p->m_Match->Hashes()) {
      const auto theirs = first.find(round);
      ASSERT_NE(theirs, first.end()) << p->Uid() << " round " << round;
      EXPECT_EQ(hash, theirs->second) << p->Uid() << " round " << round;
    }
  }
}

class WholeMatch : public ::testing::TestWithParam<int> {};

TEST_P(WholeMatch, HumansAndBotsPlayToTheEndWithTheSameHashEveryRound) {
  const int humans = GetParam();
  MatchWorld world(WorldKind::Hub, 40 + static_cast<std::uint64_t>(humans), Latency());
  std::vector<MatchPlayer*> players = AddHumans(world, humans);
  ASSERT_TRUE(world.StartRandomMatch(players, 4));
  if (kSanitized) {
    ASSERT_TRUE(world.RunUntil([&] { return players[0]->m_Match->Round() >= 12; }, 1200)) << "the sanitizer build plays 11 rounds";
  } else {
    ASSERT_TRUE(world.RunToGameEnd(3600));
  }
  world.Run(10);  // the last votes go out

  MatchPlayer& master = *players.front();
  EXPECT_EQ(master.Core().m_RoomPlayers.size(), 4u);
  for (MatchPlayer* p : players) {
    EXPECT_EQ(p->Core().m_RoomPlayers, master.Core().m_RoomPlayers) << p->Uid();
    EXPECT_LT(p->m_QuitAt, 0) << p->Uid() << " left the match";
    EXPECT_GT(p->m_InputsSent, 20) << p->Uid();
    EXPECT_EQ(p->m_Match->GameEnds(), kSanitized ? 0 : 1) << p->Uid();
    EXPECT_EQ(p->m_ConnectionBoxes, 0);
  }
  ExpectSameHashes(players, 10);
  // Every human's vote of every round reached every client, and they all agree.
  const int rounds = static_cast<int>(master.m_Match->Hashes().size());
  for (MatchPlayer* p : players) {
    for (const auto& [round, votes] : p->Core().m_HashHistory) {
      EXPECT_EQ(static_cast<int>(votes.size()), humans) << p->Uid() << " round " << round;
      for (const NetworkRPC::HashInfo& v : votes) EXPECT_EQ(v.hash, master.m_Match->Hashes().at(round));
    }
    EXPECT_GE(static_cast<int>(p->Core().m_HashHistory.size()), rounds - 1) << p->Uid();
    EXPECT_EQ(p->Core().RoundReported(), master.Core().RoundReported()) << p->Uid();
  }
  // The master reports each round once, to the room and to the game server; nobody else does.
  EXPECT_EQ(master.Core().RoundReported(), rounds);
  EXPECT_EQ(static_cast<int>(master.m_Summaries.size()), rounds);
  for (std::size_t i = 1; i < players.size(); ++i) EXPECT_TRUE(players[i]->m_Summaries.empty());
  for (const std::string& summary : master.m_Summaries)
    EXPECT_EQ(std::count(summary.begin(), summary.end(), '|'), 3) << summary;
}

INSTANTIATE_TEST_SUITE_P(Session, WholeMatch, ::testing::Values(2, 3),
                         [](const auto& info) { return std::to_string(info.param) + "Humans"; });

TEST(SessionMatch, AnInputLostOnTheWayToOneClientMakesExactlyThatOneLeave) {
  // The fourth client never hears the first player's first card purchase: its simulation goes
  // its own way, and the four votes of a round come out A, A, A, B.
  plat::RoomLinkFaults faults = Latency();
  MatchWorld world(WorldKind::Hub, 51, faults);
  std::vector<MatchPlayer*> players = AddHumans(world, 3);
  bool dropped = false;
  faults.m_DropIncomingCall = [&dropped](const plat::RoomEvCall& call) {
    if (dropped || call.m_Method != NetworkRPC::kGameInput || call.m_Sender.m_UserId != "700") return false;
    const std::vector<std::uint8_t> bytes = std::get<std::vector<std::uint8_t>>(plat::DecodeRoomArgs(call.m_Args)[0]);
    if (bytes.empty() || bytes[0] != static_cast<std::uint8_t>(eQelInput::QelInput_PickUpCard)) return false;
    dropped = true;
    return true;
  };
  world.Sessions().SetFaults(faults);
  players.push_back(&world.Add("703"));
  ASSERT_TRUE(world.StartRandomMatch(players, 4));
  MatchPlayer& odd = *players[3];
  ASSERT_TRUE(world.RunUntil([&] { return odd.m_QuitAt >= 0; }, 600));
  ASSERT_TRUE(dropped);

  // The round whose votes first disagreed: four of them, and only its own like its own.
  int round = 0;
  for (const auto& [r, votes] : odd.Core().m_HashHistory) {
    std::set<std::int32_t> hashes;
    for (const NetworkRPC::HashInfo& v : votes) hashes.insert(v.hash);
    if (hashes.size() > 1) {
      round = r;
      break;
    }
  }
  ASSERT_GT(round, 0);
  const std::vector<NetworkRPC::HashInfo>& votes = odd.Core().m_HashHistory.at(round);
  EXPECT_EQ(votes.size(), 4u);
  int agreeWithOdd = 0;
  for (const NetworkRPC::HashInfo& v : votes) agreeWithOdd += v.hash == odd.m_Match->Hashes().at(round) ? 1 : 0;
  EXPECT_EQ(agreeWithOdd, 1) << "A, A, A, B";
  world.Run(10);
  EXPECT_FALSE(odd.m_Client->Room().InRoom());
  for (int i = 0; i < 3; ++i) EXPECT_LT(players[static_cast<std::size_t>(i)]->m_QuitAt, 0) << "the agreeing three stay";
  ExpectSameHashes({players[0], players[1], players[2]}, round);
  const std::string problem = "Hash Sync Problem with ";
  EXPECT_TRUE(std::any_of(world.Sessions().m_LogCapture.Entries().begin(), world.Sessions().m_LogCapture.Entries().end(),
                          [&](const plat::LogEntry& e) { return e.m_Text.rfind(problem, 0) == 0; }));
}

TEST(SessionMatch, AClientWhoseSceneLoadsPastTheStartTakesTheInputsSentMeanwhile) {
  // The third client's battle scene is still loading when the match starts: the others' inputs
  // of the first seconds reach it before its simulation starts, which then catches up from 0.
  MatchWorld world(WorldKind::Hub, 71, Latency());
  std::vector<MatchPlayer*> players = AddHumans(world, 3);
  MatchPlayer& late = *players[2];
  late.m_LoadSeconds = 20;
  ASSERT_TRUE(world.StartRandomMatch(players, 4, 60));
  EXPECT_GT(late.m_Match->Elapsed(), 5.0f) << "it started late";
  ASSERT_TRUE(world.RunUntil([&] { return late.m_Match->Round() >= 5; }, 900));
  world.Run(10);  // the votes of round 4 go out
  EXPECT_LT(late.m_QuitAt, 0) << "it left the match";
  ExpectSameHashes(players, 4);
  for (MatchPlayer* p : players) EXPECT_GE(static_cast<int>(p->m_Match->Hashes().size()), 4) << p->Uid();
  for (const plat::LogEntry& e : world.Sessions().m_LogCapture.Entries())
    EXPECT_EQ(e.m_Text.find("rollback failed"), std::string::npos) << e.m_Text;
}

TEST(SessionMatch, AClientThatLeavesAtRound5RejoinsCatchesUpAndVotesTheSameHashes) {
  MatchWorld world(WorldKind::Hub, 61, Latency());
  std::vector<MatchPlayer*> players = AddHumans(world, 3);
  ASSERT_TRUE(world.StartRandomMatch(players, 4));
  ASSERT_TRUE(world.RunUntil([&] { return players[2]->m_Match->Round() >= 5; }, 900));
  const std::string room = players[0]->m_Client->Room().CurrentRoomName();
  world.Kill(*players[2]);
  players.pop_back();
  world.Run(20);

  MatchPlayer& back = world.Add("702");
  back.S().Rejoin(room);
  ASSERT_TRUE(world.RunUntil([&] { return back.m_Match && back.m_Match->Started(); }, 30));
  const int reported = back.Core().RoundReported();
  EXPECT_GE(reported, 4) << "the buffered reports say how far the match has gone (round 4 ended before it left)";
  EXPECT_EQ(reported, players[0]->Core().RoundReported());
  EXPECT_TRUE(back.m_Match->Rejoining());
  ASSERT_TRUE(world.RunUntil([&] { return !back.m_Match->Rejoining(); }, 60)) << "it catches up";
  EXPECT_TRUE(back.m_Match->Hashes().empty() || back.m_Match->Hashes().begin()->first >= reported)
      << "no hash of the rounds it replayed";
  ASSERT_TRUE(world.RunUntil([&] { return back.m_Match->Hashes().size() >= 3; }, 600));
  world.Run(10);
  players.push_back(&back);
  ExpectSameHashes(players, 5);
  // Its votes are in every other client's history and agree.
  for (const auto& [round, hash] : back.m_Match->Hashes()) {
    const auto votes = players[0]->Core().m_HashHistory.find(round);
    if (votes == players[0]->Core().m_HashHistory.end()) continue;
    bool found = false;
    for (const NetworkRPC::HashInfo& v : votes->second) found |= v.player == "702" && v.hash == hash;
    EXPECT_TRUE(found) << "round " << round;
  }
  for (MatchPlayer* p : players) EXPECT_LT(p->m_QuitAt, 0) << p->Uid();
  EXPECT_GT(back.m_InputsSent, 0) << "it plays on";
}

// A client that leaves after round 4, when every player has bought and placed cards, comes back as
// a new process for the same player: its simulation is rebuilt from the room's buffer (its own
// earlier buys and the others' among them) and must vote the live clients' hashes from the first
// round it raises. The cases vary what differed in the runs that once parted: how long the new
// client's scene loads, and how late the inputs reach everyone (live clients then roll back
// while the rejoined one files the whole buffer ahead of its frame).
struct RejoinCase {
  const char* m_Name;
  std::uint64_t m_Seed;
  float m_LoadSeconds;
  double m_Latency;
  double m_Jitter;
};

void PrintTo(const RejoinCase& c, std::ostream* os) { *os << c.m_Name; }

class RejoinAfterRound4 : public ::testing::TestWithParam<RejoinCase> {};

TEST_P(RejoinAfterRound4, TheRebuiltSimulationVotesTheLiveHashes) {
  const RejoinCase& c = GetParam();
  plat::RoomLinkFaults faults;
  faults.m_LatencySeconds = c.m_Latency;
  faults.m_JitterSeconds = c.m_Jitter;
  MatchWorld world(WorldKind::Hub, c.m_Seed, faults);
  std::vector<MatchPlayer*> players = AddHumans(world, 3);
  ASSERT_TRUE(world.StartRandomMatch(players, 4));
  ASSERT_TRUE(world.RunUntil([&] { return players[1]->m_Match->Round() >= 5; }, 900));
  for (MatchPlayer* p : players) EXPECT_GT(p->m_InputsSent, 5) << p->Uid() << " played the first rounds";
  const std::string room = players[0]->m_Client->Room().CurrentRoomName();
  world.Kill(*players[1]);
  players.erase(players.begin() + 1);
  world.Run(3);

  MatchPlayer& back = world.Add("701");
  back.m_LoadSeconds = c.m_LoadSeconds;
  back.S().Rejoin(room);
  ASSERT_TRUE(world.RunUntil([&] { return back.m_Match && back.m_Match->Started(); }, 60));
  ASSERT_TRUE(world.RunUntil([&] { return !back.m_Match->Rejoining(); }, 120)) << "it catches up";
  // Once caught up, its clock is the live clients' clock: a client whose clock ran ahead would
  // raise a round's hash before the last inputs of that round reached it, and vote it.
  ASSERT_TRUE(world.RunUntil([&] { return back.m_Match->Elapsed() - back.m_Match->FrameTime() < 0.5f; }, 120));
  world.Run(5);
  EXPECT_NEAR(back.m_Match->Elapsed(), players[0]->m_Match->Elapsed(), 1.5f) << "the rejoined client's clock";
  EXPECT_NEAR(back.m_Match->FrameTime(), players[0]->m_Match->FrameTime(), 1.5f) << "the rejoined client's simulation";
  ASSERT_TRUE(world.RunUntil([&] { return back.m_Match->Hashes().size() >= 3; }, 600));
  world.Run(10);
  ASSERT_FALSE(back.m_Match->Hashes().empty());
  const std::map<int, std::int32_t>& live = players[0]->m_Match->Hashes();
  int compared = 0;
  for (const auto& [round, hash] : back.m_Match->Hashes()) {
    const auto theirs = live.find(round);
    if (theirs == live.end()) continue;
    ++compared;
    EXPECT_EQ(hash, theirs->second) << "round " << round;
  }
  EXPECT_GE(compared, 3) << "rounds both the rejoined and a live client raised";
  ExpectSameHashes({players[0], players[1]}, 5);
  for (MatchPlayer* p : players) EXPECT_LT(p->m_QuitAt, 0) << p->Uid();
  EXPECT_LT(back.m_QuitAt, 0) << "the rejoined client left the match";
  for (const plat::LogEntry& e : world.Sessions().m_LogCapture.Entries())
    EXPECT_EQ(e.m_Text.find("rollback failed"), std::string::npos) << e.m_Text;
}

INSTANTIATE_TEST_SUITE_P(Session, RejoinAfterRound4,
                         ::testing::Values(RejoinCase{"QuickLoad", 81, 0, 0.03, 0.05},
                                           RejoinCase{"SlowLoad", 82, 12, 0.03, 0.05},
                                           RejoinCase{"LateInputs", 83, 2, 0.2, 0.25},
                                           RejoinCase{"SlowLoadLateInputs", 84, 20, 0.2, 0.25}),
                         [](const auto& info) { return std::string(info.param.m_Name); });

}  // namespace
}  // namespace sessiontest

namespace sessiontest {
namespace {

// One of the humans runs a modified client: besides its own honest traffic it sends every forgery
// of the list through its room service. Every client (its own core too) refuses them all alike,
// and the match goes on with the same hash every round.
TEST(SessionMatch, ForgedMessagesChangeNothingAndTheMatchGoesOn) {
  MatchWorld world(WorldKind::Hub, 71, Latency());
  std::vector<MatchPlayer*> players = AddHumans(world, 3);
  ASSERT_TRUE(world.StartRandomMatch(players, 4));
  MatchPlayer& master = *players[0];
  MatchPlayer& forger = *players[1];
  ASSERT_TRUE(master.m_Client->Room().IsMasterClient());
  ASSERT_TRUE(world.RunUntil([&] { return master.m_Match->Round() >= 2; }, 300));

  plat::RoomService& room = forger.m_Client->Room();
  const int view = forger.Core().ViewId();
  QelContext& ctx = *forger.m_Match->Context();
  auto bytes = [](const QelInput& input) {
    QelByteWriteStream s;
    input.WriteToStream(s);
    return s.Result();
  };
  auto rpc = [&](const char* method, plat::RoomRpcTarget target, plat::RoomArgs args) {
    EXPECT_TRUE(room.Rpc(view, method, target, args)) << method;
  };
  const auto buffered = plat::RoomRpcTarget::AllBufferedViaServer;
  // Inputs for other seats (the master's and a bot's), and kinds no player sends.
  rpc(NetworkRPC::kGameInput, buffered, {plat::RoomArg{bytes(QelInput_PickUpCard(ctx, 1, 0))}});
  rpc(NetworkRPC::kGameInput, buffered, {plat::RoomArg{bytes(QelInput_BuyExp(ctx, 4))}});
  rpc(NetworkRPC::kGameInput, buffered, {plat::RoomArg{bytes(QelInput_StartGame(ctx, {"701"}, eGameMode::Pvp))}});
  rpc(NetworkRPC::kGameInput, buffered, {plat::RoomArg{bytes(QelInput_Cheat(ctx, 2))}});
  rpc(NetworkRPC::kGameInput, buffered, {plat::RoomArg{bytes(QelInput_GachaStartBattle(ctx))}});
  rpc(NetworkRPC::kGameInput, buffered, {plat::RoomArg{std::vector<std::uint8_t>{0x63, 9, 9}}});
  // A new start from a non-master, with other seats.
  rpc(NetworkRPC::kStartGame, buffered,
      {plat::RoomArg{1.0}, plat::RoomArg{std::vector<std::string>{"701", "-9"}}, plat::RoomArg{std::vector<std::string>{"a#1#1#0", "b#1#1#0"}}});
  // Votes in the master's name and from no seat; a late round reported by a non-master.
  for (std::int16_t r = 1; r <= 6; ++r)
    rpc(NetworkRPC::kHashVote, plat::RoomRpcTarget::AllDirect, {plat::RoomArg{std::string("700")}, plat::RoomArg{r}, plat::RoomArg{std::int32_t{12345}}});
  rpc(NetworkRPC::kReportRound, buffered, {plat::RoomArg{std::int16_t{45}}});
  // A flood of time syncs far ahead, and resumes for the others.
  for (int i = 0; i < 30; ++i) rpc(NetworkRPC::kSyncTime, plat::RoomRpcTarget::Others, {plat::RoomArg{5000.0f}});
  for (std::int32_t uid : {700, 702}) rpc(NetworkRPC::kResumeGame, plat::RoomRpcTarget::AllViaServer, {plat::RoomArg{uid}});
  // And the master, honest, does not start the match twice either.
  EXPECT_TRUE(master.m_Client->Room().Rpc(master.Core().ViewId(), NetworkRPC::kStartGame, buffered,
                                          {plat::RoomArg{2.0}, plat::RoomArg{std::vector<std::string>{"700"}}, plat::RoomArg{std::vector<std::string>{"a#1#1#0"}}}));

  ASSERT_TRUE(world.RunUntil([&] { return master.m_Match->Round() >= 8; }, 600));
  world.Run(10);
  for (MatchPlayer* p : players) {
    EXPECT_LT(p->m_QuitAt, 0) << p->Uid();
    EXPECT_EQ(p->Core().m_RoomPlayers.size(), 4u) << p->Uid();
    EXPECT_LT(p->Core().RoundReported(), 45) << p->Uid();
    EXPECT_FALSE(p->m_Match->Paused()) << p->Uid();
  }
  ExpectSameHashes(players, 7);
  // The forged votes stand nowhere; the master's own votes do.
  for (MatchPlayer* p : players)
    for (const auto& [round, votes] : p->Core().m_HashHistory)
      for (const NetworkRPC::HashInfo& v : votes) EXPECT_NE(v.hash, 12345) << p->Uid() << " round " << round;
}

// A friend room for three humans with two bots ("b" = "5") whose third guest never comes: after
// 12 s the host starts with four seats.
TEST(SessionMatch, AFriendRoomOfFiveSeatsStartsWithTheTwoHumansWhoCameAndBothBots) {
  MatchWorld world(WorldKind::Hub, 81, Latency());
  MatchPlayer& host = world.Add("710");
  MatchPlayer& guest = world.Add("711");
  host.m_Client->m_FriendRoomId = 5;
  host.S().CreateFriendlyBattle("5", 3, 2);
  ASSERT_TRUE(world.RunUntil([&] { return host.m_Client->Room().InRoom(); }, 10));
  guest.S().JoinFriendlyBattle("5");
  ASSERT_TRUE(world.RunUntil([&] { return host.m_Match && guest.m_Match; }, 30));
  const std::vector<std::string>& seats = guest.Core().m_RoomPlayers;
  ASSERT_EQ(seats.size(), 4u);
  EXPECT_EQ(seats[0], "710");
  EXPECT_EQ(seats[1], "711");
  EXPECT_LE(std::stoll(seats[2]), -2);
  EXPECT_LE(std::stoll(seats[3]), -2);
  EXPECT_EQ(host.Core().m_RoomPlayers, seats);
  // The started room keeps to its seats: the third guest, late, is refused.
  MatchPlayer& late = world.Add("712");
  late.S().JoinFriendlyBattle("5");
  ASSERT_TRUE(world.RunUntil([&] { return late.m_Client->Has("box 12"); }, 10));
  EXPECT_FALSE(late.m_Client->Room().InRoom());
  ASSERT_TRUE(world.RunUntil([&] { return host.m_Match->Hashes().size() >= 2; }, 200));
  ExpectSameHashes({&host, &guest}, 2);
}

}  // namespace
}  // namespace sessiontest

namespace sessiontest {
namespace {

// The master reads its bot seats at the start: a value that holds no bot id (a real user's, -1,
// a second copy) is left out, and a seat count outside 1 to 8 counts as the room's size.
TEST(SessionMatch, TheMasterSeatsOnlyBotIdsAndASeatCountOfOneToEight) {
  MatchWorld world(WorldKind::Hub, 91, Latency());
  MatchPlayer& a = world.Add("730");
  MatchPlayer& b = world.Add("731");
  for (MatchPlayer* p : {&a, &b}) {
    p->S().Players_In_Room = 4;
    p->S().Hooks().OpenMatchMaking = nullptr;  // no lobby: the test seats the bots
  }
  a.S().JoinRandom();
  ASSERT_TRUE(world.RunUntil([&] { return a.m_Client->Room().InRoom(); }, 10));
  b.S().JoinRandom();
  ASSERT_TRUE(world.RunUntil([&] { return a.m_Client->Room().CurrentRoomPlayerCount() == 2; }, 10));
  plat::RoomService& room = a.m_Client->Room();
  room.SetCurrentRoomProperty("b", "99");
  room.SetCurrentRoomProperty("b0", "731$Impostor#1#1#0");
  room.SetCurrentRoomProperty("b1", "-1$Minus#1#1#0");
  room.SetCurrentRoomProperty("b2", "-77$Bot#1#1#0");
  room.SetCurrentRoomProperty("b3", "-77$Twin#1#1#0");
  room.SetCurrentRoomProperty("b4", "55$Human#1#1#0");
  ASSERT_TRUE(world.RunUntil([&] { return a.m_Match && b.m_Match; }, 10));
  EXPECT_EQ(b.Core().m_RoomPlayers, (std::vector<std::string>{"730", "731", "-77"}));
  EXPECT_EQ(b.Core().GetLinkorPlayerInfo("-77").nickName, "Bot");
}

}  // namespace
}  // namespace sessiontest

#include "platform/room/HubRoomService.h"

namespace sessiontest {
namespace {

// A client whose link breaks mid-match sees its room and its network object go; when its service
// brings the connection back and joins the room again by name (the buffered log replays), the
// session takes it for a rejoin: the match is caught up from the buffer, not started afresh, and
// the client votes the same hashes as the others.
TEST(SessionMatch, ALostConnectionBroughtBackIsARejoinOfTheRunningMatch) {
  MatchWorld world(WorldKind::Hub, 101, Latency());
  std::vector<MatchPlayer*> players = AddHumans(world, 3, 740);
  ASSERT_TRUE(world.StartRandomMatch(players, 4));
  ASSERT_TRUE(world.RunUntil([&] { return players[0]->m_Match->Round() >= 3; }, 600));
  MatchPlayer& lost = *players[2];
  const std::string room = lost.m_Client->Room().CurrentRoomName();
  auto& hub = dynamic_cast<plat::HubRoomService&>(lost.m_Client->Room());
  world.Sessions().Network()->Cut(*hub.Connection());
  ASSERT_TRUE(world.RunUntil([&] { return !lost.m_Core && !lost.m_Client->Room().IsConnected(); }, 5));
  EXPECT_TRUE(lost.m_Client->Has("loading-")) << "the disconnection closes the loading view";
  EXPECT_FALSE(lost.S().isRejoin);

  // What an automatic reconnect does: connect, then join the room by name.
  lost.S().Connect();
  ASSERT_TRUE(world.RunUntil([&] { return lost.m_Client->Room().IsConnectedAndReady(); }, 5));
  ASSERT_TRUE(lost.m_Client->Room().JoinRoom(room));
  ASSERT_TRUE(world.RunUntil([&] { return lost.m_Match && lost.m_Match->Started(); }, 30));
  EXPECT_TRUE(lost.S().isRejoin);
  EXPECT_GE(lost.Core().RoundReported(), 2);
  ASSERT_TRUE(world.RunUntil([&] { return lost.m_Match->Hashes().size() >= 2; }, 600));
  world.Run(10);
  ExpectSameHashes(players, 3);
  for (MatchPlayer* p : players) EXPECT_LT(p->m_QuitAt, 0) << p->Uid();
}

}  // namespace
}  // namespace sessiontest
