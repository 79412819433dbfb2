// The commands of the season leaderboard (13001), of mail (17001 to 17007) and of the gauntlet's
// entries (18002, 18003). A mail keeps for seven days after it was sent; its candy moves to the
// player once, inside the command's transaction, and only while the mail is kept and not yet
// collected, so a resent or repeated collection adds nothing. Numbers in answers travel as
// decimal texts.
#include <algorithm>
#include <random>

#include "gameserver/Commands.h"
#include "gameserver/MailStore.h"

namespace {
using nlohmann::json;

std::string Str(std::int64_t n) { return AnswerInt(n); }

std::int64_t CandyOf(CommandContext& ctx, std::int64_t uid) {
  const auto a = ctx.m_Store.AccountByUid(uid);
  return a ? a->m_Candy : 0;
}

json MailRow(const MailRecord& m) {
  json row{{"id", Str(m.m_Id)},           {"uid", Str(m.m_Uid)},   {"from", Str(m.m_From)},
           {"title", m.m_Title},          {"content", m.m_Content}, {"read", Str(m.m_Read ? 1 : 0)},
           {"type", Str(m.m_Type)},       {"received", Str(m.m_Received ? 1 : 0)},
           {"time", Str(m.m_Time)}};
  if (m.m_Candy > 0) row["reward"] = json{{"candy", Str(m.m_Candy)}};
  return row;
}

std::int64_t MailId(CommandContext& ctx) { return ctx.m_Params.Number("id", 0, 0x7FFFFFFF); }

// 13001: the leaderboard season's ranking by trophies (ties by the older account), at most
// kLeaderboardRows rows, the player's own row, the seconds the season has left and its number.
// The first answer of a season keeps everybody's rank; rise is the change since then.
json GetLeaderBoard(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  MailStore store(ctx.m_Store);
  const std::int64_t length = std::max<std::int64_t>(1, SettingNumber(ctx, "leaderboard_seconds", 1209600));
  const std::int64_t season = ctx.m_Now / length + 1;
  const std::int64_t left = length - ((ctx.m_Now % length) + length) % length;
  if (SettingNumber(ctx, "leaderboard_season", 0) != season) {
    store.KeepSeasonStartRanks();
    ctx.m_Store.SetSetting("leaderboard_season", std::to_string(season));
  }
  const auto row = [&](const RankedAccount& r) {
    json f = FriendRow(r.m_Account, 0, false);
    f["rank"] = Str(r.m_Rank);
    f["rise"] = Str(r.m_StartRank > 0 ? r.m_StartRank - r.m_Rank : 0);
    return f;
  };
  json list = json::array();
  for (const RankedAccount& r : store.Ranking(MailStore::kLeaderboardRows)) list.push_back(row(r));
  return json{{"list", std::move(list)}, {"info", row(store.RankOf(me))}, {"left_time", Str(left)}, {"season", Str(season)}};
}

// 17001: the player's kept mails, oldest first; mails past their keeping time are removed.
json GetMails(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  MailStore store(ctx.m_Store);
  store.RemoveExpired(me.m_Uid, ctx.m_Now);
  json list = json::array();
  for (const MailRecord& m : store.MailsOf(me.m_Uid)) list.push_back(MailRow(m));
  return json{{"list", std::move(list)}};
}

// 17002: status 1 when the player has that mail.
json ReadMail(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  return json{{"status", MailStore(ctx.m_Store).MarkRead(me.m_Uid, MailId(ctx), ctx.m_Now) ? "1" : "0"}};
}

// 17003: one mail's candy, once: status 1 when it moved now, 0 otherwise; "candy" is the
// player's balance afterwards either way.
json ClaimMail(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  const std::int64_t moved = MailStore(ctx.m_Store).Claim(me.m_Uid, MailId(ctx), ctx.m_Now);
  return json{{"status", moved > 0 ? "1" : "0"}, {"candy", Str(CandyOf(ctx, me.m_Uid))}};
}

// 17004: status 1 when the player's mail was deleted.
json DeleteMail(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  return json{{"status", MailStore(ctx.m_Store).Delete(me.m_Uid, MailId(ctx)) ? "1" : "0"}};
}

// 17005: deletes the mails that are done with (read and collected, or without a reward to
// collect); status 1 when there were any.
json DeleteReadMails(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  return json{{"status", MailStore(ctx.m_Store).DeleteDone(me.m_Uid) > 0 ? "1" : "0"}};
}

// 17006: the candy of every kept mail not yet collected; status 1 when any moved.
json ClaimAllMails(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  const std::int64_t moved = MailStore(ctx.m_Store).ClaimAll(me.m_Uid, ctx.m_Now);
  return json{{"status", moved > 0 ? "1" : "0"}, {"candy", Str(CandyOf(ctx, me.m_Uid))}};
}

// 17007: the number of kept unread mails.
json MailNotice(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  return json{{"status", Str(MailStore(ctx.m_Store).UnreadCount(me.m_Uid, ctx.m_Now))}};
}

// 18002: a paid entry: status -1 when the player's candy does not cover the season's cost;
// otherwise the cost is taken and the winner drawn among the season's champions.
json EnterGauntlet(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  const std::int64_t cost = std::max<std::int64_t>(0, SettingNumber(ctx, "season_cost", 50));
  const std::vector<std::int64_t> units = SettingNumbers(ctx, "season_units");
  if (units.empty()) return json{{"status", "-2"}, {"unit_id", "0"}};
  if (me.m_Candy < cost) return json{{"status", "-1"}, {"unit_id", "0"}};
  MailStore(ctx.m_Store).AddCandy(me.m_Uid, -cost);
  static std::mt19937 random{std::random_device{}()};
  const std::int64_t winner = units[std::uniform_int_distribution<std::size_t>(0, units.size() - 1)(random)];
  return json{{"status", "1"}, {"unit_id", Str(winner)}};
}

// 18003: a fixed fight for one of the season's champions (status -2 for any other unit).
json FixFight(CommandContext& ctx) {
  SessionAccount(ctx);
  const std::int64_t unit = ctx.m_Params.Number("unit_id", 0, 0x7FFFFFFF);
  const std::vector<std::int64_t> units = SettingNumbers(ctx, "season_units");
  return json{{"status", std::find(units.begin(), units.end(), unit) != units.end() ? "1" : "-2"}};
}
}  // namespace

void AddMailCommands(CommandTable& table) {
  table.Add(13001, {Gateway::Logic, true, false, GetLeaderBoard});
  table.Add(17001, {Gateway::Logic, true, false, GetMails});
  table.Add(17002, {Gateway::Logic, true, false, ReadMail});
  table.Add(17003, {Gateway::Logic, true, false, ClaimMail});
  table.Add(17004, {Gateway::Logic, true, false, DeleteMail});
  table.Add(17005, {Gateway::Logic, true, false, DeleteReadMails});
  table.Add(17006, {Gateway::Logic, true, false, ClaimAllMails});
  table.Add(17007, {Gateway::Logic, true, false, MailNotice});
  table.Add(18002, {Gateway::Logic, true, false, EnterGauntlet});
  table.Add(18003, {Gateway::Logic, true, false, FixFight});
}
