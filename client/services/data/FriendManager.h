// The friend manager's friend list and own friend room, as the login fills them.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "client/services/boot/DataManager.h"
#include "client/services/protocol/FriendProtocol.h"

class FriendManager : public DataManagerSingletonBase<FriendManager> {
 public:
  FriendManager() = default;
  std::vector<std::shared_ptr<VastelProtocol::FriendData>> m_FriendData;
  // The game server's id of the own friend room; 0 when the player is in none.
  std::int32_t RoomId = 0;
  std::int32_t OnLineNum = 0;
  float FriendRefreshTime = -5;

  // Leaves the room (the friend list stays).
  void Reset() override { RoomId = 0; }
};
