// The commands the home screen asks for once a user is logged in: version notes, bought
// avatars, player records, the rating mark, the friend list, the friend room, leaving a room and
// the champions' mastery. Numbers in answers travel as decimal texts.
#include "gameserver/Commands.h"

namespace {
using nlohmann::json;

std::string Str(std::int64_t n) { return std::to_string(n); }

json Strings(const std::vector<std::int64_t>& numbers) {
  json list = json::array();
  for (std::int64_t n : numbers) list.push_back(Str(n));
  return list;
}

Account SessionAccount(CommandContext& ctx) {
  auto account = ctx.m_Store.AccountByUid(ctx.RequireSession().m_Uid);
  if (!account) throw CommandError(ResultCode::kSessionTimedOut, "the session's account is gone");
  return *account;
}

std::int64_t SettingNumber(CommandContext& ctx, std::string_view key, std::int64_t fallback) {
  const auto text = ctx.m_Store.Setting(key);
  if (!text) return fallback;
  try {
    return std::stoll(*text);
  } catch (const std::exception&) {
    return fallback;
  }
}

// One row of a player list.
json FriendRow(const Account& a, std::int64_t status) {
  return json{{"uid", Str(a.m_Uid)},       {"name", a.m_Name},   {"avatar", Str(a.m_Avatar)},
              {"trophy", Str(a.m_Trophy)}, {"room_id", Str(a.m_RoomId)}, {"status", Str(status)},
              {"online", "0"},             {"rise", "0"},        {"rank", "0"}};
}

// 10004: the version notes in the player's language, oldest first.
json GetVersionInfo(CommandContext& ctx) {
  const Account account = SessionAccount(ctx);
  json list = json::array();
  for (const VersionNote& note : ctx.m_Store.VersionNotes(account.m_Language))
    list.push_back(json{{"version", note.m_Version}, {"content", note.m_Content}});
  return json{{"list", std::move(list)}};
}

// 12003: the avatars the player owns.
json GetBoughtAvatar(CommandContext& ctx) {
  const Account account = SessionAccount(ctx);
  return json{{"info", Strings(ctx.m_Store.BoughtAvatars(account.m_Uid))}};
}

// 12006: the public record of any player; an unknown uid has an empty record.
json GetUserRecord(CommandContext& ctx) {
  ctx.RequireSession();
  const std::int64_t uid = ctx.m_Params.Number("toUid", 0, 0x7FFFFFFF);
  const auto a = ctx.m_Store.AccountByUid(uid);
  if (!a) return json::object();
  return json{{"uid", Str(a->m_Uid)},
              {"name", a->m_Name},
              {"avatar", Str(a->m_Avatar)},
              {"trophy", Str(a->m_Trophy)},
              {"best_trophy", Str(a->m_BestTrophy)},
              {"favorite", Str(a->m_Favorite)},
              {"avatar_scrape_times", Str(a->m_ScrapeTimes)},
              {"topOne", Str(a->m_TopOne)},
              {"topThree", Str(a->m_TopThree)},
              {"pvpTimes", Str(a->m_PvpTimes)},
              {"last_use_units", Strings(a->m_LastUseUnits)}};
}

// 12009: the player rated the game.
json MarkScore(CommandContext& ctx) {
  ctx.m_Store.SetMarked(SessionAccount(ctx).m_Uid);
  return json{{"status", "1"}};
}

// 14004: the player's friends.
json GetFriendList(CommandContext& ctx) {
  json list = json::array();
  for (const Account& a : ctx.m_Store.Friends(SessionAccount(ctx).m_Uid)) list.push_back(FriendRow(a, 1));
  return json{{"list", std::move(list)}};
}

// 14009: the player's friend room and the friends who can be invited to it.
json FriendAttackInvitationList(CommandContext& ctx) {
  const Account account = SessionAccount(ctx);
  json list = json::array();
  for (const Account& a : ctx.m_Store.Friends(account.m_Uid))
    list.push_back(FriendRow(a, a.m_RoomId == account.m_RoomId && account.m_RoomId > 0 ? 0 : 1));
  return json{{"roomId", Str(account.m_RoomFriendly ? account.m_RoomId : 0)},
              {"invited", json{{"from_uid", "0"}, {"room_id", "0"}}},
              {"list", std::move(list)}};
}

// 15004: the player leaves the room or match the server has them in.
json FriendAttackQuitRoom(CommandContext& ctx) {
  ctx.m_Store.SetRoom(SessionAccount(ctx).m_Uid, 0, false, false);
  return json{{"status", "1"}};
}

// 18001: the champions of the running gauntlet season, its price, the seconds it has left and
// the player's mastery of each unit.
json GetMasteryInfo(CommandContext& ctx) {
  const Account account = SessionAccount(ctx);
  json levels = json::object();
  for (const auto& [unit, level] : ctx.m_Store.Mastery(account.m_Uid)) levels[Str(unit)] = Str(level);
  json units = json::array();
  const std::string seasonUnits = ctx.m_Store.Setting("season_units").value_or("");
  for (std::size_t start = 0; start < seasonUnits.size();) {
    std::size_t end = seasonUnits.find(',', start);
    if (end == std::string::npos) end = seasonUnits.size();
    if (end > start) units.push_back(seasonUnits.substr(start, end - start));
    start = end + 1;
  }
  const std::int64_t length = std::max<std::int64_t>(1, SettingNumber(ctx, "season_seconds", 604800));
  const std::int64_t left = length - ((ctx.m_Now % length) + length) % length;
  return json{{"list", std::move(levels)},
              {"units", std::move(units)},
              {"cost", Str(SettingNumber(ctx, "season_cost", 50))},
              {"left_time", Str(left)}};
}
}  // namespace

void AddProfileCommands(CommandTable& table) {
  table.Add(10004, {Gateway::Logic, true, false, GetVersionInfo});
  table.Add(12003, {Gateway::Logic, true, false, GetBoughtAvatar});
  table.Add(12006, {Gateway::Logic, true, false, GetUserRecord});
  table.Add(12009, {Gateway::Logic, true, false, MarkScore});
  table.Add(14004, {Gateway::Logic, true, false, GetFriendList});
  table.Add(14009, {Gateway::Logic, true, false, FriendAttackInvitationList});
  table.Add(15004, {Gateway::Logic, true, false, FriendAttackQuitRoom});
  table.Add(18001, {Gateway::Logic, true, false, GetMasteryInfo});
}
