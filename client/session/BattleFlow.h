// Stand-in for the battle session's match driver, until the battle session exists: it watches
// an offline match of bots through the scene layer (the bridge is updated every frame), quits it
// back to the home view, and records when the player left a room. NetworkRPC and RoomnetLogic
// beside it are the stand-ins of the room messenger and the room session: this client joins no
// online rooms yet, so there is never a messenger and a rejoin cannot happen.
#pragma once
#include <cstdint>
#include <string>

#include "scene/bridge/TarnSingleton.h"

class BattleFlow : public TarnSingleton<BattleFlow> {
 public:
  // Starts watching a match of four bots (offline, no room); the running flow when one runs.
  static BattleFlow* StartOfflineWatch(plat::Engine& engine);
  // Leaves the match: the scene layer gets a fresh single-game mode, the views close, the home
  // view opens again when asked, and the user's data is asked for again.
  void QuitGame(bool createHomeView);
  // Stores the engine's unscaled time as the moment the player left a room.
  void LeaveRoom();
  // The running match's round (0 before the first).
  std::int32_t Round() const;
  static constexpr int kBotSeats = 4;

 protected:
  void Update() override;
};

class NetworkRPC {
 public:
  // The room's messenger: none outside an online room, so always none here.
  static NetworkRPC* Instance() { return nullptr; }
  std::int32_t m_InputBlocked = 0;
  void ResumeGame() {}
};

class RoomnetLogic {
 public:
  // Rejoining needs the room session: the loading view closes again and the line is logged.
  static void Rejoin(const std::string& roomName);
};

// Fills the battle slots of the client services.
void InstallBattleStandIns();
