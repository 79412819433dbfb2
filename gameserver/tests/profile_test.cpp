// The game server's commands after login: the new user's name, social links, version notes,
// avatars, records, mastery, friends and rooms, and the maintenance plan kept in the store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestPosts.h"

using nlohmann::json;

namespace {
// For posts of one command that must succeed: it checks for a single answer with result 0 and
// returns its data. Where another result code is expected, the tests read "r" themselves, since
// this helper would fail them.
json Data(const json& answer) {
  EXPECT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer.at(0).at("r"), 0) << answer.dump();
  return answer.at(0).at("d");
}
}  // namespace

TEST(GameServerProfile, ANewUserChoosesAFreeAllowedNameOnce) {
  TestServer t;
  const auto [uid, sid] = t.Login("device-A");
  const auto [uid2, sid2] = t.Login("device-B", 2);
  struct Case {
    const char* name;
    const char* status;
  };
  // One name for each rule: empty, only blanks, a leading blank, a "|", a line break, and a length
  // of 39 characters.
  const Case refused[] = {{"", "-1"},   {"   ", "-1"}, {" Ann", "-1"}, {"Ann|Bob", "-1"},
                          {"A\nB", "-1"}, {"ThisNameIsFarTooLongForAnyoneToTypeInIt", "-1"}};
  // Goes up with each command of the first player, because the server refuses a serial sent again
  // with another request once that serial has changed the store.
  std::int32_t serial = 1;
  for (const auto& c : refused)
    EXPECT_EQ(Data(t.Call(Gateway::Logic, uid, sid, {{serial++, "12001", {{"name", c.name}}}}))["status"], c.status) << c.name;
  // There is still no user to describe, so the six refusals stored no name.
  EXPECT_EQ(Data(t.Call(Gateway::Logic, uid, sid, {{serial++, "12002"}})), json::array());

  EXPECT_EQ(Data(t.Call(Gateway::Logic, uid, sid, {{serial++, "12001", {{"name", "Zoë"}}}}))["status"], "1");
  // "Other" is free, so "-3" is about the account, which has a name already. The "-2" below is
  // about the name, which another account holds.
  EXPECT_EQ(Data(t.Call(Gateway::Logic, uid, sid, {{serial++, "12001", {{"name", "Other"}}}}))["status"], "-3");
  EXPECT_EQ(Data(t.Call(Gateway::Logic, uid2, sid2, {{1, "12001", {{"name", "Zoë"}}}}))["status"], "-2");

  const json info = Data(t.Call(Gateway::Logic, uid, sid, {{serial++, "12002"}}));
  EXPECT_EQ(info["name"], "Zoë");
  EXPECT_EQ(info["candy"], "100");
  EXPECT_EQ(info["gem"], "10");
  EXPECT_EQ(info["avatar"], "1");
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  // The inner braces make a list with one text in it.
  EXPECT_EQ(Data(t.Call(Gateway::Logic, uid, sid, {{serial++, "12003"}})), (json{{"info", {"1"}}}));
  // A name needs a session.
  EXPECT_EQ(t.Call(Gateway::Logic, 0, "", {{9, "12001", {{"name", "Nobody"}}}})[0]["r"], ResultCode::kSessionTimedOut);
}

TEST(GameServerProfile, SocialIdsBindOnceToTheDevicesOwnAccount) {
  TestServer t;
  const auto [uid, sid] = t.Login("device-A");
  const auto [uid2, sid2] = t.Login("device-B", 2);
  const json query = {{"socialId", "Google_7"}, {"deviceType", 2}, {"socialType", 2}};
  auto bind = [](const char* social, const char* device) {
    return json{{"socialId", social}, {"deviceId", device}, {"deviceType", 2}, {"socialType", 2}};
  };
  EXPECT_EQ(Data(t.Call(Gateway::Logic, uid, sid, {{1, "11003", query}}))["status"], "-1");
  // Only the session's own device id binds.
  EXPECT_EQ(Data(t.Call(Gateway::Logic, uid, sid, {{2, "11004", bind("Google_7", "device-B")}}))["status"], "-1");
  EXPECT_EQ(Data(t.Call(Gateway::Logic, uid, sid, {{3, "11004", bind("Google_7", "device-A")}}))["status"], "1");
  const json bound = Data(t.Call(Gateway::Logic, uid, sid, {{4, "11003", query}}));
  EXPECT_EQ(bound["status"], "1");
  EXPECT_EQ(bound["uid"], std::to_string(uid));
  // The device is the session's own this time, so the refusal comes from the id, which the first
  // account already holds.
  EXPECT_EQ(Data(t.Call(Gateway::Logic, uid2, sid2, {{1, "11004", bind("Google_7", "device-B")}}))["status"], "-2");
  // Read without Data, as the refusal is a result code and not a status: "Twitter_1" does not pass
  // with socialType 2, under which "Google_7" did.
  EXPECT_EQ(t.Call(Gateway::Logic, uid, sid, {{5, "11003", {{"socialId", "Twitter_1"}, {"deviceType", 2}, {"socialType", 2}}}})[0]["r"],
            ResultCode::kBadParams);
  // The social login now reaches the same account (and replaces the device's session).
  const json login = Data(t.Call(Gateway::Logic, 0, "", {{9, "11002", {{"socialId", "Google_7"}, {"deviceType", 2}}}}));
  EXPECT_EQ(login["uid"], std::to_string(uid));
}

TEST(GameServerProfile, HomeScreenAnswersComeFromTheStore) {
  TestServer t;
  // The pair is copied into plain variables because the lambda below captures them, which C++
  // before C++20 does not allow for structured bindings.
  const auto login = t.Login("device-A");
  const std::int64_t uid = login.first;
  const std::string sid = login.second;
  const auto [friendUid, friendSid] = t.Login("device-B", 2);
  GameStore& store = t.m_Server.Store();
  store.CreateUser(friendUid, "Friend", 0, 0, 3);
  store.AddFriends(uid, friendUid);
  store.SetMastery(uid, 1004, 9);
  store.SetMastery(uid, 1001, 2);
  // The two flags come back from 12002 below as isFriendly "0" and isFighting "1".
  store.SetRoom(uid, 1234, false, true);
  // left_time counts down within this length: with the clock at 12345 it would be 1000 - 345 =
  // 655.
  store.SetSetting("season_seconds", "1000");
  std::int32_t serial = 1;
  auto call = [&](const char* cmd, json params = json::object()) { return Data(t.Call(Gateway::Logic, uid, sid, {{serial++, cmd, params}})); };

  // Version notes: English, oldest first, for a language without notes of its own.
  SqliteStatement(store.Db(), "UPDATE accounts SET language = 5 WHERE uid = ?").Bind(1, uid).Run();
  const json notes = call("10004")["list"];
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0]["version"], "0.0.15");
  EXPECT_EQ(notes[2]["version"], "0.0.17");

  // Sent before this account has a user; the mark must still show in 12002 after CreateUser.
  EXPECT_EQ(call("12009")["status"], "1");
  store.CreateUser(uid, "Me", 100, 10, 1);
  const json info = call("12002");
  EXPECT_EQ(info["marked"], "1");
  EXPECT_EQ(info["room_id"], "1234");
  EXPECT_EQ(info["isFighting"], "1");
  EXPECT_EQ(info["isFriendly"], "0");

  const json mastery = call("18001");
  EXPECT_EQ(mastery["list"], (json{{"1001", "2"}, {"1004", "9"}}));
  EXPECT_EQ(mastery["units"], (json{"1001", "1004", "1007"}));
  EXPECT_EQ(mastery["cost"], "50");
  EXPECT_EQ(mastery["left_time"], std::to_string(1000 - t.m_Now % 1000));

  const json friends = call("14004")["list"];
  ASSERT_EQ(friends.size(), 1u);
  EXPECT_EQ(friends[0]["uid"], std::to_string(friendUid));
  EXPECT_EQ(friends[0]["avatar"], "3");

  const json record = call("12006", {{"toUid", friendUid}});
  EXPECT_EQ(record["name"], "Friend");
  EXPECT_TRUE(record["last_use_units"].is_array());
  // An unknown uid is no error here: the result code is 0 and the data is an empty object.
  EXPECT_EQ(call("12006", {{"toUid", 999999}}), json::object());

  EXPECT_EQ(call("14009")["roomId"], "0");  // a match, not a friend room
  // Takes the player out of room 1234, so the same 12002 that showed it above now answers "0".
  EXPECT_EQ(call("15004")["status"], "1");
  EXPECT_EQ(call("12002")["room_id"], "0");
}

TEST(GameServerProfile, TheMaintenancePlanSurvivesARestartOfTheServer) {
  std::string pattern = (std::filesystem::temp_directory_path() / "qelprofile-XXXXXX").string();
  // mkdtemp writes the real name over the X's in place, so from here on pattern is the directory's
  // path. Without a directory the test stops here.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string db = pattern + "/game.db";
  {
    // The inner block destroys this server before the second one opens the same file, so only the
    // database can carry the plan over.
    GameServer server(db, ServerConfig{"http://127.0.0.1:1/logic/gateway.php", "0.0.17"});
    server.SetMaintenance(Maintenance{0, true});
  }
  GameServer again(db, ServerConfig{"http://127.0.0.1:1/logic/gateway.php", "0.0.17"});
  const json answer = ReadAnswer(again.Handle(
      Gateway::Account, MakePost(0, "", {{1, "9999", {{"version", "0.0.17"}, {"deviceId", "d"}, {"socialId", nullptr}}}})));
  // The status is the whole answer: under maintenance the version check gives no server address to
  // go on to.
  EXPECT_EQ(answer[0]["d"], (json{{"status", "-9"}}));
  std::filesystem::remove_all(pattern);
}
