// The game server core: the commands of a session's start, parameter checks, sessions, the
// replay cache, failure injection and maintenance.
#include <gtest/gtest.h>

#include "TestPosts.h"
#include "client/services/network/NetworkCodec.h"
#include "platform/room/auth/NatsJwt.h"

using nlohmann::json;

namespace {
// The numeric deviceType matters: the parameter check refuses the same value sent as the text "2".
// Tests that log in twice with this object expect the same account back.
const json kDevice = {{"deviceId", "device-A"}, {"deviceType", 2}};

// Writes the accounts row directly, so the name passes none of the naming command's rules. The 12
// candy set along with it is what the user info test reads back as "12".
void Name(TestServer& t, std::int64_t uid, const std::string& name) {
  SqliteStatement(t.m_Server.Store().Db(), "UPDATE accounts SET name = ?, candy = 12 WHERE uid = ?").Bind(1, name).Bind(2, uid).Run();
}
}  // namespace

TEST(GameServerCore, VersionCheckOnTheAccountGatewayNamesTheLogicServer) {
  TestServer t;
  // Uid 0 and an empty sid stand for a client that has no session yet, and a null socialId must be
  // accepted for one that has only a device.
  const auto a = t.Call(Gateway::Account, 0, "", {{1, "9999", {{"version", "0.0.17"}, {"deviceId", "d"}, {"socialId", nullptr}}}});
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0]["o"], 1);
  EXPECT_EQ(a[0]["r"], 0);
  // The whole object is compared, so an extra or missing field fails too. Values inside "d" are
  // texts, even the numeric ones, while the outer "o" and "r" are numbers.
  EXPECT_EQ(a[0]["d"], (json{{"status", "1"}, {"server", "http://127.0.0.1:1/logic/gateway.php"}, {"version", "0.0.17"}, {"maintainLeftTime", "0"}}));
  // Each gateway knows only its own commands.
  EXPECT_EQ(t.Call(Gateway::Logic, 0, "", {{1, "9999", {{"version", "0.0.17"}}}})[0]["r"], ResultCode::kUnknownCommand);
  EXPECT_EQ(t.Call(Gateway::Account, 0, "", {{1, "11001", kDevice}})[0]["r"], ResultCode::kUnknownCommand);
  EXPECT_EQ(t.Call(Gateway::Logic, 0, "", {{1, "424242"}})[0]["r"], ResultCode::kUnknownCommand);
}

TEST(GameServerCore, DeviceLoginMakesTheAccountOnceAndOpensSessions) {
  TestServer t;
  const auto first = t.Call(Gateway::Logic, 0, "", {{1, "11001", kDevice}})[0]["d"];
  EXPECT_EQ(first["status"], "1");
  EXPECT_EQ(first["isNew"], "1");
  EXPECT_EQ(first["sid"].get<std::string>().size(), 32u);
  // The serial has to change here. Serial 1 with the same parameters would count as a resend, and
  // the replay cache would give back the first answer with its old sid and isNew "1".
  const auto again = t.Call(Gateway::Logic, 0, "", {{2, "11001", kDevice}})[0]["d"];
  EXPECT_EQ(again["isNew"], "0");
  EXPECT_EQ(again["uid"], first["uid"]);
  EXPECT_NE(again["sid"], first["sid"]);
  // The answer carries the uid as decimal text, but a post needs it as a number.
  const std::int64_t uid = std::stoll(first["uid"].get<std::string>());

  // The replaced session is told another device logged in; the new one works.
  EXPECT_EQ(t.Call(Gateway::Logic, uid, first["sid"], {{1, "12002"}})[0]["r"], ResultCode::kOtherDevice);
  EXPECT_EQ(t.Call(Gateway::Logic, uid, again["sid"], {{1, "12002"}})[0]["r"], 0);

  // Social logins keep their own accounts.
  const auto social = t.Call(Gateway::Logic, 0, "", {{3, "11002", {{"socialId", "Google_77"}, {"deviceType", 2}}}})[0]["d"];
  EXPECT_EQ(social["isNew"], "1");
  EXPECT_NE(social["uid"], first["uid"]);
}

TEST(GameServerCore, UserInfoAsksForANameFirstAndHeartbeatTellsTheTime) {
  TestServer t;
  const auto [uid, sid] = t.Login("device-A");
  // Without a session the command is refused as a timed-out session.
  EXPECT_EQ(t.Call(Gateway::Logic, 0, "", {{5, "12002"}})[0]["r"], ResultCode::kSessionTimedOut);

  // Both commands travel in one post and are answered in the order sent. The heartbeat repeats the
  // sid among its own parameters, because one that differs from the session's is refused as a bad
  // parameter.
  const auto noName = t.Call(Gateway::Logic, uid, sid, {{1, "12002"}, {2, "10001", {{"sid", sid}}}});
  // An account without a name gets an empty array in place of the user object, which is how the
  // client learns that it has to ask for a name.
  EXPECT_EQ(noName[0]["d"], json::array());
  // The exact time holds only while the test clock still stands at its start, so nothing above may
  // move m_Now.
  EXPECT_EQ(noName[1]["d"], (json{{"status", "1"}, {"friendApply", "0"}, {"roomId", "0"}, {"time", "1700000000"}, {"maintainLeftTime", "0"}}));

  Name(t, uid, "Zoë");
  const auto info = t.Call(Gateway::Logic, uid, sid, {{3, "12002"}})[0]["d"];
  EXPECT_EQ(info["uid"], std::to_string(uid));
  EXPECT_EQ(info["name"], "Zoë");
  EXPECT_EQ(info["candy"], "12");
  for (const char* key : {"avatar", "gem", "trophy", "room_id", "marked", "isFriendly", "isFighting", "weekCandy", "todayCandy", "exp", "language"})
    EXPECT_TRUE(info[key].is_string()) << key;

  // The report has doubled blanks and a CR LF pair on purpose: it must be stored byte for byte,
  // with no trimming or line-end conversion.
  EXPECT_EQ(t.Call(Gateway::Logic, uid, sid, {{4, "10003", {{"bug", "0.0.17  1  x\r\ncrash"}}}})[0]["r"], 0);
  EXPECT_EQ(t.m_Server.Store().BugReportsOf(uid), std::vector<std::string>{"0.0.17  1  x\r\ncrash"});
}

TEST(GameServerCore, RefusesBadParametersCommandByCommand) {
  TestServer t;
  const auto [uid, sid] = t.Login("device-A");
  struct Case {
    const char* name;
    // True for commands that need a login. Sent without a session they would be refused as timed
    // out, and the row would no longer test its parameter.
    bool session;
    TestCommand command;
  };
  const std::string longId(200, 'x');
  // Each row spoils one thing in an otherwise well-formed command, so a failure points at one
  // check. For the range row, 1u << 31 is 2147483648, one more than a signed 32-bit integer holds.
  const Case cases[] = {
      {"device id missing", false, {1, "11001", {{"deviceType", 2}}}},
      {"device id a number", false, {1, "11001", {{"deviceId", 5}, {"deviceType", 2}}}},
      {"device id empty", false, {1, "11001", {{"deviceId", ""}, {"deviceType", 2}}}},
      {"device id with a blank", false, {1, "11001", {{"deviceId", "a b"}, {"deviceType", 2}}}},
      {"device id too long", false, {1, "11001", {{"deviceId", longId}, {"deviceType", 2}}}},
      {"device type a text", false, {1, "11001", {{"deviceId", "d"}, {"deviceType", "2"}}}},
      {"device type out of range", false, {1, "11001", {{"deviceId", "d"}, {"deviceType", 1u << 31}}}},
      {"social id of no network", false, {1, "11002", {{"socialId", "Twitter_1"}, {"deviceType", 2}}}},
      {"social id bare prefix", false, {1, "11002", {{"socialId", "FB_"}, {"deviceType", 2}}}},
      {"device id with a control character", false, {1, "11001", {{"deviceId", "d\x01"}, {"deviceType", 2}}}},
      {"heartbeat of another session", true, {2, "10001", {{"sid", "0123456789abcdef0123456789abcdef"}}}},
      {"bug not a text", true, {3, "10003", {{"bug", json::array()}}}},
  };
  for (const auto& c : cases) {
    const auto a = c.session ? t.Call(Gateway::Logic, uid, sid, {c.command}) : t.Call(Gateway::Logic, 0, "", {c.command});
    ASSERT_EQ(a.size(), 1u) << c.name;
    EXPECT_EQ(a[0]["r"], ResultCode::kBadParams) << c.name;
  }
  // A refused command must leave no trace: the two bad social logins are not counted as acted on,
  // and the malformed bug report is not stored.
  EXPECT_EQ(t.m_Server.ActedCount(11002), 0);
  EXPECT_TRUE(t.m_Server.Store().BugReportsOf(uid).empty());
}

TEST(GameServerCore, TextKindsKeepSeparatorsControlsAndBrokenUtf8Out) {
  struct Case {
    const char* text;
    TextKind kind;
    bool fits;
  };
  // The same text can fit one kind and not another: "a|b" passes as Any but not as Name, since the
  // bar separates fields, and "ë" is fine within a name but not in a Token.
  const Case cases[] = {
      {"Zoë the 2nd", TextKind::Name, true},   {"a|b", TextKind::Name, false},     {"a|b", TextKind::Any, true},
      {"line\r\nnext\t", TextKind::Any, true}, {"line\nnext", TextKind::Name, false}, {"bell\x07", TextKind::Any, false},
      {"del\x7f", TextKind::Name, false},     {"FB_123", TextKind::Token, true},   {"a b", TextKind::Token, false},
      {"ë", TextKind::Token, false},           {"\xc0\xaf", TextKind::Any, false},  // overlong "/"
      {"\xed\xa0\x80", TextKind::Any, false},  // a surrogate
      {"\xe2\x82", TextKind::Any, false},       // cut short
  };
  // The limit of 64 is far above the length of these texts, so only the kind decides. The limit
  // itself is tried below with five characters against four.
  for (const auto& c : cases) EXPECT_EQ(TextFits(c.text, 64, c.kind), c.fits) << c.text;
  EXPECT_FALSE(TextFits("12345", 4, TextKind::Any));
}

TEST(GameServerCore, AResentSerialIsAnsweredFromTheReplayCache) {
  TestServer t;
  // Before login: the same login sent again acts once and gives the same session.
  const auto a = t.Call(Gateway::Logic, 0, "", {{1, "11001", kDevice}});
  const auto b = t.Call(Gateway::Logic, 0, "", {{1, "11001", kDevice}});
  EXPECT_EQ(a, b);
  EXPECT_EQ(t.m_Server.ActedCount(11001), 1);
  // Another device with the same serial is another command.
  t.Call(Gateway::Logic, 0, "", {{1, "11001", {{"deviceId", "device-B"}, {"deviceType", 2}}}});
  // Without a session the serial alone cannot identify a command, since every client may begin at
  // 1; the device has to be part of what the cache compares.
  EXPECT_EQ(t.m_Server.ActedCount(11001), 2);

  // With a session: cached by serial; a resent batch with new commands acts only on those.
  const std::int64_t uid = std::stoll(a[0]["d"]["uid"].get<std::string>());
  const std::string sid = a[0]["d"]["sid"];
  // This is serial 1 once more, but within the session, so it must not be mistaken for the login
  // that had the same serial. It also marks the session as used, which the restart check below
  // depends on.
  t.Call(Gateway::Logic, uid, sid, {{1, "10003", {{"bug", "one"}}}});
  const auto resent = t.Call(Gateway::Logic, uid, sid, {{1, "10003", {{"bug", "one"}}}, {2, "10003", {{"bug", "two"}}}});
  EXPECT_EQ(resent.size(), 2u);
  // Had the resent serial 1 acted again, the list would read one, one, two.
  EXPECT_EQ(t.m_Server.Store().BugReportsOf(uid), (std::vector<std::string>{"one", "two"}));
  // Once its session was used, the same login is a client that started again: a new session.
  const auto restarted = t.Call(Gateway::Logic, 0, "", {{1, "11001", kDevice}});
  EXPECT_NE(restarted[0]["d"]["sid"], sid);
  EXPECT_EQ(restarted[0]["d"]["uid"], a[0]["d"]["uid"]);
  EXPECT_EQ(t.m_Server.ActedCount(11001), 3);
  // A plain login after the cache's lifetime acts again.
  t.m_Now += 3600;
  t.Call(Gateway::Logic, 0, "", {{1, "11001", kDevice}});
  // The count by now: the first login, device-B, the restarted client and this one. The restarted
  // session was not used, so it is the hour that passed, not use of the session, that makes this
  // login act.
  EXPECT_EQ(t.m_Server.ActedCount(11001), 4);
}

TEST(GameServerCore, InjectedFaultsBreakAnswersAsAsked) {
  TestServer t;
  // Returns the raw reply instead of the parsed answers, because several faults show only in its
  // body, status, delay or drop flag. Each step takes a new serial so that the cache does not
  // answer for it; only serial 2 is repeated, on purpose.
  auto handle = [&](std::int32_t serial) { return t.m_Server.Handle(Gateway::Logic, MakePost(0, "", {{serial, "11001", kDevice}})); };
  // The last field is how many times the rule applies. With 1, each rule is spent by the next
  // login and cannot leak into the following step.
  auto fault = [&](FaultKind kind, std::int64_t value = 0) { t.m_Server.AddFault(FaultRule{11001, kind, value, 1}); };

  fault(FaultKind::Result, 77771);
  EXPECT_EQ(ReadAnswer(handle(1))[0]["r"], 77771);
  EXPECT_EQ(t.m_Server.ActedCount(11001), 0);  // refused, not acted on

  // The command acts but its answer is left out of the batch, so the client sees a valid, empty
  // list and has to send the serial again.
  fault(FaultKind::Omit);
  EXPECT_EQ(ReadAnswer(handle(2)), json::array());
  EXPECT_EQ(t.m_Server.ActedCount(11001), 1);
  EXPECT_EQ(ReadAnswer(handle(2))[0]["o"], 2);  // the resend comes from the cache
  EXPECT_EQ(t.m_Server.ActedCount(11001), 1);

  fault(FaultKind::UnknownSerial, 5);
  const auto stray = ReadAnswer(handle(3));
  ASSERT_EQ(stray.size(), 2u);
  // The real answer stays first and the stray one is added after it, under the largest signed
  // 32-bit serial, which no command here uses. The rule's value, 5, becomes its result code.
  EXPECT_EQ(stray[1], (json{{"o", 0x7FFFFFFF}, {"r", 5}, {"d", json::object()}}));

  fault(FaultKind::MissingResult);
  EXPECT_FALSE(ReadAnswer(handle(4))[0].contains("r"));

  fault(FaultKind::Garbage);
  EXPECT_EQ(NetworkCodec::Inflate(handle(5).m_Body).m_Status, NetworkCodec::InflateStatus::Failed);
  fault(FaultKind::EmptyZlib);
  EXPECT_EQ(NetworkCodec::Inflate(handle(6).m_Body).m_Status, NetworkCodec::InflateStatus::Empty);
  fault(FaultKind::LeadingBreaks);
  const auto breaks = handle(7);
  EXPECT_EQ(breaks.m_Body.substr(0, 2), "\r\n");
  EXPECT_EQ(ReadAnswer(breaks)[0]["o"], 7);
  fault(FaultKind::Delay, 31000);
  EXPECT_EQ(handle(8).m_DelayMs, 31000);

  // Drop and LoseAnswer look alike to the client, as no reply arrives in either case. The
  // difference is on the server: the first leaves this count as it is, the second raises it by
  // one.
  const int acted = t.m_Server.ActedCount(11001);
  fault(FaultKind::Drop);
  EXPECT_TRUE(handle(9).m_Drop);
  EXPECT_EQ(t.m_Server.ActedCount(11001), acted);
  fault(FaultKind::LoseAnswer);
  EXPECT_TRUE(handle(10).m_Drop);
  EXPECT_EQ(t.m_Server.ActedCount(11001), acted + 1);
  fault(FaultKind::HttpStatus, 503);
  EXPECT_EQ(handle(11).m_Status, 503);
  // Rules are used up; a rule for another command leaves this one alone.
  t.m_Server.AddFault(FaultRule{12002, FaultKind::Drop, 0, -1});
  EXPECT_EQ(ReadAnswer(handle(12))[0]["r"], 0);
}

TEST(GameServerCore, MaintenanceCountsDownAndThenRefusesWithStatusMinus9) {
  TestServer t;
  const auto [uid, sid] = t.Login("device-A");
  // The start lies 1500 seconds ahead. Until then commands work as usual and only maintainLeftTime
  // warns of it, on both gateways.
  t.m_Server.SetMaintenance(Maintenance{t.m_Now + 1500, false});
  const TestCommand heartbeat{1, "10001", {{"sid", sid}}};
  EXPECT_EQ(t.Call(Gateway::Logic, uid, sid, {heartbeat})[0]["d"]["maintainLeftTime"], "1500");
  const auto version = t.Call(Gateway::Account, 0, "", {{1, "9999", {{"version", "0.0.17"}, {"deviceId", "d"}, {"socialId", nullptr}}}});
  EXPECT_EQ(version[0]["d"]["maintainLeftTime"], "1500");
  t.m_Now += 1500;
  // The clock now stands exactly at the start, so zero seconds left already counts as maintenance.
  // Serial 2 keeps the replay cache from repeating the answer given to serial 1.
  EXPECT_EQ(t.Call(Gateway::Logic, uid, sid, {{2, "10001", {{"sid", sid}}}})[0]["d"], (json{{"status", "-9"}}));
  EXPECT_EQ(t.Call(Gateway::Logic, 0, "", {{2, "11001", kDevice}})[0]["d"], (json{{"status", "-9"}}));
  // Maintenance does not end by itself in this test; it is switched off through the control
  // request, after which the same session goes on without a new login.
  EXPECT_EQ(t.m_Server.Control("maintenance", R"({"active":false})").first, 200);
  EXPECT_EQ(t.Call(Gateway::Logic, uid, sid, {{3, "10001", {{"sid", sid}}}})[0]["d"]["status"], "1");
}

TEST(GameServerCore, ControlRequestsParseTheirRules) {
  TestServer t;
  // This valid rule stays queued while the bad ones are refused. The login further down then meets
  // it, which shows that the refusals neither removed nor replaced it.
  EXPECT_EQ(t.m_Server.Control("fault", R"({"cmd":11001,"fault":"lose_answer"})").first, 200);
  // In order: an unknown fault, a command that is no number, a negative delay, a status outside
  // HTTP's range, zero repetitions, JSON cut short, and valid JSON that is not an object.
  for (const char* bad : {R"({"fault":"explode"})", R"({"cmd":"x","fault":"drop"})", R"({"fault":"delay","value":-1})",
                          R"({"fault":"http_status","value":42})", R"({"fault":"drop","times":0})", "[1", R"("text")"})
    EXPECT_EQ(t.m_Server.Control("fault", bad).first, 400) << bad;
  EXPECT_EQ(t.m_Server.Control("nothing", "").first, 404);
  EXPECT_TRUE(t.m_Server.Handle(Gateway::Logic, MakePost(0, "", {{1, "11001", kDevice}})).m_Drop);
  // The login's answer was lost but the command acted, so it is counted. The counts are keyed by
  // the command number as text.
  EXPECT_EQ(json::parse(t.m_Server.Control("stats", "").second)["acted"]["11001"], 1);
}

TEST(GameServerCore, WithARoomSignerALoginCarriesRoomCredentialsBoundToTheUser) {
  const plat::NatsDeployment d = plat::NatsDeployment::Generate(1700000000);
  ServerConfig config{"http://127.0.0.1:1/logic/gateway.php", "0.0.17"};
  config.m_RoomSigner = std::make_shared<plat::NatsUserSigner>(d.m_AccountSigner.Seed(), d.m_Account.PublicKey());
  // The server is built directly with its clock pinned, so that the expiry can be compared to the
  // exact second.
  GameServer server(":memory:", config);
  server.SetClock([] { return std::int64_t{1700000000}; });
  const auto login = ReadAnswer(server.Handle(Gateway::Logic, MakePost(0, "", {{1, "11001", kDevice}})))[0]["d"];
  ASSERT_EQ(login["status"], "1");
  const auto claims = plat::VerifyNatsJwt(login["roomJwt"].get<std::string>());
  ASSERT_TRUE(claims);
  EXPECT_EQ((*claims)["name"], login["uid"]);
  // In NATS, a user token signed with an account's signing key instead of its main key has to name
  // the account in issuer_account.
  EXPECT_EQ((*claims)["nats"]["issuer_account"], d.m_Account.PublicKey());
  // The token's subject must be the public key that belongs to the seed sent with it. A client
  // proves its identity to NATS by signing with that seed, so a mismatched pair could not connect.
  EXPECT_EQ((*claims)["sub"], plat::NKey::FromSeed(login["roomSeed"].get<std::string>()).PublicKey());
  EXPECT_EQ(login["roomExpires"], std::to_string(1700000000 + config.m_RoomCredentialSeconds));
  EXPECT_EQ((*claims)["exp"], 1700000000 + config.m_RoomCredentialSeconds);

  // Without a signer the answer is as it always was.
  TestServer plain;
  const auto bare = plain.Call(Gateway::Logic, 0, "", {{1, "11001", kDevice}})[0]["d"];
  EXPECT_FALSE(bare.contains("roomJwt"));
  EXPECT_FALSE(bare.contains("roomSeed"));
}

TEST(GameServerCore, AnAddressMakesOnlySoManyAccountsAnHour) {
  ServerConfig config = TestServer::Config();
  config.m_NewAccountsPerAddressHour = 3;
  TestServer t(":memory:", config);
  const auto login = [&](const std::string& device, const char* peer) {
    // The peer address goes to Handle beside the post, since the limit counts by address. A
    // refusal shows as status "-2" inside the answer.
    return ReadAnswer(t.m_Server.Handle(Gateway::Logic, MakePost(0, "", {{1, "11001", {{"deviceId", device}, {"deviceType", 2}}}}), peer))[0]["d"]["status"];
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(login("new-" + std::to_string(i), "10.0.0.1"), "1");
  EXPECT_EQ(login("one-too-many", "10.0.0.1"), "-2");
  EXPECT_EQ(login("new-0", "10.0.0.1"), "1");         // an account it has logs in
  EXPECT_EQ(login("elsewhere", "10.0.0.2"), "1");     // another address has its own count
  t.m_Now += 3600;
  // The refused login made no account, so this is the device's first. It reuses serial 1, and the
  // hour that passed also outlasts the replay cache, so the earlier "-2" is not repeated.
  EXPECT_EQ(login("one-too-many", "10.0.0.1"), "1");  // a new hour
}
