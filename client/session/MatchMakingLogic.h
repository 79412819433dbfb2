// The matchmaking lobby's logic: the list of humans and bots to show, and the master's bot timer
// that seats a new bot every few seconds. The lobby view owns one and calls it on a frame
// schedule of its own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/room/RoomService.h"

class MatchMakingLogic {
 public:
  struct MatchMakingPlayerInfo {
    std::int32_t IntUid = 0;
    std::string StrUId;
    std::string NickName;  // the room nickname
  };

  explicit MatchMakingLogic(plat::RoomService& room) : m_Room(room) {}

  // Drops the entries no longer in the room (bots every time), adds the room's players not yet
  // listed, then the bot seats while the list is shorter than the room.
  void UpdatePlayerInfoList();
  // The master's bot timer (unscaled seconds now): the first bot after 3 to 5 s, then one every
  // 0.1 to 5 s, while connected and in a room.
  void UpdateBot(float unscaledNow);
  // Seats a new bot in the first empty one of "b0" to "b6"; false when all are taken.
  bool CreateBot();

  std::vector<MatchMakingPlayerInfo> m_MatchMakingPlayerInfoList;
  float m_BotTimeStart = 0;
  float m_BotTimeDuration = 0;

 private:
  plat::RoomService& m_Room;
};
