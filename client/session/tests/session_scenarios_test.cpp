// Several room-session clients at once: random rooms of 1, 2, 3 and 8 humans filling with bots
// where the lobby runs, friend rooms, the offline room and a rejoin, on the in-process hub with
// seeded latency and jitter, and the random and friend rooms on a real nats-server too.
#include <gtest/gtest.h>

#include <set>

#include "client/session/RoomnetLogic.h"
#include "client/session/tests/SessionTestKit.h"

namespace sessiontest {
namespace {

// Plays scripted matches in a SessionWorld and then checks the lines, objects and room state that
// each client ended up with. The Play functions hold the steps and the expectations, so the hub
// tests and the nats tests run the same scenario and differ in the world they pass in. A step
// waits with RunUntil under a time limit, and a missed limit leaves the function through
// ASSERT_TRUE, since the later checks read what that step should have produced. The rejoin test
// adds a second client with the uid of a killed one, and the last test feeds a login response
// through the request handler before it connects.
plat::RoomLinkFaults Latency() {
  plat::RoomLinkFaults f;
  f.m_LatencySeconds = 0.03;
  f.m_JitterSeconds = 0.05;
  return f;
}

struct RandomCase {
  int humans;
  // The size of the table, bots included, so no case has more humans than seats. The difference is
  // what bots must fill: 3 humans at 8 seats need 5.
  int seats;
  bool lobby;  // the lobby runs (its bot timer seats bots)
};

// Builds the test name suffix, which gtest wants unique and made of letters, digits and
// underscores: {8, 8, false} gives "8humans8seatsNoLobby".
std::string Name(const RandomCase& c) {
  return std::to_string(c.humans) + "humans" + std::to_string(c.seats) + "seats" + (c.lobby ? "" : "NoLobby");
}

// Every client joins at random; the first finds no room and the game server gives one. The room
// fills with the humans and, with a lobby, bots; the master starts it once, and every human gets
// the network object.
void PlayRandom(SessionWorld& world, const RandomCase& c) {
  std::vector<SessionClient*> clients;
  for (int i = 0; i < c.humans; ++i) {
    SessionClient& client = world.AddClient(std::to_string(500 + i));
    client.S().Players_In_Room = static_cast<std::uint8_t>(c.seats);
    // Without this hook the client has no lobby, and the test expects no bots at all; the case
    // that uses it therefore brings as many humans as seats.
    if (!c.lobby) client.S().Hooks().OpenMatchMaking = nullptr;
    clients.push_back(&client);
  }
  clients[0]->S().JoinRandom();
  // The others ask only once the first client is inside, so there is a room to find and client 0
  // is the master the checks below rely on.
  ASSERT_TRUE(world.RunUntil([&] { return clients[0]->Room().InRoom(); }, 10));
  for (int i = 1; i < c.humans; ++i) {
    clients[static_cast<std::size_t>(i)]->S().JoinRandom();
    world.Run(0.1);
  }
  const bool started = world.RunUntil(
      [&] {
        // One client without an object keeps the wait going, so success means that every human was
        // reached, not just the master.
        for (SessionClient* client : clients)
          if (client->m_Objects.empty()) return false;
        return true;
      },
      40);
  ASSERT_TRUE(started);
  // Two more seconds let late or repeated messages arrive; without them the counts of exactly one
  // could pass before a second object showed up.
  world.Run(2);

  SessionClient& master = *clients[0];
  EXPECT_TRUE(master.Room().IsMasterClient());
  // The room counts humans only. Bots are added through BotCount in the next check, so 3 humans at
  // 8 seats need a BotCount of at least 5.
  EXPECT_EQ(master.Room().CurrentRoomPlayerCount(), c.humans);
  EXPECT_GE(c.humans + master.S().BotCount(), c.seats);
  if (!c.lobby) {
    EXPECT_EQ(master.S().BotCount(), 0);
  }
  EXPECT_FALSE(master.Room().CurrentRoomIsVisible());
  const std::string room = master.Room().CurrentRoomName();
  std::string humans;
  // Joins the user ids in the room's own order, as in "500,501,502" for three humans, to compare
  // with the id list in the master's line.
  for (const plat::RoomPlayer& p : master.Room().CurrentRoomPlayers()) humans += (humans.empty() ? "" : ",") + p.m_UserId;
  // Comparing with a list of one line checks the ids and also that the line was written just once.
  EXPECT_EQ(master.Lines("15008"), std::vector<std::string>{"15008 " + humans});
  for (SessionClient* client : clients) {
    EXPECT_EQ(client->Room().CurrentRoomName(), room) << client->m_Uid;
    EXPECT_EQ(client->Count("object "), 1) << client->m_Uid;
    EXPECT_EQ(client->Count("15007"), 1) << client->m_Uid;
    EXPECT_EQ(client->Count("box"), 0) << client->m_Uid;
    if (client != &master) {
      EXPECT_EQ(client->Count("15008"), 0) << "only the master starts";
    }
  }
  EXPECT_EQ(master.Count("15006"), 1);
}

class RandomRooms : public ::testing::TestWithParam<RandomCase> {};

TEST_P(RandomRooms, OnTheHubWithLatency) {
  // The seed depends on the human count alone: 1 human gives 12, and both cases with 3 humans run
  // with 14.
  SessionWorld world(WorldKind::Hub, 11 + static_cast<std::uint64_t>(GetParam().humans), Latency());
  PlayRandom(world, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Session, RandomRooms,
                         ::testing::Values(RandomCase{1, 2, true}, RandomCase{2, 2, true}, RandomCase{3, 4, true},
                                           RandomCase{8, 8, false}, RandomCase{3, 8, true}),
                         [](const auto& info) { return Name(info.param); });

// The friend room of three humans at a table of eight: created by the host with five bots, joined
// by the guests, started when all three are in.
void PlayFriendRoom(SessionWorld& world) {
  SessionClient& host = world.AddClient("601");
  SessionClient& g1 = world.AddClient("602");
  SessionClient& g2 = world.AddClient("603");
  host.m_FriendRoomId = 3;
  // Room id, humans, bots: 3 humans and 5 bots make the 8 that the room property "b" is expected
  // to hold.
  host.S().CreateFriendlyBattle("3", 3, 5);
  // The guests join by room id, so the host's room has to exist before they ask for it.
  ASSERT_TRUE(world.RunUntil([&] { return host.Room().InRoom(); }, 10));
  g1.S().JoinFriendlyBattle("3");
  g2.S().JoinFriendlyBattle("3");
  ASSERT_TRUE(world.RunUntil([&] { return !g1.m_Objects.empty() && !g2.m_Objects.empty() && !host.m_Objects.empty(); }, 20));
  world.Run(1);
  EXPECT_EQ(host.Room().CurrentRoomPlayerCount(), 3);
  EXPECT_EQ(host.Room().CurrentRoomProperty("b"), "8");
  for (SessionClient* c : {&host, &g1, &g2}) {
    EXPECT_EQ(c->S().BotCount(), 5) << c->m_Uid;
    EXPECT_EQ(c->Count("object "), 1) << c->m_Uid;
    EXPECT_EQ(c->Count("box"), 0) << c->m_Uid;
  }
  EXPECT_TRUE(host.Has("15009"));
  EXPECT_TRUE(host.Has("friendroom-"));
  std::set<std::string> bots;
  // Read from a guest, which shows that the bots' properties reached a client that did not create
  // the room. The set drops repeats, so a size of 5 means that all five differ.
  for (const char* key : {"b0", "b1", "b2", "b3", "b4"}) bots.insert(*g2.Room().CurrentRoomProperty(key));
  EXPECT_EQ(bots.size(), 5u) << "five different bots";
}

// The host opens a room for three humans and nobody else comes. The wait ends with the message box
// 13, and by then the host must be out of the room without ever having got a network object.
void PlayLoneHost(SessionWorld& world) {
  SessionClient& host = world.AddClient("611");
  host.S().CreateFriendlyBattle("4", 3, 1);
  ASSERT_TRUE(world.RunUntil([&] { return host.Room().InRoom(); }, 10));
  ASSERT_TRUE(world.RunUntil([&] { return host.Has("box 13"); }, 20));
  EXPECT_FALSE(host.Room().InRoom());
  EXPECT_TRUE(host.m_Objects.empty());
}

TEST(SessionFriendRooms, ThreeHumansAtATableOfEightOnTheHub) {
  SessionWorld world(WorldKind::Hub, 21, Latency());
  PlayFriendRoom(world);
}

TEST(SessionFriendRooms, ALoneHostLeavesAfterTwelveSecondsOnTheHub) {
  SessionWorld world(WorldKind::Hub, 22, Latency());
  PlayLoneHost(world);
}

TEST(SessionOffline, OneClientsOfflineRoomOfFourGetsItsNetworkObjectAtOnce) {
  SessionWorld world(WorldKind::Hub, 23, Latency());
  SessionClient& a = world.AddClient("621");
  a.S().JoinOffline(4);
  ASSERT_TRUE(world.RunUntil([&] { return !a.m_Objects.empty(); }, 5));
  EXPECT_EQ(a.Room().CurrentRoomName(), "offline");
  EXPECT_TRUE(a.Room().IsMasterClient());
  EXPECT_FALSE(a.Room().IsConnected());
  EXPECT_EQ(a.Count("box"), 0);
}

TEST(SessionRejoin, APlayerWhoseProcessWentRejoinsTheStartedRoomByName) {
  SessionWorld world(WorldKind::Hub, 24, Latency());
  SessionClient& a = world.AddClient("631");
  SessionClient& b = world.AddClient("632");
  SessionClient& c = world.AddClient("633");
  // Three seats for three humans, so the room can start without a bot.
  for (SessionClient* x : {&a, &b, &c}) x->S().Players_In_Room = 3;
  a.S().JoinRandom();
  ASSERT_TRUE(world.RunUntil([&] { return a.Room().InRoom(); }, 10));
  b.S().JoinRandom();
  c.S().JoinRandom();
  ASSERT_TRUE(world.RunUntil([&] { return !c.m_Objects.empty() && !b.m_Objects.empty(); }, 20));
  // Taken before the kill, because the new client starts with no room of its own and has to be
  // told the name.
  const std::string room = a.Room().CurrentRoomName();
  world.Kill(c);
  world.Run(1);
  // The same uid as the killed client, so to the room this is the same player coming back.
  SessionClient& again = world.AddClient("633");
  again.S().Rejoin(room);
  ASSERT_TRUE(world.RunUntil([&] { return !again.m_Objects.empty(); }, 10));
  // Time for a second object to appear, here or at another player, before the counts are checked.
  world.Run(3);
  EXPECT_EQ(again.Count("object "), 1);
  EXPECT_EQ(again.Count("box"), 0);
  EXPECT_EQ(a.Count("object "), 1) << "nobody else saw a second object";
}

// The same on a real nats-server started by the test.
TEST(SessionOnNats, RandomRoomOfTwoHumansAndOneOfOneHumanWithABot) {
  SessionWorld world(WorldKind::Nats, 31);
  PlayRandom(world, RandomCase{2, 2, true});
  // A world of its own, because PlayRandom numbers its clients from 500 each time and the uids
  // would meet in a shared one.
  SessionWorld lone(WorldKind::Nats, 32);
  PlayRandom(lone, RandomCase{1, 2, true});
}

// Both scenarios can share one world: their uids (601 to 603, and 611) and their friend room ids
// (3 and 4) differ.
TEST(SessionOnNats, FriendRoomOfThreeAtATableOfEightAndALoneHost) {
  SessionWorld world(WorldKind::Nats, 33);
  PlayFriendRoom(world);
  PlayLoneHost(world);
}

}  // namespace
}  // namespace sessiontest

#include "client/services/boot/ClientScreens.h"
#include "client/services/diagnostics/Redaction.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/network/VastelProtocol.h"
#include "client/session/SessionSlots.h"
#include "platform/room/nats/testkit/NatsTestServer.h"

namespace sessiontest {
namespace {

TEST(SessionOnNats, ALoginsRoomCredentialsReachTheRoomServiceAndStayOutOfReports) {
  SessionWorld world(WorldKind::Nats, 41);
  SessionClient& a = world.AddClient("801", false);
  InstallBattleStandIns();
  a.S().Connect();
  // Half a second in which a connection could come up, so that the check below means something.
  world.Run(0.5);
  EXPECT_FALSE(a.Room().IsConnected()) << "no credentials before the login";

  // Issued by the test's own server for uid 801, the uid that the client and the login response
  // carry too.
  const plat::NatsUserCredentials creds = world.NatsServer()->Credentials("801");
  VastelProtocol::R_LoginByDeviceId login(&NetworkRequests::ResponseLoginByDeviceId);
  login.Respond(nlohmann::json{{"o", 1},
                               {"r", 0},
                               {"d",
                                {{"status", "1"},
                                 {"sid", "s1"},
                                 {"uid", "801"},
                                 {"isNew", "0"},
                                 {"roomJwt", creds.m_Jwt},
                                 {"roomSeed", creds.m_Seed},
                                 {"roomExpires", std::to_string(creds.m_ExpiresUnix)}}}});
  // The same call as before the login; only the credentials from the response have changed, so
  // they must be what lets it connect.
  a.S().Connect();
  ASSERT_TRUE(world.RunUntil([&] { return a.Room().IsConnectedAndReady(); }, 5));
  EXPECT_EQ(Redaction::Redact("seed " + creds.m_Seed).find(creds.m_Seed), std::string::npos);
  // The secrets and the screens are process-wide, so they are emptied here to keep them out of the
  // tests that run next.
  Redaction::ClearSecrets();
  ClientScreens::Clear();
}

}  // namespace
}  // namespace sessiontest
