// The lobby's list of players and bots, and the master's bot timer.
#include "client/session/MatchMakingLogic.h"

#include <algorithm>

#include "client/session/RoomnetLogic.h"
#include "platform/core/Random.h"

// Bot seats are read afresh on each call and listed behind the players, so a seat whose property
// has changed shows its new bot the next time.
void MatchMakingLogic::UpdatePlayerInfoList() {
  const std::vector<plat::RoomPlayer> players = m_Room.CurrentRoomPlayers();
  auto inRoom = [&](const std::string& uid) {
    return std::any_of(players.begin(), players.end(), [&](const plat::RoomPlayer& p) { return p.m_UserId == uid; });
  };
  // Backwards, so that an erase moves only entries already checked.
  for (std::size_t i = m_MatchMakingPlayerInfoList.size(); i-- > 0;)
    if (!inRoom(m_MatchMakingPlayerInfoList[i].StrUId))
      m_MatchMakingPlayerInfoList.erase(m_MatchMakingPlayerInfoList.begin() + static_cast<std::ptrdiff_t>(i));
  for (const plat::RoomPlayer& p : players) {
    const bool listed = std::any_of(m_MatchMakingPlayerInfoList.begin(), m_MatchMakingPlayerInfoList.end(),
                                    [&](const MatchMakingPlayerInfo& e) { return e.StrUId == p.m_UserId; });
    if (listed) continue;
    m_MatchMakingPlayerInfoList.push_back({RoomnetSession::ParseUid(p.m_UserId).value_or(0), p.m_UserId, p.m_NickName});
  }
  // The floor of 0 keeps a negative room size from becoming a huge unsigned one; at 0 no bot is
  // listed.
  const std::size_t size = static_cast<std::size_t>(std::max(0, m_Room.CurrentRoomMaxPlayers()));
  for (const std::string& key : RoomnetSession::BotSeatKeys()) {
    if (m_MatchMakingPlayerInfoList.size() >= size) break;
    const std::optional<std::string> value = m_Room.CurrentRoomProperty(key);
    if (!value || value->empty()) continue;
    // The value reads id$nick, with an optional further part: "-5$Ann$x" has its cut at 2 and
    // gives the nick substr(3, 6 - 2 - 1), "Ann". With no second '$' the length wraps to a huge
    // number and substr runs to the end.
    const std::size_t cut = value->find('$');
    const std::string id = value->substr(0, cut);
    const std::string nick = cut == std::string::npos ? std::string() : value->substr(cut + 1, value->find('$', cut + 1) - cut - 1);
    m_MatchMakingPlayerInfoList.push_back({RoomnetSession::ParseUid(id).value_or(0), id, nick});
  }
}

void MatchMakingLogic::UpdateBot(float unscaledNow) {
  if (!m_Room.IsMasterClient() || !m_Room.IsConnected() || !m_Room.InRoom()) return;
  // 0 stands for "not set yet", so the wait counts from the first call that gets past the checks
  // above.
  if (m_BotTimeStart == 0) m_BotTimeStart = unscaledNow;
  if (m_BotTimeDuration == 0) m_BotTimeDuration = plat::Cosmetic().Range(3.0f, 5.0f);
  // The timer starts over only when a bot was seated; after a failure the next call tries again at
  // once.
  if (unscaledNow - m_BotTimeStart > m_BotTimeDuration && CreateBot()) {
    m_BotTimeStart = unscaledNow;
    m_BotTimeDuration = plat::Cosmetic().Range(0.1f, 5.0f);
  }
}

bool MatchMakingLogic::CreateBot() {
  for (const std::string& key : RoomnetSession::BotSeatKeys()) {
    const std::optional<std::string> value = m_Room.CurrentRoomProperty(key);
    if (value && !value->empty()) continue;
    return m_Room.SetCurrentRoomProperty(key, RoomnetLogic::LinkorPlayerDetail::GenerateBotCustomProperty());
  }
  return false;
}
