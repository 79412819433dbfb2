// Stand-in for the room session, until the battle session builds it: this client joins no online
// rooms yet, so a rejoin cannot happen.
#pragma once
#include <string>

class RoomnetLogic {
 public:
  // One room player as the screens show it.
  struct LinkorPlayerDetail {
    std::string userId, nickName, avatar, strophyNum, scandyNumToday;
  };
  // Rejoining needs the room session: the loading view closes again and the line is logged.
  static void Rejoin(const std::string& roomName);
};
