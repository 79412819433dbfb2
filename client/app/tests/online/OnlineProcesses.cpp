// Online play between client processes: a private nats-server with a room deployment, one
// qelserver issuing the room credentials, and headless qel processes (each its own device, with an
// account of its own, its frames at the real clock's pace, the clock itself sped up alike in all
// of them, its hands played by the auto-player) that log in, meet in one random room and play a
// match. They run on the real clock for tens of seconds, so they are registered as a step of
// their own (`ctest -C Online -L online`), never in the default run.
#include "client/app/tests/online/OnlineHarness.h"

namespace {

using namespace onlinetest;

// Four players meet in a random room of four and play the match to its end; each process votes
// every round with one hash, and the game server settles each player's result once.
TEST(QelOnlineProcesses, FourClientsPlayARandomRoomToTheEndWithOneHashPerRound) {
  OnlineMatch match({"alice", "bruno", "carla", "dario"}, {0});
  ASSERT_TRUE(match.ServerUp()) << "qelserver did not start";
  ASSERT_TRUE(match.StartAll(2)) << "not in one room: " << match.Log(0) << match.Log(1) << match.Log(2) << match.Log(3);
  const std::string room = RoomName(match.Log(0));
  const bool over = match.Until([&] {
    for (int i = 0; i < 4; ++i)
      if (!Has(match.Log(i), "qel: the match is over, home again")) return false;
    return true;
  }, std::chrono::seconds(330));
  for (int i = 0; i < 4; ++i) ExpectClean(match, i);
  ASSERT_TRUE(over) << "the match did not end";
  const int rounds = CheckVotes(match, {0, 1, 2, 3});
  std::printf("room %s: %d rounds voted by all four\n", room.c_str(), rounds);
  EXPECT_GE(rounds, 4);
  // The hands bought cards through the match, round after round, not just once.
  int bought = 0;
  const std::string hands = match.Log(0);
  const std::regex shop(R"(auto-play went through the shop of round \d+ \((\d+) cards)");
  for (auto it = std::sregex_iterator(hands.begin(), hands.end(), shop); it != std::sregex_iterator(); ++it)
    bought = std::stoi((*it)[1].str());
  EXPECT_GE(bought, 4) << "cards the hands put onto the board";

  // The game server holds one settled result per player, with places 1 to 4: all are settled by
  // the final summary, or, when the match ended with no round left to report, by the first
  // request of theirs (an idle client's heartbeat every 10 s) after the summary's 30 s wait.
  const auto settled = [&] {
    GameStore store(match.Db().string());
    SqliteStatement rows(store.Db(), "SELECT COUNT(*) FROM match_players WHERE settled = 1");
    return rows.Step() && rows.Int(0) >= 4;
  };
  EXPECT_TRUE(match.Until(settled, std::chrono::seconds(60)));
  GameStore store(match.Db().string());
  SqliteStatement rows(store.Db(), "SELECT uid, settled, rank FROM match_players ORDER BY rank");
  std::vector<int> ranks;
  std::set<std::int64_t> uids;
  while (rows.Step()) {
    EXPECT_EQ(rows.Int(1), 1) << "uid " << rows.Int(0) << " not settled";
    ranks.push_back(static_cast<int>(rows.Int(2)));
    uids.insert(rows.Int(0));
  }
  EXPECT_EQ(ranks, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(uids.size(), 4u);
  SqliteStatement ends(store.Db(), "SELECT COUNT(*) FROM match_ends");
  ASSERT_TRUE(ends.Step());
  EXPECT_EQ(ends.Int(0), 1);
}


// Until every player in `who` has voted on `round` (in the logs of all its processes).
bool AllVoted(const OnlineMatch& match, const std::vector<int>& who, int round, std::chrono::seconds limit) {
  return match.Until([&] {
    for (int i : who)
      if (match.VotedRound(i) < round) return false;
    return true;
  }, limit);
}

// The players of the room ("p<id>") who sent its round summaries to the game server (its masters).
std::set<std::int64_t> Reporters(const std::filesystem::path& db, const std::string& room) {
  GameStore store(db.string());
  SqliteStatement rows(store.Db(), "SELECT DISTINCT uid FROM round_summaries WHERE room_id = ?");
  rows.Bind(1, static_cast<std::int64_t>(std::stoll(room.substr(1))));
  std::set<std::int64_t> uids;
  while (rows.Step()) uids.insert(rows.Int(0));
  return uids;
}

// A player's process killed at round 4 and started again: the login's rejoin question is
// answered Yes, the client catches up with the running match behind the loading view and votes
// what the others voted on the rounds after.
TEST(QelOnlineProcesses, AClientKilledAtRoundFourRejoinsAndVotesTheSameHashes) {
  OnlineMatch match({"alice", "bruno", "carla", "dario"}, {0, 1});
  ASSERT_TRUE(match.ServerUp()) << "qelserver did not start";
  ASSERT_TRUE(match.StartAll(2)) << "not in one room: " << match.Log(0) << match.Log(1) << match.Log(2) << match.Log(3);
  ASSERT_TRUE(AllVoted(match, {1}, 4, std::chrono::seconds(60))) << match.Log(1);
  match.Kill(1);
  const int left = match.VotedRound(0);
  match.Start(1, 0);
  ASSERT_TRUE(match.Until([&] { return Has(match.Current(1), "answered the rejoin question with Yes"); }, std::chrono::seconds(60)))
      << match.Current(1);
  // The rejoined process votes the rounds it caught up on and two rounds the others played on
  // after it came back.
  ASSERT_TRUE(match.Until([&] {
    int round = 0;
    for (const auto& [r, hash] : VoteLines(match.Current(1))) round = std::max(round, r);
    return round >= left + 2;
  }, std::chrono::seconds(90))) << match.Current(1);
  for (int i = 0; i < 4; ++i) ExpectClean(match, i);
  EXPECT_FALSE(Has(match.Current(1), "qel: started mode")) << "the restarted client started a new match";
  EXPECT_EQ(RoomName(match.Current(1)), RoomName(match.Log(0))) << match.Current(1);
  // One hash per round in all four (a round voted before the kill and again after the catch-up
  // included): the four rounds before the kill and at least one after the rejoin voted by all.
  EXPECT_GE(CheckVotes(match, {0, 1, 2, 3}), 5);
}

// The master's process is killed: another player becomes the room's master, reports the rounds
// to the game server from then on, and the three left vote on with one hash per round.
TEST(QelOnlineProcesses, TheMastersProcessKilledTheOthersPlayOnUnderANewMaster) {
  OnlineMatch match({"alice", "bruno", "carla", "dario"}, {0, 1});
  ASSERT_TRUE(match.ServerUp()) << "qelserver did not start";
  ASSERT_TRUE(match.StartAll(2)) << "not in one room: " << match.Log(0) << match.Log(1) << match.Log(2) << match.Log(3);
  ASSERT_TRUE(AllVoted(match, {0, 1, 2, 3}, 4, std::chrono::seconds(60))) << match.Log(0);
  ASSERT_EQ(Reporters(match.Db(), RoomName(match.Log(1))).size(), 1u) << "one master reported the first rounds";
  match.Kill(0);
  const int left = match.VotedRound(1);
  ASSERT_TRUE(AllVoted(match, {1, 2, 3}, left + 4, std::chrono::seconds(90))) << match.Log(1);
  for (int i = 1; i < 4; ++i) ExpectClean(match, i);
  EXPECT_GE(CheckVotes(match, {1, 2, 3}), left + 4);
  EXPECT_EQ(Reporters(match.Db(), RoomName(match.Log(1))).size(), 2u) << "a new master reported the rounds after";
}

// nats-server is killed at round 4 and started again on its port and store: every client
// reconnects to its room and the four vote on with one hash per round.
TEST(QelOnlineProcesses, ARestartedNatsServerLosesNoClientAndNoHash) {
  OnlineMatch match({"alice", "bruno", "carla", "dario"}, {0, 1});
  ASSERT_TRUE(match.ServerUp()) << "qelserver did not start";
  ASSERT_TRUE(match.StartAll(2)) << "not in one room: " << match.Log(0) << match.Log(1) << match.Log(2) << match.Log(3);
  ASSERT_TRUE(AllVoted(match, {0, 1, 2, 3}, 4, std::chrono::seconds(60))) << match.Log(0);
  match.Nats().Kill();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  match.Nats().Start();
  int left = 0;
  for (int i = 0; i < 4; ++i) left = std::max(left, match.VotedRound(i));
  ASSERT_TRUE(AllVoted(match, {0, 1, 2, 3}, left + 4, std::chrono::seconds(90))) << match.Log(0);
  for (int i = 0; i < 4; ++i) {
    ExpectClean(match, i);
    EXPECT_FALSE(Has(match.Log(i), "OnLeftRoom()")) << match.Name(i) << match.Log(i);
  }
  EXPECT_GE(CheckVotes(match, {0, 1, 2, 3}), left + 4);
}

}  // namespace
