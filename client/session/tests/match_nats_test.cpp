// A match of three humans and a bot on a real nats-server started by the test: the start at one
// room time, every input relayed through the room's stream, and the same hash every round.
#include <gtest/gtest.h>

#include "client/session/tests/MatchTestKit.h"

namespace sessiontest {
namespace {

TEST(SessionMatchOnNats, ThreeHumansAndABotAgreeOnEveryRoundsHash) {
  MatchWorld world(WorldKind::Nats, 91);
  std::vector<MatchPlayer*> players;
  for (const char* uid : {"720", "721", "722"}) players.push_back(&world.Add(uid));
  ASSERT_TRUE(world.StartRandomMatch(players, 4));
  ASSERT_TRUE(world.RunUntil([&] { return players[0]->m_Match->Round() >= 6; }, 400));
  world.Run(10);
  const std::map<int, std::int32_t>& hashes = players[0]->m_Match->Hashes();
  EXPECT_GE(hashes.size(), 5u);
  for (MatchPlayer* p : players) {
    EXPECT_LT(p->m_QuitAt, 0) << p->Uid();
    EXPECT_GT(p->m_InputsSent, 10) << p->Uid();
    EXPECT_EQ(p->Core().m_RoomPlayers, players[0]->Core().m_RoomPlayers);
    for (const auto& [round, hash] : p->m_Match->Hashes()) {
      ASSERT_TRUE(hashes.count(round)) << p->Uid() << " round " << round;
      EXPECT_EQ(hash, hashes.at(round)) << p->Uid() << " round " << round;
    }
    // Every human's vote of the finished rounds arrived and agrees.
    for (const auto& [round, votes] : p->Core().m_HashHistory) {
      EXPECT_EQ(votes.size(), 3u) << p->Uid() << " round " << round;
      for (const NetworkRPC::HashInfo& v : votes) EXPECT_EQ(v.hash, hashes.at(round));
    }
  }
  EXPECT_GE(players[0]->m_Summaries.size(), 5u);
}

}  // namespace
}  // namespace sessiontest
