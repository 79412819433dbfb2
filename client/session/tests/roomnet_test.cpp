// The room session on its own: the room nickname format, the bots' names and seats, the routine
// guard, the connection, the callback slots, the session tick, and the room check's decisions
// (random rooms, friend rooms, the offline room, rejoin) on the in-process hub.
#include <gtest/gtest.h>

#include <climits>

#include "client/session/MatchMakingLogic.h"
#include "client/session/RoomnetLogic.h"
#include "client/session/RoomnetManager.h"
#include "client/session/tests/SessionTestKit.h"
#include "platform/core/Random.h"
#include "platform/room/OfflineRoomService.h"
#include "platform/scene/GameObject.h"

namespace sessiontest {
namespace {

using Detail = RoomnetLogic::LinkorPlayerDetail;

// The constructor splits at '#' and takes the parts only if there are exactly four; otherwise all
// four stay empty. The user id is kept either way, so callers can spot a bad nickname by its empty
// name.
TEST(RoomnetDetail, OnlyANicknameOfFourPartsFillsTheDetail) {
  struct Case {
    const char* text;
    const char* name;
    const char* avatar;
    const char* trophy;
    const char* candy;
  } cases[] = {
      {"Rook#3#120#40", "Rook", "3", "120", "40"},
      {"Ro#ok#3#120#40", "", "", "", ""},      // a '#' in the display name: five parts
      {"Rook#3#120", "", "", "", ""},          // three parts
      {"Rook#3#120#40#", "", "", "", ""},      // a trailing '#' is a fifth, empty part
      {"###", "", "", "", ""},                 // four empty parts
      {"", "", "", "", ""},
      {"Abcdefghijklmnop#1#2#3", "Abcdefghijkl", "1", "2", "3"},  // cut at 12 characters
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9#1#2#3",
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "1", "2", "3"},
      {"<size=80>Big</size>#1#2#3", "<size=80>Big", "1", "2", "3"},  // kept as words; shown without markup
  };
  // The cut at 12 counts characters, not bytes: the name of two-byte letters keeps well over 12
  // bytes and no letter is split. Markup counts as well: "<size=80>" takes 9 characters and "Big"
  // 3, so the closing tag is lost.
  for (const Case& c : cases) {
    const Detail d("77", c.text);
    EXPECT_EQ(d.userId, "77") << c.text;
    EXPECT_EQ(d.nickName, c.name) << c.text;
    EXPECT_EQ(d.avatar, c.avatar) << c.text;
    EXPECT_EQ(d.strophyNum, c.trophy) << c.text;
    EXPECT_EQ(d.scandyNumToday, c.candy) << c.text;
  }
  // The joining direction must give the same order that the constructor reads: name, avatar,
  // trophies, candy.
  EXPECT_EQ(Detail::GetNickName("Rook", "3", "120", "40"), "Rook#3#120#40");
}

TEST(RoomnetDetail, RandomNameJoinsTwoNamesUnlessTheyPassTwelveCharacters) {
  // The list is static and shared by all details, so the test empties it again at the end. The
  // pick draws below are indexes into these six names.
  Detail::SetNickNameList({"Ninechars", "Tencharsxx", "Ab", "Cd", "Sixsix", "Sevense"});
  // Traced for {2, 4, 3, 1, 1}: pick "Ab", 4 is divisible by 4 so it becomes "ab", pick "Cd", 1
  // leaves it, and the last 1 leaves the joined "abCd". With a final 8 the whole is raised, which
  // overrides any lowering before it.
  struct Case {
    std::vector<int> draws;  // pick, case, pick, case, final case
    const char* name;
  } cases[] = {
      {{0, 1, 1, 1, 1}, "Tencharsxx"},           // 9 + 10: the longer, the second
      {{1, 1, 0, 1, 1}, "Tencharsxx"},           // 10 + 9: the longer, the first
      {{2, 1, 3, 1, 1}, "AbCd"},                 // 2 + 2: both, the first first
      {{4, 1, 5, 1, 1}, "Sevense"},              // 6 + 7 = 13: the longer
      {{5, 1, 4, 1, 1}, "Sevense"},              // 7 + 6
      {{0, 1, 0, 1, 1}, "Ninechars"},            // equal lengths over 12: the second (the same name)
      {{2, 4, 3, 1, 1}, "abCd"},                 // a draw divisible by 4 lowers that name
      {{2, 1, 3, 8, 1}, "Abcd"},
      {{2, 1, 3, 1, 16}, "ABCD"},                // a final draw divisible by 8 raises the whole
      {{2, 4, 3, 4, 8}, "ABCD"},
      {{2, 1, 3, 1, 12}, "AbCd"},                // divisible by 4 but not by 8
  };
  for (const Case& c : cases) {
    std::size_t next = 0;
    // The scripted source ignores the range it is asked for and returns the next number. A sixth
    // draw would throw through at, and the count after it proves that all five are taken even when
    // one name is dropped.
    const std::string name = Detail::RandomName([&](int, int) { return c.draws.at(next++); });
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(next, 5u) << c.name;
  }
  Detail::SetNickNameList({});
}

TEST(RoomnetDetail, BotSeatsCarryANegativeIdBelowMinusOneAndABotNickname) {
  Detail::SetNickNameList(TestNickNames());
  // A fixed seed makes the 3000 seats the same on every run, so a failure can be repeated.
  plat::Cosmetic().Seed(42);
  for (int i = 0; i < 3000; ++i) {
    // A seat's text is the bot's id, a '$', then a nickname in the same four-part form that humans
    // use.
    const std::string value = Detail::GenerateBotCustomProperty();
    const std::size_t cut = value.find('$');
    ASSERT_NE(cut, std::string::npos) << value;
    const std::optional<std::int32_t> id = RoomnetSession::ParseUid(value.substr(0, cut));
    ASSERT_TRUE(id) << value;
    // Bot ids stop at -2, so -1 is not a valid bot id and the sign alone separates bots from
    // humans with positive ids.
    EXPECT_LE(*id, -2) << value;
    const Detail d(value.substr(0, cut), value.substr(cut + 1));
    // An empty name here would mean that the nickname did not split into four parts, for instance
    // because of a '#' in a generated name.
    ASSERT_FALSE(d.nickName.empty()) << value;
    EXPECT_LE(d.nickName.size(), 12u) << value;
    // stoi throws on text that is no number, so these conversions also check that both parts are
    // numeric.
    const int avatar = std::stoi(d.avatar);
    const int trophy = std::stoi(d.strophyNum);
    EXPECT_TRUE(avatar >= 1 && avatar <= 15) << value;
    EXPECT_TRUE(trophy >= 1 && trophy <= 249) << value;
    EXPECT_EQ(d.scandyNumToday, "0");
  }
  Detail::SetNickNameList({});
}

TEST(RoomnetDetail, RoomNamesAndUidsAreReadWithoutThrowing) {
  // A room name is one prefix letter followed by digits only, and the number must fit a 32-bit
  // int. 2147483647 is the last one accepted.
  EXPECT_EQ(RoomnetSession::RoomNumber("p123", 'p'), 123);
  EXPECT_EQ(RoomnetSession::RoomNumber("f7", 'f'), 7);
  EXPECT_EQ(RoomnetSession::RoomNumber("p2147483647", 'p'), 2147483647);
  // These miss by one thing each: no digits, another prefix, a trailing letter, a sign, a space, a
  // capital prefix, or a value one past the limit. The answer is an empty optional, which is why a
  // room number needs no exception handling.
  for (const char* bad : {"p", "f12", "p12a", "p-3", "p 3", "P12", "p2147483648", "p99999999999", "offline", ""})
    EXPECT_FALSE(RoomnetSession::RoomNumber(bad, 'p')) << bad;
  // A minus sign is allowed here, unlike in room numbers, since bots carry negative ids. A leading
  // '+' is still refused.
  EXPECT_EQ(RoomnetSession::ParseUid("-2147483648"), INT_MIN);
  EXPECT_EQ(RoomnetSession::ParseUid("42"), 42);
  for (const char* bad : {"", "abc", "4 2", "2147483648", "12x", "+5"}) EXPECT_FALSE(RoomnetSession::ParseUid(bad)) << bad;
}

// --- The session on one client

class RoomnetTest : public ::testing::Test {
 protected:
  // A new world for every test, so rooms, clients and captured logs don't carry over from one to
  // the next.
  SessionWorld m_World;
};

// Room operations run as routines behind one guard: m_RoutineStartTime holds the start of the
// pending one and 0 when none is pending. A new routine is refused while the stamp is set and less
// than 10 s old.
TEST_F(RoomnetTest, TheGuardRefusesARoomOperationWhileAnotherWaitsForTheConnection) {
  // A slow link: readiness takes about 4 s, so the random join waits in its connection steps.
  plat::RoomLinkFaults slow;
  slow.m_LatencySeconds = 2;
  m_World.SetFaults(slow);
  SessionClient& a = m_World.AddClient("11");
  a.S().JoinRandom();
  const float started = a.S().m_RoutineStartTime;
  EXPECT_GT(started, 0);
  m_World.Run(3);
  a.S().JoinRandom();  // refused: the first has waited 3 s
  // The unchanged stamp shows that a refused call doesn't restart the pending routine's 10 s.
  EXPECT_EQ(a.S().m_RoutineStartTime, started);
  ASSERT_TRUE(m_World.RunUntil([&] { return a.Count("15006") > 0; }, 15));
  EXPECT_EQ(a.S().m_RoutineStartTime, 0) << "the final step ends the guard";
  // Waits long enough for a second join to have reached its own request, had it been queued
  // instead of dropped.
  m_World.Run(6);
  EXPECT_EQ(a.Count("15006"), 1) << "the refused routine never ran";

  // Once a routine has reached its final step, the next one starts at once.
  a.S().Disconnect();
  m_World.Run(6);
  a.S().JoinRandom();
  EXPECT_GT(a.S().m_RoutineStartTime, 0);

  // A routine pending for more than 10 s no longer blocks.
  a.S().m_RoutineStartTime = m_World.Engine().Time().UnscaledTime() - 10.5f;
  EXPECT_TRUE(a.S().StartRoutine("probe", []() -> plat::Routine { co_return; }));
  a.S().m_RoutineStartTime = m_World.Engine().Time().UnscaledTime() - 9.5f;
  EXPECT_FALSE(a.S().StartRoutine("probe", []() -> plat::Routine { co_return; }));

  // Without a manager every routine is refused.
  plat::OfflineRoomService service;
  // A session that was not attached to a manager has nothing to run its routines on, so the call
  // must return false without touching the null manager.
  RoomnetSession alone(service, {});
  EXPECT_FALSE(alone.StartRoutine("probe", []() -> plat::Routine { co_return; }));
}

TEST_F(RoomnetTest, ConnectWhileConnectedChangesNeitherNicknameNorUserId) {
  SessionClient& a = m_World.AddClient("12");
  a.S().Connect();
  m_World.Run(1);
  ASSERT_TRUE(a.Room().IsConnected());
  // The four parts come from the client: name, avatar 1, 100 trophies and 0 candies today.
  EXPECT_EQ(a.Room().NickName(), "P12#1#100#0");
  // Both values are changed at the source, so a second Connect that read them again would show up
  // in the nickname or the user id.
  a.m_Name = "Other";
  a.m_Uid = "99";
  a.S().Connect();
  EXPECT_EQ(a.Room().NickName(), "P12#1#100#0");
  EXPECT_EQ(a.Room().LocalUserId(), "12");
}

TEST_F(RoomnetTest, ACreatedRoomFiresBothTheCreatedAndTheJoinedSlot) {
  SessionClient& a = m_World.AddClient("13");
  a.S().Connect();
  m_World.Run(1);
  int created = 0, joined = 0;
  a.S().CreateRoomSucceededCallback = [&] { ++created; };
  a.S().JoinRoomSucceededCallback = [&] { ++joined; };
  // Calls the room service directly, past the session's routines, so the two slots can only be
  // fired by the service's own callbacks.
  a.Room().CreateRoom("x1", RoomnetSession::GetRoomOptions(2, false, true));
  m_World.Run(0.5);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(joined, 1);
  EXPECT_TRUE(m_World.m_LogCapture.Contains(plat::LogLevel::Info, "[Roomnet]: OnCreatedRoom() was called!"));
  EXPECT_TRUE(m_World.m_LogCapture.Contains(plat::LogLevel::Info, "[Roomnet]: OnJoinedRoom() was called!"));
}

// The MatchRunning hook serves as the probe: the room check asks it on every tick, and answering
// true leaves the check with nothing to start.
TEST_F(RoomnetTest, TheRoomCheckRunsOncePerSecondOfRealTime) {
  SessionClient& a = m_World.AddClient("14");
  int checks = 0;
  a.S().Hooks().MatchRunning = [&] {
    ++checks;
    return true;
  };
  // At double speed a tick on scaled time would give about 20 checks in these 10.2 s; 9 or 10
  // prove that it follows real time.
  m_World.Engine().Time().SetTimeScale(2);
  m_World.Run(10.2);
  EXPECT_GE(checks, 9);
  EXPECT_LE(checks, 10);
  m_World.Engine().Time().SetTimeScale(1);
}

TEST_F(RoomnetTest, AFirstTimePlayersRandomRoomIsClosedAndFillsWithBots) {
  SessionClient& a = m_World.AddClient("15");
  // A player without a finished first battle gets a closed room, so no other human can join and
  // one bot has to fill the second seat.
  a.m_FirstBattleDone = false;
  a.S().Players_In_Room = 2;
  a.S().JoinRandom();
  ASSERT_TRUE(m_World.RunUntil([&] { return a.Room().InRoom(); }, 10));
  EXPECT_EQ(a.Count("15006"), 1) << "no open random room: the game server is asked for one";
  EXPECT_EQ(a.Count("box"), 0);
  // The number given by the game server becomes the room name behind a 'p', and the same 100 is
  // sent back in 15007.
  EXPECT_EQ(a.Room().CurrentRoomName(), "p100");
  EXPECT_FALSE(a.Room().CurrentRoomIsOpen());
  EXPECT_TRUE(a.Has("15007 100")) << "the creator also tells the server it joined";
  ASSERT_TRUE(m_World.RunUntil([&] { return a.Has("lobby+"); }, 2));

  // The first bot comes 3 to 5 s after the lobby opened.
  const float opened = m_World.Engine().Time().UnscaledTime();
  // The limits below leave 0.2 s above the bot's 5 s for the steps between the timer and the
  // visible count.
  ASSERT_TRUE(m_World.RunUntil([&] { return a.S().BotCount() == 1; }, 7));
  const float botAfter = m_World.Engine().Time().UnscaledTime() - opened;
  EXPECT_GE(botAfter, 3.0f);
  EXPECT_LE(botAfter, 5.2f);
  // The next check makes the full room invisible, the one after creates the network object.
  ASSERT_TRUE(m_World.RunUntil([&] { return !a.Room().CurrentRoomIsVisible(); }, 1.2));
  EXPECT_TRUE(a.m_Objects.empty());
  ASSERT_TRUE(m_World.RunUntil([&] { return !a.m_Objects.empty(); }, 1.2));
  EXPECT_TRUE(a.Has("object Network/NetworkView"));
  EXPECT_TRUE(a.Has("15008 15")) << "the game server hears of the humans only";
  // About three more checks run with the room still full; none of them may create a second object
  // or send 15008 again.
  m_World.Run(3);
  EXPECT_EQ(a.Count("object "), 1) << "one network object, however slow the service";
  EXPECT_EQ(a.Count("15008"), 1);
}

TEST_F(RoomnetTest, ARandomJoinThatFailsOtherwiseShowsTheBox) {
  // Offline only: the connection never comes, the routine ends in the failure with code 0.
  plat::OfflineRoomService service;
  plat::GameObject& object = m_World.Engine().CreateObject("offline manager");
  RoomnetManager& manager = object.AddComponent<RoomnetManager>();
  std::vector<std::string> log;
  RoomnetHooks hooks;
  hooks.FailureBox = [&](int text) { log.push_back("box " + std::to_string(text)); };
  hooks.CloseLoading = [&] { log.push_back("loading-"); };
  hooks.CloseMatchMaking = [&] { log.push_back("lobby-"); };
  hooks.RequestPvpRoom = [&] { log.push_back("15006"); };
  // The manager takes ownership of the session, and being attached is what lets JoinRandom start
  // its routine.
  manager.Attach(std::make_unique<RoomnetSession>(service, hooks));
  manager.Session()->JoinRandom();
  m_World.Run(8);
  // The exact order matters: the box first, then the lobby and the loading screen close. No 15006
  // appears, because only the lack of an open random room asks the server for a new one.
  EXPECT_EQ(log, (std::vector<std::string>{"box 12", "lobby-", "loading-"}));
  // The failure path must end the guard as well, or the next join would be blocked for 10 s.
  EXPECT_EQ(manager.Session()->m_RoutineStartTime, 0);
  // Destroyed by hand because the session's hooks write to the local log, and the service it was
  // built on is local too.
  m_World.Engine().DestroyNow(&object);
}

TEST_F(RoomnetTest, AFriendRoomForThreeAtATableOfEightSeatsFiveBotsAndStartsWhenAllAreIn) {
  SessionClient& host = m_World.AddClient("21");
  host.m_FriendRoomId = 7;
  // 3 humans and 5 bots make the table of 8. The service's room holds 3, since bots live in room
  // properties and take no player slot.
  host.S().CreateFriendlyBattle("7", 3, 5);
  ASSERT_TRUE(m_World.RunUntil([&] { return host.Room().InRoom(); }, 10));
  EXPECT_EQ(host.Room().CurrentRoomName(), "f7");
  EXPECT_EQ(host.Room().CurrentRoomMaxPlayers(), 3);
  EXPECT_FALSE(host.Room().CurrentRoomIsVisible());
  EXPECT_EQ(host.Room().CurrentRoomProperty("b"), "8");
  EXPECT_EQ(host.S().BotCount(), 5);
  // Seven bot keys exist, b0 to b6. Five are filled and the other two are present but empty, so a
  // reader must treat an empty text as no bot.
  for (const char* key : {"b0", "b1", "b2", "b3", "b4"}) EXPECT_FALSE(host.Room().CurrentRoomProperty(key)->empty()) << key;
  for (const char* key : {"b5", "b6"}) EXPECT_EQ(host.Room().CurrentRoomProperty(key), "") << key;
  EXPECT_TRUE(host.Has("15009")) << "the game server hears that the friend battle starts";
  EXPECT_FALSE(host.Has("lobby+")) << "an invisible room opens no lobby";

  SessionClient& g1 = m_World.AddClient("22");
  SessionClient& g2 = m_World.AddClient("23");
  g1.S().JoinFriendlyBattle("7");
  m_World.Run(0.5);
  g2.S().JoinFriendlyBattle("7");
  ASSERT_TRUE(m_World.RunUntil([&] { return host.Room().CurrentRoomPlayerCount() == 3; }, 10));
  // The third player's arrival doesn't start the match by itself; the host's next check does.
  EXPECT_TRUE(host.m_Objects.empty());
  ASSERT_TRUE(m_World.RunUntil([&] { return !host.m_Objects.empty(); }, 1.2)) << "the next check starts";
  EXPECT_TRUE(host.Has("friendroom-"));
  m_World.Run(0.5);
  // The guests create nothing themselves: the host's object reaches each of them through the room.
  EXPECT_EQ(g1.m_Objects.size(), 1u);
  EXPECT_EQ(g2.m_Objects.size(), 1u);
  EXPECT_FALSE(g1.Has("friendroom-")) << "the start callback runs on the master only";
}

TEST_F(RoomnetTest, ALoneFriendRoomHostLeavesAfterTwelveSecondsWithText13) {
  SessionClient& host = m_World.AddClient("31");
  host.m_FriendRoomId = 9;
  // The room needs two humans and only the host comes, so it can't fill; the two bots don't count
  // towards it.
  host.S().CreateFriendlyBattle("9", 2, 2);
  ASSERT_TRUE(m_World.RunUntil([&] { return host.Room().InRoom(); }, 10));
  const float entered = m_World.Engine().Time().UnscaledTime();
  ASSERT_TRUE(m_World.RunUntil([&] { return !host.Room().InRoom(); }, 20));
  const float waited = m_World.Engine().Time().UnscaledTime() - entered;
  // The bounds around 12 s allow for a check that runs once a second and for the time the leave
  // itself takes.
  EXPECT_GT(waited, 11.5f);
  EXPECT_LT(waited, 15.0f);
  EXPECT_TRUE(host.Has("box 13"));
  EXPECT_TRUE(host.Has("loading-"));
  EXPECT_TRUE(host.m_Objects.empty());
}

TEST_F(RoomnetTest, AFullRoomTurnsVisibleAgainWhenAHumanLeavesBeforeTheStart) {
  SessionClient& a = m_World.AddClient("41");
  SessionClient& b = m_World.AddClient("42");
  // Three seats: two humans and one bot fill the room, so one leaving human is enough to open a
  // place again.
  a.S().Players_In_Room = 3;
  a.S().JoinRandom();
  ASSERT_TRUE(m_World.RunUntil([&] { return a.Room().InRoom(); }, 10));
  b.S().JoinRandom();
  ASSERT_TRUE(m_World.RunUntil([&] { return a.Room().CurrentRoomPlayerCount() == 2; }, 10));
  // A bot makes it full; the check makes it invisible; b leaves before the next check.
  a.m_Lobby->Logic()->CreateBot();
  ASSERT_TRUE(m_World.RunUntil([&] { return !a.Room().CurrentRoomIsVisible(); }, 1.5));
  // Must follow at once: one more check with the room still full would start the match.
  b.Room().LeaveRoom(false);
  ASSERT_TRUE(m_World.RunUntil([&] { return a.Room().CurrentRoomIsVisible(); }, 1.5));
  EXPECT_TRUE(a.m_Objects.empty());
}

TEST_F(RoomnetTest, WhenTheMasterLeavesBeforeTheStartTheNextOneCarriesOn) {
  SessionClient& a = m_World.AddClient("51");
  SessionClient& b = m_World.AddClient("52");
  // Four seats give time for a change of master: with a gone, b needs three bots before its room
  // is full.
  a.S().Players_In_Room = 4;
  a.S().JoinRandom();
  ASSERT_TRUE(m_World.RunUntil([&] { return a.Room().InRoom(); }, 10));
  b.S().JoinRandom();
  ASSERT_TRUE(m_World.RunUntil([&] { return b.Room().InRoom(); }, 10));
  ASSERT_TRUE(a.Room().IsMasterClient());
  // a leaves as master, so the bot timer and the start, which run on the master only, have to move
  // to b.
  a.Room().LeaveRoom(false);
  ASSERT_TRUE(m_World.RunUntil([&] { return b.Room().IsMasterClient(); }, 2));
  // b's lobby seats the bots now, and b's check starts the match.
  ASSERT_TRUE(m_World.RunUntil([&] { return !b.m_Objects.empty(); }, 30));
  EXPECT_GE(b.S().BotCount(), 3) << "surplus bots may come before the start; the seats read only what fits";
  EXPECT_TRUE(b.Has("15008 52"));
  EXPECT_TRUE(a.m_Objects.empty());
}

TEST_F(RoomnetTest, ARandomRoomThatIsNoGameServerRoomIsLeft) {
  SessionClient& rogue = m_World.AddClient("61");
  rogue.S().Connect();
  m_World.Run(1);
  // The name starts with 'p' but "X1" is no number, so RoomNumber finds none. A random join can
  // still land in this room, and the client has to notice that after entering.
  rogue.Room().CreateRoom("pX1", RoomnetSession::GetRoomOptions(4, true, true));
  SessionClient& victim = m_World.AddClient("62");
  victim.S().JoinRandom();
  ASSERT_TRUE(m_World.RunUntil([&] { return victim.Has("box 12"); }, 10));
  EXPECT_FALSE(victim.Room().InRoom());
  // Without a room number there is nothing to report, so the server must not hear of a join.
  EXPECT_EQ(victim.Count("15007"), 0);
}

TEST_F(RoomnetTest, AUserIdThatIsNoNumberIsNotToldToTheGameServer) {
  SessionClient& a = m_World.AddClient("71");
  a.S().Players_In_Room = 3;
  a.S().JoinRandom();
  ASSERT_TRUE(m_World.RunUntil([&] { return a.Room().InRoom(); }, 10));
  // ParseUid refuses "seven". The player still takes a seat and the match still starts; only the
  // list sent to the server leaves the id out.
  SessionClient& odd = m_World.AddClient("seven");
  odd.S().JoinRandom();
  ASSERT_TRUE(m_World.RunUntil([&] { return !a.m_Objects.empty(); }, 30));
  EXPECT_TRUE(a.Has("15008 71"));
}

TEST_F(RoomnetTest, ARejoinThenAQuitThenAnOfflineStartStartsTheOfflineMatch) {
  SessionClient& a = m_World.AddClient("81");
  SessionClient& b = m_World.AddClient("82");
  a.S().Players_In_Room = 2;
  a.S().JoinRandom();
  ASSERT_TRUE(m_World.RunUntil([&] { return a.Room().InRoom(); }, 10));
  b.S().JoinRandom();
  ASSERT_TRUE(m_World.RunUntil([&] { return !b.m_Objects.empty(); }, 10));
  const std::string room = a.Room().CurrentRoomName();

  // b's process goes; it comes back and rejoins by name.
  m_World.Kill(b);
  // The new client uses the same user id 82 but has none of the old one's state, so all it knows
  // of the match must come from the room.
  SessionClient& b2 = m_World.AddClient("82");
  b2.S().Rejoin(room);
  // The flag is set at the call, before the connection is up, so that no room check in between
  // takes the rejoined room for a new one.
  EXPECT_TRUE(b2.S().isRejoin);
  ASSERT_TRUE(m_World.RunUntil([&] { return b2.Room().InRoom(); }, 10));
  m_World.Run(0.5);
  EXPECT_EQ(b2.m_Objects.size(), 1u) << "the network object comes from the room's buffer";
  m_World.Run(3);
  EXPECT_EQ(b2.Count("object "), 1) << "the check does nothing while rejoining";

  // The match is quit; an offline start clears the rejoin and starts.
  b2.Room().LeaveRoom(false);
  b2.S().Disconnect();
  m_World.Run(1);
  // JoinOffline has to clear the flag itself: the check does nothing while rejoining, so a
  // leftover flag would keep the offline match from starting.
  b2.S().JoinOffline(4);
  EXPECT_FALSE(b2.S().isRejoin);
  ASSERT_TRUE(m_World.RunUntil([&] { return b2.Room().CurrentRoomName() == "offline"; }, 5));
  EXPECT_EQ(b2.Room().CurrentRoomMaxPlayers(), 4);
  ASSERT_TRUE(m_World.RunUntil([&] { return b2.m_Objects.size() == 1; }, 2));
  EXPECT_TRUE(b2.Room().OfflineMode());
}

TEST_F(RoomnetTest, ARejoinThatFindsNoRoomShowsText12) {
  SessionClient& a = m_World.AddClient("91");
  // A well-formed name that no client created, so the failure comes from the room service and not
  // from reading the name.
  a.S().Rejoin("p4242");
  ASSERT_TRUE(m_World.RunUntil([&] { return a.Has("box 12"); }, 10));
  EXPECT_TRUE(a.Has("loading-"));
}

TEST(MatchMakingLogic, TheListHoldsTheRoomsHumansThenItsBotsUpToTheRoomSize) {
  SessionWorld world;
  SessionClient& a = world.AddClient("101");
  SessionClient& b = world.AddClient("102");
  a.S().Players_In_Room = 4;
  a.S().JoinRandom();
  ASSERT_TRUE(world.RunUntil([&] { return a.Room().InRoom(); }, 10));
  b.S().JoinRandom();
  ASSERT_TRUE(world.RunUntil([&] { return b.Room().InRoom(); }, 10));
  // A second lobby logic on the same room, beside the client's own. It keeps its own player list
  // but reads the same humans and bot properties.
  MatchMakingLogic lobby(a.Room());
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(lobby.CreateBot());  // more than the room holds
  EXPECT_FALSE(lobby.CreateBot()) << "seven bot seats at most";
  // Gives the bot seats time to arrive as room properties before the list is read from them.
  world.Run(0.2);
  lobby.UpdatePlayerInfoList();
  // Two humans and seven bots are available, but the list stops at the room's four places, so two
  // bots get in.
  ASSERT_EQ(lobby.m_MatchMakingPlayerInfoList.size(), 4u);
  EXPECT_EQ(lobby.m_MatchMakingPlayerInfoList[0].StrUId, "101");
  EXPECT_EQ(lobby.m_MatchMakingPlayerInfoList[1].IntUid, 102);
  EXPECT_LE(lobby.m_MatchMakingPlayerInfoList[2].IntUid, -2);
  EXPECT_EQ(Detail("x", lobby.m_MatchMakingPlayerInfoList[3].NickName).scandyNumToday, "0");
  // Bots are dropped and re-read on every call; a human who left goes.
  b.Room().LeaveRoom(false);
  world.Run(0.5);
  lobby.UpdatePlayerInfoList();
  // With b gone one more place is free, so the list is a human and three bots: still four entries,
  // and index 1 is now a bot.
  ASSERT_EQ(lobby.m_MatchMakingPlayerInfoList.size(), 4u);
  EXPECT_EQ(lobby.m_MatchMakingPlayerInfoList[0].StrUId, "101");
  EXPECT_LE(lobby.m_MatchMakingPlayerInfoList[1].IntUid, -2);
  // b has left the room and is no master, so even a large time passed to UpdateBot must leave the
  // timer at 0.
  MatchMakingLogic guest(b.Room());
  guest.UpdateBot(100);
  EXPECT_EQ(guest.m_BotTimeStart, 0) << "the bot timer runs on the master only";
}

}  // namespace
}  // namespace sessiontest
