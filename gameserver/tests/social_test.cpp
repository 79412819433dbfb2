// The game server's social graph, friend rooms, PvP rooms and chat: applications and their
// answers, recommendations by trophies, invitations with their seats and expiry, rising chat
// line ids per room, the refused texts and the normal form of names and chat lines, what a player
// outside a room cannot do to it, the profile's changes, and a restart of the server that keeps
// all of it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "TestPosts.h"
#include "gameserver/SocialStore.h"
#include "gameserver/TextRules.h"

using nlohmann::json;
using nlohmann::ordered_json;

namespace {
std::vector<std::string> Uids(const json& rows) {
  std::vector<std::string> out;
  for (const json& row : rows) out.push_back(row.at("uid").get<std::string>());
  return out;
}

std::string RowStatus(const json& rows, const Player& p) {
  for (const json& row : rows)
    if (row.at("uid") == p.Uid()) return row.at("status").get<std::string>();
  return "absent";
}

std::vector<std::string> Chat(Player& p, std::int64_t room, std::int64_t startId) {
  return p.Call("16001", {{"roomId", S(room)}, {"startId", S(startId)}}).at("list").get<std::vector<std::string>>();
}

// A chat line as the server writes it, said at the test server's time now.
std::string Line(const TestServer& t, std::int64_t id, int kind, const std::string& middle) {
  const std::int64_t intoDay = t.m_Now % 86400;
  char clock[8];
  std::snprintf(clock, sizeof clock, "%02d:%02d", static_cast<int>(intoDay / 3600), static_cast<int>(intoDay / 60 % 60));
  return S(id) + "|" + std::to_string(kind) + "|" + middle + "|" + clock;
}
}  // namespace

TEST(GameServerSocial, PlayersFindEachOtherByUidApplyAndAgree) {
  TestServer t;
  Player ann = Join(t, "device-A", "Ann"), bob = Join(t, "device-B", "Bob"), cid = Join(t, "device-C", "Cid");

  // A search by typed text: only a whole uid of a named player finds someone.
  struct Search {
    std::string typed;
    std::string uid;
  } searches[] = {{bob.Uid(), bob.Uid()}, {"abc", "0"}, {"-3", "0"}, {"", "0"}, {" 1", "0"}, {"99999999", "0"}};
  for (const auto& s : searches) EXPECT_EQ(ann.Call("14002", {{"toUid", s.typed}})["uid"], s.uid) << s.typed;
  EXPECT_EQ(ann.Call("14002", {{"toUid", bob.Uid()}})["name"], "Bob");

  EXPECT_EQ(ann.Status("14003", {{"toUid", bob.Uid()}}), "1");
  EXPECT_EQ(ann.Status("14003", {{"toUid", bob.Uid()}}), "-3");  // already applied
  EXPECT_EQ(ann.Status("14003", {{"toUid", ann.Uid()}}), "-1");  // himself
  EXPECT_EQ(ann.Status("14003", {{"toUid", "-12"}}), "-1");      // a bot's id
  EXPECT_EQ(bob.Heartbeat()["friendApply"], "1");
  EXPECT_EQ(Uids(bob.Call("14006")["list"]), std::vector<std::string>{ann.Uid()});

  // Refused, applied again, agreed: friends both ways, nothing waiting.
  EXPECT_EQ(bob.Status("14007", {{"fromUid", ann.Uid()}}), "1");
  EXPECT_EQ(bob.Status("14007", {{"fromUid", ann.Uid()}}), "0");
  EXPECT_EQ(bob.Call("14006")["list"], json::array());
  EXPECT_EQ(ann.Status("14003", {{"toUid", bob.Uid()}}), "1");
  EXPECT_EQ(bob.Status("14008", {{"fromUid", cid.Uid()}}), "0");  // Cid never applied
  EXPECT_EQ(bob.Status("14008", {{"fromUid", ann.Uid()}}), "1");
  EXPECT_EQ(Uids(ann.Call("14004")["list"]), std::vector<std::string>{bob.Uid()});
  EXPECT_EQ(Uids(bob.Call("14004")["list"]), std::vector<std::string>{ann.Uid()});
  EXPECT_EQ(bob.Heartbeat()["friendApply"], "0");
  EXPECT_EQ(ann.Status("14003", {{"toUid", bob.Uid()}}), "-2");

  // Two applications to each other make friends at once.
  EXPECT_EQ(cid.Status("14003", {{"toUid", ann.Uid()}}), "1");
  EXPECT_EQ(ann.Status("14003", {{"toUid", cid.Uid()}}), "1");
  EXPECT_EQ(Uids(ann.Call("14004")["list"]), (std::vector<std::string>{bob.Uid(), cid.Uid()}));
  EXPECT_EQ(ann.Call("14006")["list"], json::array());

  // Removing works both ways and only once.
  EXPECT_EQ(ann.Status("14005", {{"fuid", cid.Uid()}}), "1");
  EXPECT_EQ(ann.Status("14005", {{"fuid", cid.Uid()}}), "0");
  EXPECT_EQ(cid.Call("14004")["list"], json::array());

  // A friend is online while the server hears from him.
  EXPECT_EQ(ann.Call("14004")["list"][0]["online"], "1");
  t.m_Now += SocialStore::kOnlineSeconds + 1;
  EXPECT_EQ(ann.Call("14004")["list"][0]["online"], "0");

  // A uid the client builds from a number must be one.
  EXPECT_EQ(ann.Answer("14005", {{"fuid", 5}})["r"], ResultCode::kBadParams);
  EXPECT_EQ(ann.Answer("14008", {{"fromUid", "x"}})["r"], ResultCode::kBadParams);
}

TEST(GameServerSocial, RecommendationsAreNamedStrangersNearestInTrophies) {
  TestServer t;
  Player me = Join(t, "device-me", "Me", 1000);
  Player pal = Join(t, "device-pal", "Pal", 990);
  const Player low = Join(t, "device-low", "Low", 100), mid = Join(t, "device-mid", "Mid", 400), near = Join(t, "device-near", "Near", 950);
  t.Login("device-nameless");
  t.m_Server.Store().AddFriends(me.m_Uid, pal.m_Uid);
  EXPECT_EQ(Uids(me.Call("14001")["list"]), (std::vector<std::string>{near.Uid(), mid.Uid(), low.Uid()}));
}

TEST(GameServerSocial, AFriendRoomInvitesSeatsChatsAndStarts) {
  TestServer t;
  Player ann = Join(t, "device-A", "Ann", 0, 2), bob = Join(t, "device-B", "Bob", 0, 3), cid = Join(t, "device-C", "Cid");
  Player dan = Join(t, "device-D", "Dan");
  GameStore& store = t.m_Server.Store();
  store.AddFriends(ann.m_Uid, bob.m_Uid);
  store.AddFriends(ann.m_Uid, cid.m_Uid);
  t.m_Now += SocialStore::kOnlineSeconds + 1;  // everyone falls silent, then Ann and Bob speak
  ann.Heartbeat();
  bob.Heartbeat();

  // Before the first invitation Ann has no room: Bob can be invited, offline Cid cannot.
  json list = ann.Call("14009");
  EXPECT_EQ(list["roomId"], "0");
  EXPECT_EQ(list["invited"], (json{{"from_uid", "0"}, {"room_id", "0"}}));
  EXPECT_EQ(RowStatus(list["list"], bob), "1");
  EXPECT_EQ(RowStatus(list["list"], cid), "-2");

  EXPECT_EQ(ann.Call("15001", {{"fuid", dan.Uid()}})["status"], "-2");  // no friend
  EXPECT_EQ(ann.Call("15001", {{"fuid", cid.Uid()}})["status"], "-2");  // offline
  const json invited = ann.Call("15001", {{"fuid", bob.Uid()}});
  ASSERT_EQ(invited["status"], "1");
  const std::int64_t room = std::stoll(invited["roomId"].get<std::string>());
  EXPECT_GT(room, 0);
  EXPECT_EQ(ann.Call("15001", {{"fuid", bob.Uid()}})["status"], "-1");  // invited already
  EXPECT_EQ(ann.Heartbeat()["roomId"], S(room));

  const json seats = ann.Call("14010", {{"roomId", S(room)}});
  EXPECT_EQ(seats["seat_1"], ann.Uid() + "|2|1");
  EXPECT_EQ(seats["seat_2"], bob.Uid() + "|3|0");
  for (int i = 3; i <= 8; ++i) EXPECT_EQ(seats["seat_" + std::to_string(i)], "") << i;
  // Someone outside the room sees free seats, cannot take Bob's invitation and cannot chat.
  EXPECT_EQ(dan.Call("14010", {{"roomId", S(room)}})["seat_1"], "");
  EXPECT_EQ(dan.Status("15002", {{"roomId", S(room)}}), "-1");
  EXPECT_EQ(dan.Status("16002", {{"roomId", S(room)}, {"msg", "let me in"}}), "-2");
  EXPECT_EQ(dan.Call("10002")["room_id"], "0");

  // Bob's invitation poll finds it; he accepts and sits in the room.
  const json poll = bob.Call("10002");
  EXPECT_EQ(poll["room_id"], S(room));
  EXPECT_EQ(poll["from_uid"], ann.Uid());
  EXPECT_EQ(bob.Status("15002", {{"roomId", S(room)}}), "1");
  EXPECT_EQ(bob.Heartbeat()["roomId"], S(room));
  EXPECT_EQ(bob.Call("14010", {{"roomId", S(room)}})["seat_2"], bob.Uid() + "|3|1");
  list = bob.Call("14009");
  EXPECT_EQ(list["roomId"], S(room));
  EXPECT_EQ(list["invited"], (json{{"from_uid", ann.Uid()}, {"room_id", S(room)}}));
  EXPECT_EQ(RowStatus(list["list"], ann), "0");
  EXPECT_EQ(RowStatus(ann.Call("14009")["list"], bob), "0");

  // Chat: refused texts, then lines with rising ids that only the room reads.
  EXPECT_EQ(ann.Status("16002", {{"roomId", S(room)}, {"msg", "Hello"}}), "1");
  for (const std::string& bad : {std::string("a|b"), std::string(), std::string("   "), std::string("bell\x07"), std::string(201, 'x')})
    EXPECT_EQ(bob.Status("16002", {{"roomId", S(room)}, {"msg", bad}}), "-1") << bad;
  EXPECT_EQ(bob.Status("16002", {{"roomId", S(room)}, {"msg", std::string(200, 'y')}}), "1");
  const std::vector<std::string> lines = Chat(bob, room, 0);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], Line(t, 1, 2, "1|" + bob.Uid() + "|Bob|3"));
  EXPECT_EQ(lines[1], Line(t, 2, 1, ann.Uid() + "|Ann|2|Hello"));
  EXPECT_EQ(Chat(ann, room, 1), lines);
  EXPECT_EQ(Chat(ann, room, 3), std::vector<std::string>{lines[2]});
  EXPECT_EQ(Chat(dan, room, 0), std::vector<std::string>{});

  // Only the host starts; the start line names him and both are fighting.
  EXPECT_EQ(bob.Status("15009"), "-1");
  EXPECT_EQ(ann.Status("15009"), "1");
  EXPECT_EQ(ann.Status("15009"), "-1");  // started already
  EXPECT_EQ(Chat(bob, room, 4), std::vector<std::string>{Line(t, 4, 2, "3|" + ann.Uid() + "|Ann|2")});
  const json info = bob.Call("12002");
  EXPECT_EQ(info["room_id"], S(room));
  EXPECT_EQ(info["isFriendly"], "1");
  EXPECT_EQ(info["isFighting"], "1");
  EXPECT_EQ(ann.Call("15001", {{"fuid", cid.Uid()}})["status"], "-4");  // no invitations while fighting
}

TEST(GameServerSocial, InvitationsExpireGuestsLeaveAndTheHostClosesTheRoom) {
  TestServer t;
  Player ann = Join(t, "device-A", "Ann"), bob = Join(t, "device-B", "Bob"), cid = Join(t, "device-C", "Cid");
  t.m_Server.Store().AddFriends(ann.m_Uid, bob.m_Uid);
  t.m_Server.Store().AddFriends(ann.m_Uid, cid.m_Uid);
  const std::int64_t room = std::stoll(ann.Call("15001", {{"fuid", bob.Uid()}})["roomId"].get<std::string>());
  ASSERT_EQ(ann.Call("15001", {{"fuid", cid.Uid()}})["status"], "1");
  ASSERT_EQ(bob.Status("15002", {{"roomId", S(room)}}), "1");

  // Cid lets his invitation lapse: it is gone and his seat free.
  t.m_Now += SocialStore::kInvitationSeconds + 1;
  ann.Heartbeat();
  bob.Heartbeat();
  EXPECT_EQ(cid.Call("10002")["room_id"], "0");
  EXPECT_EQ(cid.Status("15002", {{"roomId", S(room)}}), "-1");
  EXPECT_EQ(ann.Call("14010", {{"roomId", S(room)}})["seat_3"], "");
  // Refusing an invitation frees the seat too.
  ASSERT_EQ(ann.Call("15001", {{"fuid", cid.Uid()}})["status"], "1");
  EXPECT_EQ(cid.Status("15003", {{"roomId", S(room)}}), "1");
  EXPECT_EQ(cid.Status("15003", {{"roomId", S(room)}}), "0");

  // A guest who leaves frees his seat and says so in the chat.
  const std::size_t before = Chat(ann, room, 0).size();
  EXPECT_EQ(bob.Status("15004"), "1");
  EXPECT_EQ(bob.Heartbeat()["roomId"], "0");
  const std::vector<std::string> lines = Chat(ann, room, 0);
  ASSERT_EQ(lines.size(), before + 1);
  EXPECT_EQ(lines.back(), Line(t, static_cast<std::int64_t>(before) + 1, 2, "2|" + bob.Uid() + "|Bob|1"));
  EXPECT_EQ(ann.Call("14010", {{"roomId", S(room)}})["seat_2"], "");

  // The host leaves before the battle: the room is gone for everyone in it.
  ASSERT_EQ(ann.Call("15001", {{"fuid", bob.Uid()}})["status"], "1");
  ASSERT_EQ(bob.Status("15002", {{"roomId", S(room)}}), "1");
  EXPECT_EQ(ann.Status("15004"), "1");
  EXPECT_EQ(bob.Heartbeat()["roomId"], "0");
  EXPECT_EQ(bob.Call("12002")["room_id"], "0");
  EXPECT_EQ(Chat(bob, room, 0), std::vector<std::string>{});
  EXPECT_EQ(ann.Call("14009")["roomId"], "0");
  EXPECT_EQ(bob.Status("16002", {{"roomId", S(room)}, {"msg", "anyone?"}}), "-2");
}

TEST(GameServerSocial, PvpRoomsHaveRandomIdsAndOnlyTheirMembersActOnThem) {
  TestServer t;
  Player ann = Join(t, "device-A", "Ann"), bob = Join(t, "device-B", "Bob"), cid = Join(t, "device-C", "Cid");
  const std::int64_t first = std::stoll(ann.Call("15006")["roomId"].get<std::string>());
  const std::int64_t second = std::stoll(bob.Call("15006")["roomId"].get<std::string>());
  EXPECT_GT(first, 0);
  EXPECT_NE(second, first);
  EXPECT_EQ(cid.Status("15007", {{"roomId", S(first)}}), "1");
  EXPECT_EQ(cid.Heartbeat()["roomId"], S(first));
  EXPECT_EQ(cid.Call("15010"), (json{{"status", "1"}, {"isFriendly", "0"}}));
  EXPECT_EQ(cid.Status("15005", {{"roomId", S(first)}}), "1");
  EXPECT_EQ(bob.Status("15005", {{"roomId", S(first)}}), "0");

  // The lobby chat belongs to the room's members.
  EXPECT_EQ(cid.Status("16002", {{"roomId", S(first)}, {"msg", "gl hf"}}), "1");
  EXPECT_EQ(Chat(ann, first, 1), std::vector<std::string>{Line(t, 1, 1, cid.Uid() + "|Cid|1|gl hf")});
  EXPECT_EQ(Chat(bob, first, 1), std::vector<std::string>{});

  // The match begins: only members of the room are marked, whoever the list names.
  EXPECT_EQ(bob.Status("15008", {{"players", ann.Uid() + "," + cid.Uid()}}), "1");  // his own room
  EXPECT_EQ(ann.Call("12002")["isFighting"], "0");
  EXPECT_EQ(ann.Status("15008", {{"players", "1,,2"}}), "0");
  EXPECT_EQ(ann.Status("15008", {{"players", ann.Uid() + "," + cid.Uid() + "," + bob.Uid()}}), "1");
  EXPECT_EQ(ann.Call("12002")["isFighting"], "1");
  EXPECT_EQ(cid.Call("12002")["isFighting"], "1");
  EXPECT_EQ(bob.Call("12002")["room_id"], S(second));
  EXPECT_EQ(cid.Status("15007", {{"roomId", S(second)}}), "0");  // Bob's match runs: it takes nobody
  EXPECT_EQ(cid.Status("15007", {{"roomId", S(first)}}), "1");   // his own room still

  // Every round summary is kept for the room, in order, under the player who sent it.
  const std::string summary = ann.Uid() + ",1,1001:2.1004:1|" + cid.Uid() + ",2,";
  const std::string next = cid.Uid() + ",1,1001:3|" + ann.Uid() + ",2,";
  EXPECT_EQ(ann.Status("15011", {{"data", summary}}), "1");
  EXPECT_EQ(cid.Status("15011", {{"data", next}}), "1");  // a new master after the first left
  EXPECT_EQ(bob.Status("15011", {{"data", "forged"}}), "1");  // his own room's, not this one's
  SocialStore social(t.m_Server.Store());
  EXPECT_EQ(social.Room(first)->m_Summary, next);
  const std::vector<RoundSummaryRecord> kept = social.RoundSummaries(first);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].m_Uid, std::stoll(ann.Uid()));
  EXPECT_EQ(kept[0].m_Summary, summary);
  EXPECT_EQ(kept[1].m_Uid, std::stoll(cid.Uid()));
  EXPECT_EQ(ann.Status("15011", {{"data", "a\x01"}}), "-1");
  for (std::int64_t i = 2; i < SocialStore::kMaxRoundSummaries; ++i) EXPECT_EQ(ann.Status("15011", {{"data", summary}}), "1");
  EXPECT_EQ(ann.Status("15011", {{"data", summary}}), "-2") << "no more summaries than a match has";
  EXPECT_EQ(social.RoundSummaries(first).size(), static_cast<std::size_t>(SocialStore::kMaxRoundSummaries));

  // Only a member ends the match, and the room with it; the end is kept under him.
  EXPECT_EQ(bob.Status("15013", {{"roomId", S(first)}}), "0");
  EXPECT_FALSE(social.MatchEnd(first));
  EXPECT_EQ(ann.Status("15013", {{"roomId", S(first)}}), "1");
  ASSERT_TRUE(social.MatchEnd(first));
  EXPECT_EQ(social.MatchEnd(first)->m_Uid, std::stoll(ann.Uid()));
  EXPECT_EQ(social.RoundSummaries(first).size(), static_cast<std::size_t>(SocialStore::kMaxRoundSummaries));
  EXPECT_EQ(ann.Call("12002")["room_id"], "0");
  EXPECT_EQ(ann.Status("15007", {{"roomId", S(first)}}), "0");
  // The last one out closes a room.
  EXPECT_EQ(bob.Status("15004"), "1");
  EXPECT_EQ(cid.Status("15004"), "1");
  EXPECT_TRUE(SocialStore(t.m_Server.Store()).Room(second)->m_Closed);
}

TEST(GameServerSocial, TheProfileChangesUnderTheNameAndAvatarRules) {
  TestServer t;
  Player ann = Join(t, "device-A", "Ann");
  Join(t, "device-B", "Bob");
  GameStore& store = t.m_Server.Store();

  EXPECT_EQ(ann.Status("12004", {{"avatar", "1"}}), "1");
  EXPECT_EQ(ann.Status("12004", {{"avatar", "5"}}), "-1");  // not owned
  {
    // With the game data's tables the avatars everybody has are allowed too.
    ServerConfig config = TestServer::Config();
    config.m_Leagues = std::make_shared<const LeagueRules>(std::vector<LeagueRules::League>{{1, 0, 100}},
                                                           std::map<std::pair<int, int>, LeagueRules::Reward>{},
                                                           std::vector<LeagueRules::AccountLevel>{}, std::vector<std::int32_t>{9, 10});
    TestServer withTables(":memory:", config);
    Player cid = Join(withTables, "device-C", "Cid");
    EXPECT_EQ(cid.Status("12004", {{"avatar", "10"}}), "1");
    EXPECT_EQ(cid.Call("12002")["avatar"], "10");
    EXPECT_EQ(cid.Status("12004", {{"avatar", "5"}}), "-1");
  }

  struct Rename {
    std::string name, status;
  } renames[] = {{"Ann Two", "1"}, {"Ann Two", "1"}, {"Bob", "-2"}, {"Zo|e", "-1"}, {" lead", "-1"}, {std::string(37, 'n'), "-1"}, {"tab\there", "-1"}};
  for (const auto& r : renames) EXPECT_EQ(ann.Status("12005", {{"name", r.name}}), r.status) << r.name;
  EXPECT_EQ(ann.Call("12002")["name"], "Ann Two");

  // Draws give avatars of the pool the player does not own, while draws are left.
  EXPECT_EQ(ann.Call("12007"), (json{{"status", "-1"}, {"avatar", "0"}}));
  SqliteStatement(store.Db(), "UPDATE accounts SET scrape_times = 2 WHERE uid = ?").Bind(1, ann.m_Uid).Run();
  store.SetSetting("avatar_draw_pool", "1,6");
  const json draw = ann.Call("12007");
  EXPECT_EQ(draw, (json{{"status", "1"}, {"avatar", "6"}}));
  EXPECT_EQ(store.BoughtAvatars(ann.m_Uid), (std::vector<std::int64_t>{1, 6}));
  EXPECT_EQ(ann.Call("12006", {{"toUid", ann.m_Uid}})["avatar_scrape_times"], "1");
  EXPECT_EQ(ann.Call("12007")["status"], "-2");  // every avatar of the pool is owned
  EXPECT_EQ(ann.Status("12004", {{"avatar", "6"}}), "1");
  EXPECT_EQ(ann.Call("12002")["avatar"], "6");

  EXPECT_EQ(ann.Status("12008", {{"lan", 3}}), "1");
  EXPECT_EQ(ann.Call("12002")["language"], "3");
  EXPECT_EQ(ann.Answer("12008", {{"lan", 13}})["r"], ResultCode::kBadParams);
}

TEST(GameServerSocial, FriendsRoomsAndChatLinesSurviveARestartOfTheServer) {
  std::string pattern = (std::filesystem::temp_directory_path() / "qelsocial-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string db = pattern + "/game.db";
  Player ann, bob;
  std::int64_t room = 0;
  {
    TestServer t(db);
    ann = Join(t, "device-A", "Ann");
    bob = Join(t, "device-B", "Bob");
    ASSERT_EQ(ann.Status("14003", {{"toUid", bob.Uid()}}), "1");
    ASSERT_EQ(bob.Status("14008", {{"fromUid", ann.Uid()}}), "1");
    room = std::stoll(ann.Call("15001", {{"fuid", bob.Uid()}})["roomId"].get<std::string>());
    ASSERT_EQ(bob.Status("15002", {{"roomId", S(room)}}), "1");
    ASSERT_EQ(ann.Status("16002", {{"roomId", S(room)}, {"msg", "before"}}), "1");
  }
  TestServer t(db);
  ann.m_T = bob.m_T = &t;  // the sessions are in the store too
  EXPECT_EQ(Uids(ann.Call("14004")["list"]), std::vector<std::string>{bob.Uid()});
  EXPECT_EQ(bob.Heartbeat()["roomId"], S(room));
  EXPECT_EQ(bob.Call("14010", {{"roomId", S(room)}})["seat_2"], bob.Uid() + "|1|1");
  EXPECT_EQ(bob.Status("16002", {{"roomId", S(room)}, {"msg", "after"}}), "1");
  const std::vector<std::string> lines = Chat(ann, room, 0);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], Line(t, 2, 1, ann.Uid() + "|Ann|1|before"));
  EXPECT_EQ(lines[2], Line(t, 3, 1, bob.Uid() + "|Bob|1|after"));
  // A new room never takes the id of one the store has.
  EXPECT_NE(std::stoll(ann.Call("15006")["roomId"].get<std::string>()), room);
  std::filesystem::remove_all(pattern);
}

TEST(GameServerSocial, NamesAndChatLinesAreNormalAndNothingInvisibleOrSteeringPasses) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::string> name, chat;  // the stored form, or none when refused
  };
  const std::string nbsp = "\xc2\xa0", zwsp = "\xe2\x80\x8b", rlo = "\xe2\x80\xae", lrm = "\xe2\x80\x8e";
  const Case cases[] = {
      {"plain", "Zoë", "Zoë", "Zoë"},
      {"decomposed becomes composed", "Zoe\xcc\x88", "Zoë", "Zoë"},
      {"blanks of every kind become one space", "Ann" + nbsp + "\xe3\x80\x80" + "Two", "Ann Two", "Ann" + nbsp + "\xe3\x80\x80" + "Two"},
      {"only a non-breaking space", nbsp, std::nullopt, std::nullopt},
      {"only zero-width spaces", zwsp + zwsp, std::nullopt, std::nullopt},
      {"a zero-width twin of a name", "Ann" + zwsp, std::nullopt, std::nullopt},
      {"a right-to-left override", "Ann" + rlo + "evil", std::nullopt, std::nullopt},
      {"a direction mark", "Ann" + lrm, std::nullopt, std::nullopt},
      {"a rich-text tag", "<color=red>Ann</color>", std::nullopt, std::nullopt},
      {"angle brackets without a tag", "a<3 >b", std::nullopt, std::nullopt},
      {"a heart that is no tag", "Ann <3", "Ann <3", "Ann <3"},
      {"a Hangul filler", "\xe3\x85\xa4", std::nullopt, std::nullopt},
      {"a combining mark first", "\xcc\x88" "Ann", std::nullopt, "\xcc\x88" "Ann"},
      {"an emoji sequence", "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb", std::nullopt, "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb"},
      {"a private-use character", "\xee\x80\x80", std::nullopt, std::nullopt},
      {"a line break", "a\nb", std::nullopt, std::nullopt},
      {"the field separator", "a|b", std::nullopt, std::nullopt},
      {"broken UTF-8", "\xc3", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormalName(c.text), c.name) << c.what;
    EXPECT_EQ(NormalChat(c.text), c.chat) << c.what;
  }
  EXPECT_FALSE(NormalName(std::string(37, 'n')));
  EXPECT_FALSE(NormalChat(std::string(201, 'c')));

  // On the server: the normal form is what is stored and compared, and 12001 answers a name it
  // refuses (however long or broken) with a status, never an error that fails the batch.
  TestServer t;
  Player ann = Join(t, "device-A", "Zoë");
  const auto [uid, sid] = t.Login("device-B");
  for (const std::string& bad : {std::string(2000, 'x'), std::string("a\x01"), nbsp, "Zo" + zwsp + "ë"}) {
    const json a = t.Call(Gateway::Logic, uid, sid, {{5, "12001", {{"name", bad}}}});
    EXPECT_EQ(a[0]["r"], 0);
    EXPECT_EQ(a[0]["d"]["status"], "-1");
  }
  EXPECT_EQ(t.Call(Gateway::Logic, uid, sid, {{6, "12001", {{"name", "Zoe\xcc\x88"}}}})[0]["d"]["status"], "-2");  // taken
  EXPECT_EQ(t.Call(Gateway::Logic, uid, sid, {{7, "12001", {{"name", "Bob" + nbsp + nbsp + "B"}}}})[0]["d"]["status"], "1");
  EXPECT_EQ(t.m_Server.Store().AccountByUid(uid)->m_Name, "Bob B");
  EXPECT_EQ(ann.Status("12005", {{"name", "Bob B"}}), "-2");
}

TEST(GameServerSocial, AStrangerCannotJoinMarkOrCloseAPvpRoom) {
  TestServer t;
  Player ann = Join(t, "device-A", "Ann"), bob = Join(t, "device-B", "Bob"), eve = Join(t, "device-E", "Eve");
  // Ids are random: a run of rooms shows no pattern to guess the next from.
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 8; ++i) ids.push_back(std::stoll(ann.Call("15006")["roomId"].get<std::string>()));
  int neighbours = 0;
  for (std::size_t i = 1; i < ids.size(); ++i) neighbours += std::llabs(ids[i] - ids[i - 1]) < 1000 ? 1 : 0;
  EXPECT_EQ(neighbours, 0);
  const std::int64_t room = ids.back();
  ASSERT_EQ(bob.Status("15007", {{"roomId", S(room)}}), "1");

  // Eve guesses: ids of no open room count against her, and after a few she may not join by id
  // at all for a while, not even the real room.
  for (int i = 0; i < SocialStore::kJoinMisses; ++i) EXPECT_EQ(eve.Status("15007", {{"roomId", S(room + 1 + i)}}), "0");
  EXPECT_EQ(eve.Status("15007", {{"roomId", S(room)}}), "0");
  EXPECT_EQ(eve.Call("12002")["room_id"], "0");
  // Not in the room, she can neither start its match, nor close it, nor chat in it.
  EXPECT_EQ(eve.Status("15008", {{"players", ann.Uid() + "," + bob.Uid()}}), "0");
  EXPECT_EQ(eve.Status("15013", {{"roomId", S(room)}}), "0");
  EXPECT_EQ(eve.Status("16002", {{"roomId", S(room)}, {"msg", "hi"}}), "-2");
  EXPECT_FALSE(SocialStore(t.m_Server.Store()).Room(room)->m_Fighting);
  // A member cannot end a match that never began; once begun, he ends it.
  EXPECT_EQ(bob.Status("15013", {{"roomId", S(room)}}), "0");
  ASSERT_EQ(ann.Status("15008", {{"players", ann.Uid() + "," + bob.Uid()}}), "1");
  EXPECT_EQ(bob.Status("15013", {{"roomId", S(room)}}), "1");
  EXPECT_TRUE(SocialStore(t.m_Server.Store()).Room(room)->m_Closed);
  // An hour later Eve may try again.
  t.m_Now += SocialStore::kJoinMissSeconds;
  eve.Return();
  const std::int64_t next = std::stoll(ann.Call("15006")["roomId"].get<std::string>());
  EXPECT_EQ(eve.Status("15007", {{"roomId", S(next)}}), "1");
}
