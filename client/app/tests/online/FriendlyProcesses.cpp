// A friendly match between two client processes that are friends (made so in the server's store):
// a private nats-server with a room deployment, one qelserver, and two headless qel processes on
// the sped-up real clock whose friend room screens are worked by the stand-in hands of
// `--start-mode 5` (the host) and 6 (the guest). The host opens a friend room and invites the
// guest, the guest accepts from the invitation popup, each greets the other through the room's
// chat, the host starts a table of four (two bots), and both play the match to its end with one
// hash per round and come home. And a client alone in a random room: its lobby fills with bots and
// the match starts. Registered with the online tests (`ctest -C Online -L online`).
#include "client/app/tests/online/OnlineHarness.h"

namespace {

using namespace onlinetest;

// The friendly room's name ("f<friend room id>") as the process logged it, "" before it has one.
std::string FriendlyRoomName(const std::string& log) {
  std::smatch m;
  return std::regex_search(log, m, std::regex(R"(roomname:(f\d+))")) ? m[1].str() : std::string();
}

bool Shows(const OnlineMatch& match, int i, const std::string& line) {
  return Has(match.Log(i), "qel: friend room chat shows \"" + line + "\"");
}

TEST(QelFriendlyProcesses, TwoFriendsMeetInAFriendRoomChatAndPlayTheFriendlyMatchToItsEnd) {
  // The host buys cards in every preparation; the guest never does.
  OnlineMatch match({"alice", "bruno"}, {0});
  ASSERT_TRUE(match.ServerUp()) << "qelserver did not start";
  ASSERT_TRUE(MakeFriends(match.Db(), "alice", "bruno"));
  match.Start(0, 5);
  match.Start(1, 6);
  ASSERT_TRUE(match.Until([&] { return Has(match.Log(0), "the match waits for its start") && Has(match.Log(1), "the match waits for its start"); },
                          std::chrono::seconds(90)))
      << match.Log(0) << match.Log(1);
  match.Go(1);
  match.Go(0);

  // The invitation, the popup's Accept, and the greetings both ways before the start.
  ASSERT_TRUE(match.Until([&] { return Has(match.Log(0), "tapped Start"); }, std::chrono::seconds(120))) << match.Log(0) << match.Log(1);
  EXPECT_TRUE(Has(match.Log(0), "tapped Invite on bruno's row")) << match.Log(0);
  EXPECT_TRUE(Has(match.Log(1), "tapped Accept on the invitation")) << match.Log(1);
  EXPECT_TRUE(Shows(match, 1, "Hello from alice")) << match.Log(1);
  EXPECT_TRUE(Shows(match, 0, "Hello from bruno")) << match.Log(0);
  EXPECT_FALSE(Shows(match, 0, "Hello from alice")) << "the host's own line came back as another's";
  EXPECT_FALSE(Shows(match, 1, "Hello from bruno")) << "the guest's own line came back as another's";

  // Both play in one friendly room to the end and come home.
  const bool over = match.Until([&] {
    return Has(match.Log(0), "qel: the match is over, home again") && Has(match.Log(1), "qel: the match is over, home again");
  }, std::chrono::seconds(240));
  for (int i = 0; i < 2; ++i) ExpectClean(match, i);
  ASSERT_TRUE(over) << "the match did not end for both";
  const std::string room = FriendlyRoomName(match.Log(0));
  EXPECT_FALSE(room.empty()) << match.Log(0);
  EXPECT_EQ(FriendlyRoomName(match.Log(1)), room) << match.Log(1);
  const int rounds = CheckVotes(match, {0, 1});
  std::printf("room %s: %d rounds voted by both\n", room.c_str(), rounds);
  EXPECT_GE(rounds, 3);
}

// A player alone in a random room of four: the lobby shows the player, then the bots as the room
// seats them, one more at a time, and the match starts.
TEST(QelLobbyProcesses, AClientAloneInARandomRoomSeesTheLobbyFillWithBotsAndStarts) {
  OnlineMatch match({"carla"}, {});
  ASSERT_TRUE(match.ServerUp()) << "qelserver did not start";
  match.Start(0, 2);
  ASSERT_TRUE(match.Until([&] { return Has(match.Log(0), "the match waits for its start"); }, std::chrono::seconds(90))) << match.Log(0);
  match.Go(0);
  ASSERT_TRUE(match.Until([&] { return match.VotedRound(0) >= 1; }, std::chrono::seconds(120))) << match.Log(0);
  ExpectClean(match, 0);
  EXPECT_EQ(RoomName(match.Log(0)).rfind('p', 0), 0u) << match.Log(0);

  const std::string log = match.Log(0);
  std::vector<int> counts;
  std::vector<std::string> first;
  const std::regex shows(R"(qel: the lobby shows (\d+):([^\n]*))");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), shows); it != std::sregex_iterator(); ++it) {
    counts.push_back(std::stoi((*it)[1].str()));
    if (first.empty()) first.push_back((*it)[2].str());
  }
  ASSERT_FALSE(counts.empty()) << "the lobby never showed: " << log;
  EXPECT_EQ(counts.front(), 1);
  EXPECT_EQ(first.front(), " carla");
  EXPECT_GE(counts.back(), 2) << "no bot showed in the lobby";
  EXPECT_LE(counts.back(), 4);
  for (std::size_t i = 1; i < counts.size(); ++i) EXPECT_GT(counts[i], counts[i - 1]) << log;
}

}  // namespace
