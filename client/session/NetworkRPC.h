// Stand-in for the room's match messenger, until the battle session builds it: this client joins
// no online rooms yet. A messenger exists only while something installs one (an offline match in
// a test); its inputs go straight to the running match's simulation.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/session/RoomnetLogic.h"

class QelInput;

class NetworkRPC {
 public:
  // The installed messenger, or none.
  static NetworkRPC* Instance() { return s_Instance; }
  static void SetInstance(NetworkRPC* rpc) { s_Instance = rpc; }

  // Hands the input to the running match's simulation (nothing without one).
  void Input(std::shared_ptr<QelInput> input);
  // The seat's player as the start message named it (an empty detail for an unknown id).
  RoomnetLogic::LinkorPlayerDetail GetLinkorPlayerInfo(const std::string& userId) const;
  // The newest round a master reported (none in a stand-in).
  std::int16_t RoundReported() const { return 0; }
  void ResumeGame() {}

  std::vector<std::string> m_RoomPlayers;
  std::vector<RoomnetLogic::LinkorPlayerDetail> m_PlayerDetailList;
  std::int32_t m_InputBlocked = 0;

 private:
  static inline NetworkRPC* s_Instance = nullptr;
};
