// The commands of a session's start: version check, heartbeat, bug report, logins and the
// user's data. Numbers in answers travel as decimal texts.
#include "gameserver/Commands.h"

namespace {
using nlohmann::json;

std::string Str(std::int64_t n) { return std::to_string(n); }

constexpr std::size_t kIdBytes = 128;
constexpr std::size_t kBugBytes = 16384;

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

// 10001: the session is alive; the server clock and the counts the home screen shows.
json HeartBeatGame(CommandContext& ctx) {
  const Session& session = ctx.RequireSession();
  if (ctx.m_Params.Text("sid", 64, TextKind::Token) != session.m_Sid)
    throw CommandError(ResultCode::kBadParams, "sid is not this session");
  if (ctx.m_Maintenance.ActiveAt(ctx.m_Now)) return json{{"status", "-9"}};
  return json{{"status", "1"},
              {"friendApply", "0"},
              {"roomId", "0"},
              {"time", Str(ctx.m_Now)},
              {"maintainLeftTime", Str(ctx.m_Maintenance.LeftAt(ctx.m_Now))}};
}

// 10003: a client's error report, kept for the developers.
json ReportBug(CommandContext& ctx) {
  const Session& session = ctx.RequireSession();
  ctx.m_Store.AddBugReport(session.m_Uid, ctx.m_Now, ctx.m_Params.Text("bug", kBugBytes, TextKind::Any));
  return json::object();
}

json LoginAnswer(CommandContext& ctx, const Account& account, bool isNew) {
  return json{{"status", "1"}, {"sid", ctx.m_OpenSession(account.m_Uid)}, {"uid", Str(account.m_Uid)}, {"isNew", isNew ? "1" : "0"}};
}

// 11001: the device's account, made on its first login.
json LoginByDeviceId(CommandContext& ctx) {
  const std::string deviceId = ctx.m_Params.Text("deviceId", kIdBytes, TextKind::Token);
  ctx.m_Params.Number("deviceType", 0, 16);
  if (deviceId.empty()) throw CommandError(ResultCode::kBadParams, "empty device id");
  if (ctx.m_Maintenance.ActiveAt(ctx.m_Now)) return json{{"status", "-9"}};
  if (auto account = ctx.m_Store.AccountByDevice(deviceId)) return LoginAnswer(ctx, *account, false);
  return LoginAnswer(ctx, ctx.m_Store.CreateAccount(deviceId, {}, ctx.m_Now), true);
}

// 11002: the account of a social id ("FB_..." or "Google_..."), made on its first login.
json LoginBySocialId(CommandContext& ctx) {
  const std::string socialId = ctx.m_Params.Text("socialId", kIdBytes, TextKind::Token);
  ctx.m_Params.Number("deviceType", 0, 16);
  const bool known = (socialId.rfind("FB_", 0) == 0 && socialId.size() > 3) ||
                     (socialId.rfind("Google_", 0) == 0 && socialId.size() > 7);
  if (!known) throw CommandError(ResultCode::kBadParams, "socialId is not a social id");
  if (ctx.m_Maintenance.ActiveAt(ctx.m_Now)) return json{{"status", "-9"}};
  if (auto account = ctx.m_Store.AccountBySocial(socialId)) return LoginAnswer(ctx, *account, false);
  return LoginAnswer(ctx, ctx.m_Store.CreateAccount({}, socialId, ctx.m_Now), true);
}

// 12002: the player's data; an account without a name answers a list, which asks the client
// to create the user first.
json GetUserInfo(CommandContext& ctx) {
  const Session& session = ctx.RequireSession();
  const auto account = ctx.m_Store.AccountByUid(session.m_Uid);
  if (!account) throw CommandError(ResultCode::kSessionTimedOut, "the session's account is gone");
  if (account->m_Name.empty()) return json::array();
  return json{{"uid", Str(account->m_Uid)},     {"name", account->m_Name},         {"avatar", Str(account->m_Avatar)},
              {"gem", Str(account->m_Gem)},     {"candy", Str(account->m_Candy)},  {"trophy", Str(account->m_Trophy)},
              {"room_id", "0"},                 {"marked", "0"},                   {"isFriendly", "0"},
              {"isFighting", "0"},              {"weekCandy", "0"},                {"todayCandy", "0"},
              {"exp", Str(account->m_Exp)},     {"language", Str(account->m_Language)}};
}
}  // namespace

void AddLoginCommands(CommandTable& table) {
  table.Add(9999, {Gateway::Account, false, false, GetVersionAndStatus});
  table.Add(10001, {Gateway::Logic, true, false, HeartBeatGame});
  table.Add(10003, {Gateway::Logic, true, false, ReportBug});
  table.Add(11001, {Gateway::Logic, false, true, LoginByDeviceId});
  table.Add(11002, {Gateway::Logic, false, true, LoginBySocialId});
  table.Add(12002, {Gateway::Logic, true, false, GetUserInfo});
}
