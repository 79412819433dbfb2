// The commands the home screen asks for once a user is logged in and the profile's changes:
// version notes, bought avatars, the avatar, the name, player records, the avatar draw, the
// language, the rating mark and the champions' mastery. Numbers in answers travel as decimal
// texts.
#include <algorithm>
#include <random>

#include "gameserver/Commands.h"
#include "gameserver/SocialStore.h"

namespace {
using nlohmann::json;

std::string Str(std::int64_t n) { return AnswerInt(n); }

json Strings(const std::vector<std::int64_t>& numbers) {
  json list = json::array();
  for (std::int64_t n : numbers) list.push_back(Str(n));
  return list;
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

// 12004: the player shows one of the avatars they own or that every player has (the avatar
// table's reward type 0); status -1 for any other.
json ChangeAvatar(CommandContext& ctx) {
  const Account account = SessionAccount(ctx);
  const std::int64_t avatar = ctx.m_Params.DecimalText("avatar", 0, 0x7FFFFFFF);
  const auto owned = ctx.m_Store.BoughtAvatars(account.m_Uid);
  const bool everyones = ctx.m_Config.m_Leagues && ctx.m_Config.m_Leagues->IsEveryonesAvatar(avatar);
  if (!everyones && std::find(owned.begin(), owned.end(), avatar) == owned.end()) return json{{"status", "-1"}};
  SocialStore(ctx.m_Store).SetAvatar(account.m_Uid, avatar);
  return json{{"status", "1"}};
}

// 12005: a new name, under the rules of the first one: status -1 for a name that is not
// allowed, -2 for one another player has, -3 before the player has a name at all.
json ChangeName(CommandContext& ctx) {
  const Account account = SessionAccount(ctx);
  const auto typed = ctx.m_Params.TextIfFits("name", 1024, TextKind::Any);
  if (account.m_Name.empty()) return json{{"status", "-3"}};
  const auto name = typed ? NormalName(*typed) : std::nullopt;
  if (!name) return json{{"status", "-1"}};
  if (*name == account.m_Name) return json{{"status", "1"}};
  if (ctx.m_Store.NameTaken(*name)) return json{{"status", "-2"}};
  SocialStore(ctx.m_Store).SetName(account.m_Uid, *name);
  return json{{"status", "1"}};
}

// 12007: one draw of an avatar the player does not own yet: status -1 with no draws left, -2
// when the player owns every avatar a draw can give.
json ScrapeAvatar(CommandContext& ctx) {
  const Account account = SessionAccount(ctx);
  if (account.m_ScrapeTimes <= 0) return json{{"status", "-1"}, {"avatar", "0"}};
  const auto owned = ctx.m_Store.BoughtAvatars(account.m_Uid);
  std::vector<std::int64_t> left;
  // The avatars a draw can give: the setting "avatar_draw_pool".
  for (std::int64_t avatar : SettingNumbers(ctx, "avatar_draw_pool"))
    if (std::find(owned.begin(), owned.end(), avatar) == owned.end()) left.push_back(avatar);
  if (left.empty()) return json{{"status", "-2"}, {"avatar", "0"}};
  static std::mt19937 random{std::random_device{}()};
  const std::int64_t drawn = left[std::uniform_int_distribution<std::size_t>(0, left.size() - 1)(random)];
  ctx.m_Store.AddBoughtAvatar(account.m_Uid, drawn);
  SocialStore(ctx.m_Store).SetScrapeTimes(account.m_Uid, account.m_ScrapeTimes - 1);
  return json{{"status", "1"}, {"avatar", Str(drawn)}};
}

// 12008: the language the server keeps for the player (an index of the client's languages).
json SetLanguage(CommandContext& ctx) {
  const Account account = SessionAccount(ctx);
  SocialStore(ctx.m_Store).SetLanguage(account.m_Uid, ctx.m_Params.Number("lan", 0, 12));
  return json{{"status", "1"}};
}

// 12009: the player rated the game.
json MarkScore(CommandContext& ctx) {
  ctx.m_Store.SetMarked(SessionAccount(ctx).m_Uid);
  return json{{"status", "1"}};
}

// 18001: the champions of the running gauntlet season, its price, the seconds it has left and
// the player's mastery of each unit.
json GetMasteryInfo(CommandContext& ctx) {
  const Account account = SessionAccount(ctx);
  json levels = json::object();
  for (const auto& [unit, level] : ctx.m_Store.Mastery(account.m_Uid)) levels[Str(unit)] = Str(level);
  json units = json::array();
  for (std::int64_t unit : SettingNumbers(ctx, "season_units")) units.push_back(Str(unit));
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
  table.Add(12004, {Gateway::Logic, true, false, ChangeAvatar});
  table.Add(12005, {Gateway::Logic, true, false, ChangeName});
  table.Add(12006, {Gateway::Logic, true, false, GetUserRecord});
  table.Add(12007, {Gateway::Logic, true, false, ScrapeAvatar});
  table.Add(12008, {Gateway::Logic, true, false, SetLanguage});
  table.Add(12009, {Gateway::Logic, true, false, MarkScore});
  table.Add(18001, {Gateway::Logic, true, false, GetMasteryInfo});
}
