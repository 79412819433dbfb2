// A match of three humans and a bot on a real nats-server started by the test: the start at one
// room time, every input relayed through the room's stream, and the same hash every round; and a
// client killed after round 4 whose successor rebuilds the match from the stream's history.
#include <gtest/gtest.h>

#include "client/session/tests/MatchTestKit.h"

namespace sessiontest {
namespace {

TEST(SessionMatchOnNats, ThreeHumansAndABotAgreeOnEveryRoundsHash) {
  MatchWorld world(WorldKind::Nats, 91);
  std::vector<MatchPlayer*> players;
  for (const char* uid : {"720", "721", "722"}) players.push_back(&world.Add(uid));
  // Four seats are asked for with only three humans on hand, which leaves one for the bot.
  ASSERT_TRUE(world.StartRandomMatch(players, 4));
  ASSERT_TRUE(world.RunUntil([&] { return players[0]->m_Match->Round() >= 6; }, 400));
  // The wait above watches only the first player, so this extra time lets the other clients finish
  // the same rounds and lets the last votes arrive.
  world.Run(10);
  const std::map<int, std::int32_t>& hashes = players[0]->m_Match->Hashes();
  EXPECT_GE(hashes.size(), 5u);
  for (MatchPlayer* p : players) {
    // A negative m_QuitAt means the client has not left the match.
    EXPECT_LT(p->m_QuitAt, 0) << p->Uid();
    EXPECT_GT(p->m_InputsSent, 10) << p->Uid();
    EXPECT_EQ(p->Core().m_RoomPlayers, players[0]->Core().m_RoomPlayers);
    for (const auto& [round, hash] : p->m_Match->Hashes()) {
      // A round the first player lacks ends the test here, because at() on the next line would
      // throw for it. A client that raised fewer rounds than the first player still passes.
      ASSERT_TRUE(hashes.count(round)) << p->Uid() << " round " << round;
      EXPECT_EQ(hash, hashes.at(round)) << p->Uid() << " round " << round;
    }
    // Every human's vote of the finished rounds arrived and agrees.
    for (const auto& [round, votes] : p->Core().m_HashHistory) {
      // Three votes per round, one from each human; the bot casts none.
      EXPECT_EQ(votes.size(), 3u) << p->Uid() << " round " << round;
      for (const NetworkRPC::HashInfo& v : votes) EXPECT_EQ(v.hash, hashes.at(round));
    }
  }
  EXPECT_GE(players[0]->m_Summaries.size(), 5u);
}


TEST(SessionMatchOnNats, AClientKilledAfterRound4RejoinsFromTheStreamAndVotesTheLiveHashes) {
  MatchWorld world(WorldKind::Nats, 93);
  std::vector<MatchPlayer*> players;
  for (const char* uid : {"730", "731", "732"}) players.push_back(&world.Add(uid));
  ASSERT_TRUE(world.StartRandomMatch(players, 4));
  // The watched player is the one about to be killed; once it is in round 5, round 4 is behind it.
  ASSERT_TRUE(world.RunUntil([&] { return players[1]->m_Match->Round() >= 5; }, 400));
  for (MatchPlayer* p : players) EXPECT_GT(p->m_InputsSent, 5) << p->Uid() << " played the first rounds";
  // The name is taken before the kill because the successor joins by room name alone.
  const std::string room = players[0]->m_Client->Room().CurrentRoomName();
  world.Kill(*players[1]);
  // From here on the list holds survivors only, and players[1] is "732", no longer the killed
  // client.
  players.erase(players.begin() + 1);
  world.Run(3);

  // The successor uses the killed client's uid but is a new player object, so it starts with no
  // match and no hashes of its own.
  MatchPlayer& back = world.Add("731");
  back.m_LoadSeconds = 5;
  back.S().Rejoin(room);
  // m_Match stays null until the rejoin has built a match, so the pointer is tested first.
  ASSERT_TRUE(world.RunUntil([&] { return back.m_Match && back.m_Match->Started(); }, 60));
  ASSERT_TRUE(world.RunUntil([&] { return !back.m_Match->Rejoining(); }, 120)) << "it catches up";
  // Catching up also means the simulated time is less than half a second behind the match clock;
  // without this wait the comparison of frame times below could fail on mere lag.
  ASSERT_TRUE(world.RunUntil([&] { return back.m_Match->Elapsed() - back.m_Match->FrameTime() < 0.5f; }, 120));
  world.Run(5);
  EXPECT_NEAR(back.m_Match->FrameTime(), players[0]->m_Match->FrameTime(), 1.5f) << "the rejoined client runs ahead";
  ASSERT_TRUE(world.RunUntil([&] { return back.m_Match->Hashes().size() >= 3; }, 400));
  world.Run(10);
  const std::map<int, std::int32_t>& live = players[0]->m_Match->Hashes();
  int compared = 0;
  for (const auto& [round, hash] : back.m_Match->Hashes()) {
    // The two clients need not hold the same rounds, so only shared ones are compared; the count
    // checked after the loop keeps an empty overlap from passing.
    if (!live.count(round)) continue;
    ++compared;
    EXPECT_EQ(hash, live.at(round)) << "round " << round;
  }
  EXPECT_GE(compared, 3) << "rounds both the rejoined and a live client raised";
  for (const auto& [round, hash] : players[1]->m_Match->Hashes()) {
    if (!live.count(round)) continue;
    EXPECT_EQ(hash, live.at(round)) << "round " << round;
  }
  EXPECT_LT(back.m_QuitAt, 0) << "the rejoined client left the match";
  for (MatchPlayer* p : players) EXPECT_LT(p->m_QuitAt, 0) << p->Uid();
}

}  // namespace
}  // namespace sessiontest
