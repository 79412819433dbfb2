// Stand-in for the battle session's match driver, until the battle session exists: it watches
// an offline match of bots through the scene layer (the bridge is updated every frame), sends
// the local player's deploy inputs, quits the match back to the home view, and records when
// the player left a room.
#pragma once
#include <cstdint>
#include <string>

#include "scene/bridge/TarnSingleton.h"

class BattleFlow : public TarnSingleton<BattleFlow> {
 public:
  // Starts watching a match of four bots (offline, no room); the running flow when one runs.
  static BattleFlow* StartOfflineWatch(plat::Engine& engine);
  // Sends a spawn input for the local player through the room's messenger (nothing without
  // one): bench slot or shop card idx, stack index 0, the cell, from the bench or the shop.
  void DeployUnit(int idx, int gridX, int gridZ, bool fromBench);
  // STAND-IN until the battle flow itself is built: starts the installed play mode with the
  // network object's seats (Pve offline, Pvp online) and the seconds already elapsed since the
  // match's start time, catching up to the reported round when joining a running match.
  void StartGame(float elapsedTime);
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

