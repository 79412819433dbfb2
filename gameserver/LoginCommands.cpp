// The commands of a session's start: version check, heartbeat, bug report, logins, the social
// account links, the new user's name and the user's data. Numbers in answers travel as
// decimal texts.
#include "gameserver/Commands.h"
#include "gameserver/MatchResults.h"
#include "gameserver/SocialStore.h"

namespace {
using nlohmann::json;

std::string Str(std::int64_t n) { return std::to_string(n); }

constexpr std::size_t kIdBytes = 128;
constexpr std::size_t kBugBytes = 16384;
constexpr std::int64_t kNewUserCandy = 100;
constexpr std::int64_t kNewUserGem = 10;
constexpr std::int64_t kNewUserAvatar = 1;

// 9999: is this client current, where is the logic server, is a maintenance coming.
json GetVersionAndStatus(CommandContext& ctx) {
  ctx.m_Params.Text("version", 32, TextKind::Token);
  ctx.m_Params.TextOrNull("deviceId", kIdBytes, TextKind::Token);
  ctx.m_Params.TextOrNull("socialId", kIdBytes, TextKind::Token);
  if (ctx.m_Maintenance.ActiveAt(ctx.m_Now)) return json{{"status", "-9"}};
  return json{{"status", "1"},
              {"server", ctx.m_Config.m_LogicUrl},
              {"version", ctx.m_Config.m_Version},
              {"maintainLeftTime", Str(ctx.m_Maintenance.LeftAt(ctx.m_Now))}};
}

// 10001: the session is alive; the server clock, the friend applications waiting and the room
// the server has the player in (0 for none, which starts the client's invitation poll). It
// settles the player's matches whose result is known (MatchResults).
json HeartBeatGame(CommandContext& ctx) {
  const Session& session = ctx.RequireSession();
  if (ctx.m_Params.Text("sid", 64, TextKind::Token) != session.m_Sid)
    throw CommandError(ResultCode::kBadParams, "sid is not this session");
  if (ctx.m_Maintenance.ActiveAt(ctx.m_Now)) return json{{"status", "-9"}};
  // A client idle at home sends nothing else: a match whose result became known since is
  // settled here.
  MatchResults(ctx.m_Store).SettleFinished(ctx.m_Config.m_Leagues.get(), session.m_Uid, ctx.m_Now);
  const Account account = SessionAccount(ctx);
  return json{{"status", "1"},
              {"friendApply", Str(SocialStore(ctx.m_Store).ApplicationCount(account.m_Uid))},
              {"roomId", Str(account.m_RoomId)},
              {"time", Str(ctx.m_Now)},
              {"maintainLeftTime", Str(ctx.m_Maintenance.LeftAt(ctx.m_Now))}};
}

// 10003: a client's error report, kept for the developers.
json ReportBug(CommandContext& ctx) {
  const Session& session = ctx.RequireSession();
  ctx.m_Store.AddBugReport(session.m_Uid, ctx.m_Now, ctx.m_Params.Text("bug", kBugBytes, TextKind::Any));
  return json::object();
}

// With a room signer, the answer also carries the user's credentials for the room service: a
// JWT whose publish permissions are bound to this uid's subjects, and the key it was issued to.
json LoginAnswer(CommandContext& ctx, const Account& account, bool isNew) {
  json answer{{"status", "1"}, {"sid", ctx.m_OpenSession(account.m_Uid)}, {"uid", Str(account.m_Uid)}, {"isNew", isNew ? "1" : "0"}};
  if (ctx.m_Config.m_RoomSigner) {
    const auto room = ctx.m_Config.m_RoomSigner->Issue(Str(account.m_Uid), ctx.m_Now, ctx.m_Config.m_RoomCredentialSeconds);
    if (!room) throw CommandError(ResultCode::kServerFailure, "no room service credentials for the account");
    answer["roomJwt"] = room->m_Jwt;
    answer["roomSeed"] = room->m_Seed;
    answer["roomExpires"] = Str(room->m_ExpiresUnix);
  }
  return answer;
}

// "FB_..." or "Google_...".
bool IsSocialId(std::string_view id) {
  return (id.rfind("FB_", 0) == 0 && id.size() > 3) || (id.rfind("Google_", 0) == 0 && id.size() > 7);
}

std::string CheckedSocialId(CommandContext& ctx) {
  std::string socialId = ctx.m_Params.Text("socialId", kIdBytes, TextKind::Token);
  if (!IsSocialId(socialId)) throw CommandError(ResultCode::kBadParams, "socialId is not a social id");
  return socialId;
}

// 11001: the device's account, made on its first login; status -2 when the sender's address
// made too many accounts of late.
json LoginByDeviceId(CommandContext& ctx) {
  const std::string deviceId = ctx.m_Params.Text("deviceId", kIdBytes, TextKind::Token);
  ctx.m_Params.Number("deviceType", 0, 16);
  if (deviceId.empty()) throw CommandError(ResultCode::kBadParams, "empty device id");
  if (ctx.m_Maintenance.ActiveAt(ctx.m_Now)) return json{{"status", "-9"}};
  if (auto account = ctx.m_Store.AccountByDevice(deviceId)) return LoginAnswer(ctx, *account, false);
  if (!ctx.m_MayCreateAccount()) return json{{"status", "-2"}};
  return LoginAnswer(ctx, ctx.m_Store.CreateAccount(deviceId, {}, ctx.m_Now), true);
}

// 11002: the account of a social id ("FB_..." or "Google_..."), made on its first login (status
// -2 as for 11001).
json LoginBySocialId(CommandContext& ctx) {
  const std::string socialId = CheckedSocialId(ctx);
  ctx.m_Params.Number("deviceType", 0, 16);
  if (ctx.m_Maintenance.ActiveAt(ctx.m_Now)) return json{{"status", "-9"}};
  if (auto account = ctx.m_Store.AccountBySocial(socialId)) return LoginAnswer(ctx, *account, false);
  if (!ctx.m_MayCreateAccount()) return json{{"status", "-2"}};
  return LoginAnswer(ctx, ctx.m_Store.CreateAccount({}, socialId, ctx.m_Now), true);
}

// 12002: the player's data; an account without a name answers a list, which asks the client
// to create the user first.
json GetUserInfo(CommandContext& ctx) {
  const Session& session = ctx.RequireSession();
  MatchResults(ctx.m_Store).SettleFinished(ctx.m_Config.m_Leagues.get(), session.m_Uid, ctx.m_Now);
  const auto account = ctx.m_Store.AccountByUid(session.m_Uid);
  if (!account) throw CommandError(ResultCode::kSessionTimedOut, "the session's account is gone");
  if (account->m_Name.empty()) return json::array();
  return json{{"uid", Str(account->m_Uid)},     {"name", account->m_Name},         {"avatar", Str(account->m_Avatar)},
              {"gem", Str(account->m_Gem)},     {"candy", Str(account->m_Candy)},  {"trophy", Str(account->m_Trophy)},
              {"room_id", Str(account->m_RoomId)},
              {"marked", account->m_Marked ? "1" : "0"},
              {"isFriendly", account->m_RoomFriendly ? "1" : "0"},
              {"isFighting", account->m_RoomFighting ? "1" : "0"},
              {"weekCandy", Str(account->m_CandyWeek == MatchResults::WeekOf(ctx.m_Now) ? account->m_WeekCandy : 0)},
              {"todayCandy", Str(account->m_CandyDay == MatchResults::DayOf(ctx.m_Now) ? account->m_TodayCandy : 0)},
              {"exp", Str(account->m_Exp)},
              {"language", Str(account->m_Language)}};
}

// 11003: which account a social id belongs to; status -1 when none.
json GetSocialAccountInfo(CommandContext& ctx) {
  ctx.RequireSession();
  const std::string socialId = CheckedSocialId(ctx);
  ctx.m_Params.Number("deviceType", 0, 16);
  ctx.m_Params.Number("socialType", 1, 2);
  const auto account = ctx.m_Store.AccountBySocial(socialId);
  if (!account) return json{{"status", "-1"}, {"uid", "0"}, {"name", ""}, {"trophy", "0"}};
  return json{{"status", "1"}, {"uid", Str(account->m_Uid)}, {"name", account->m_Name}, {"trophy", Str(account->m_Trophy)}};
}

// 11004: binds a free social id to the running account, which must be the device's own.
json ReplaceDeviceIdWithSocialId(CommandContext& ctx) {
  const Session& session = ctx.RequireSession();
  const std::string socialId = CheckedSocialId(ctx);
  const std::string deviceId = ctx.m_Params.Text("deviceId", kIdBytes, TextKind::Token);
  ctx.m_Params.Number("deviceType", 0, 16);
  ctx.m_Params.Number("socialType", 1, 2);
  const auto account = ctx.m_Store.AccountByUid(session.m_Uid);
  if (!account || account->m_DeviceId != deviceId || !account->m_SocialId.empty()) return json{{"status", "-1"}};
  if (ctx.m_Store.AccountBySocial(socialId)) return json{{"status", "-2"}};
  ctx.m_Store.SetSocialId(account->m_Uid, socialId);
  return json{{"status", "1"}};
}

// 12001: the new account's first name (in its normal form), with the new player's purse and
// first avatar. A name that is not allowed or taken, however long or broken its text, is refused
// with a status, and the player may try another.
json CreateUser(CommandContext& ctx) {
  const Session& session = ctx.RequireSession();
  const auto typed = ctx.m_Params.TextIfFits("name", 1024, TextKind::Any);
  const auto account = ctx.m_Store.AccountByUid(session.m_Uid);
  if (!account) throw CommandError(ResultCode::kSessionTimedOut, "the session's account is gone");
  if (!account->m_Name.empty()) return json{{"status", "-3"}};
  const auto name = typed ? NormalName(*typed) : std::nullopt;
  if (!name) return json{{"status", "-1"}};
  if (ctx.m_Store.NameTaken(*name)) return json{{"status", "-2"}};
  ctx.m_Store.CreateUser(account->m_Uid, *name, kNewUserCandy, kNewUserGem, kNewUserAvatar);
  return json{{"status", "1"}};
}
}  // namespace

void AddLoginCommands(CommandTable& table) {
  table.Add(9999, {Gateway::Account, false, false, GetVersionAndStatus});
  table.Add(10001, {Gateway::Logic, true, false, HeartBeatGame});
  table.Add(10003, {Gateway::Logic, true, false, ReportBug});
  table.Add(11001, {Gateway::Logic, false, true, LoginByDeviceId});
  table.Add(11002, {Gateway::Logic, false, true, LoginBySocialId});
  table.Add(11003, {Gateway::Logic, true, false, GetSocialAccountInfo});
  table.Add(11004, {Gateway::Logic, true, false, ReplaceDeviceIdWithSocialId});
  table.Add(12001, {Gateway::Logic, true, false, CreateUser});
  table.Add(12002, {Gateway::Logic, true, false, GetUserInfo});
}
