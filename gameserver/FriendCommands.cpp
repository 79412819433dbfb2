// The friend commands: recommendations by trophies, search by uid, friend applications and
// their answers, the friend list and removing a friend. Every command acts for the player of
// the session; a uid in the parameters only names the other player.
#include "gameserver/Commands.h"
#include "gameserver/SocialStore.h"

namespace {
using nlohmann::json;

constexpr int kRecommendations = 10;
constexpr int kFriendsMax = 100;
constexpr int kApplicationsMax = 50;
constexpr std::int64_t kUidMax = 0x7FFFFFFF;

json Rows(CommandContext& ctx, const std::vector<Account>& accounts, std::int64_t status) {
  SocialStore social(ctx.m_Store);
  json list = json::array();
  for (const Account& a : accounts) list.push_back(FriendRow(a, status, social.IsOnline(a.m_Uid, ctx.m_Now)));
  return json{{"list", std::move(list)}};
}

// The named account a typed uid text names; none for a text that is no uid.
std::optional<Account> TypedPlayer(CommandContext& ctx, std::string_view key) {
  const auto text = ctx.m_Params.TextIfFits(key, 32, TextKind::Token);
  const auto uid = text ? ParseDecimalText(*text, 1, kUidMax) : std::nullopt;
  if (!uid) return std::nullopt;
  auto account = ctx.m_Store.AccountByUid(*uid);
  if (!account || account->m_Name.empty()) return std::nullopt;
  return account;
}

// 14001: players near the player's trophies who are not yet friends.
json Recommendation(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  return Rows(ctx, SocialStore(ctx.m_Store).Recommendations(me.m_Uid, me.m_Trophy, kRecommendations), 1);
}

// 14002: the player a typed uid names; uid "0" when there is none.
json FindPlayerByUid(CommandContext& ctx) {
  SessionAccount(ctx);
  const auto found = TypedPlayer(ctx, "toUid");
  if (!found) return json{{"uid", "0"}, {"name", ""}, {"avatar", "0"}, {"trophy", "0"}, {"room_id", "0"}, {"status", "0"}};
  return json{{"uid", AnswerInt(found->m_Uid)}, {"name", found->m_Name},          {"avatar", AnswerInt(found->m_Avatar)},
              {"trophy", AnswerInt(found->m_Trophy)}, {"room_id", AnswerInt(found->m_RoomId)}, {"status", "1"}};
}

// 14003: an application to be the friends of the player a typed uid names. Status 1 when it
// was made (or when that player had applied first, which makes them friends); -1 for no such
// player or the player himself, -2 for a friend already, -3 for an application already made,
// -4 when that player has too many applications waiting, -5 when either friend list is full.
json ApplyToAddFriend(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  const auto target = TypedPlayer(ctx, "toUid");
  if (!target || target->m_Uid == me.m_Uid) return json{{"status", "-1"}};
  SocialStore social(ctx.m_Store);
  if (social.AreFriends(me.m_Uid, target->m_Uid)) return json{{"status", "-2"}};
  if (social.HasApplication(me.m_Uid, target->m_Uid)) return json{{"status", "-3"}};
  if (social.FriendCount(me.m_Uid) >= kFriendsMax || social.FriendCount(target->m_Uid) >= kFriendsMax) return json{{"status", "-5"}};
  if (social.RemoveApplication(target->m_Uid, me.m_Uid)) {
    ctx.m_Store.AddFriends(me.m_Uid, target->m_Uid);
    return json{{"status", "1"}};
  }
  if (social.ApplicationCount(target->m_Uid) >= kApplicationsMax) return json{{"status", "-4"}};
  social.AddApplication(me.m_Uid, target->m_Uid, ctx.m_Now);
  return json{{"status", "1"}};
}

// 14004: the player's friends.
json GetFriendList(CommandContext& ctx) { return Rows(ctx, ctx.m_Store.Friends(SessionAccount(ctx).m_Uid), 1); }

// 14005: the player ends a friendship; status 0 when they were no friends.
json DeleteFriendByUid(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  const std::int64_t other = ctx.m_Params.DecimalText("fuid", 0, kUidMax);
  return json{{"status", SocialStore(ctx.m_Store).RemoveFriends(me.m_Uid, other) ? "1" : "0"}};
}

// 14006: the applications the player received, oldest first.
json FriendApplyList(CommandContext& ctx) { return Rows(ctx, SocialStore(ctx.m_Store).Applicants(SessionAccount(ctx).m_Uid), 1); }

// 14007: the player refuses an application made to him; status 0 when there was none.
json DeleteApplyByUid(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  const std::int64_t from = ctx.m_Params.DecimalText("fromUid", 0, kUidMax);
  return json{{"status", SocialStore(ctx.m_Store).RemoveApplication(from, me.m_Uid) ? "1" : "0"}};
}

// 14008: the player agrees to an application made to him: status 1 makes them friends, 0 when
// there was none, -5 when either friend list is full.
json AgreeApplyByUid(CommandContext& ctx) {
  const Account me = SessionAccount(ctx);
  const std::int64_t from = ctx.m_Params.DecimalText("fromUid", 0, kUidMax);
  SocialStore social(ctx.m_Store);
  if (!social.HasApplication(from, me.m_Uid)) return json{{"status", "0"}};
  if (social.FriendCount(me.m_Uid) >= kFriendsMax || social.FriendCount(from) >= kFriendsMax) return json{{"status", "-5"}};
  social.RemoveApplication(from, me.m_Uid);
  social.RemoveApplication(me.m_Uid, from);
  ctx.m_Store.AddFriends(me.m_Uid, from);
  return json{{"status", "1"}};
}
}  // namespace

void AddFriendCommands(CommandTable& table) {
  table.Add(14001, {Gateway::Logic, true, false, Recommendation});
  table.Add(14002, {Gateway::Logic, true, false, FindPlayerByUid});
  table.Add(14003, {Gateway::Logic, true, false, ApplyToAddFriend});
  table.Add(14004, {Gateway::Logic, true, false, GetFriendList});
  table.Add(14005, {Gateway::Logic, true, false, DeleteFriendByUid});
  table.Add(14006, {Gateway::Logic, true, false, FriendApplyList});
  table.Add(14007, {Gateway::Logic, true, false, DeleteApplyByUid});
  table.Add(14008, {Gateway::Logic, true, false, AgreeApplyByUid});
}
