// The scene-level driver of a match, one object in the battle scene: started by the network
// object once the match's start time has passed, it starts the simulation through the scene
// layer with the time already elapsed, steps it once per engine frame, turns the player's deploy
// and item choices into inputs, brings a rejoining client up to date behind the loading view,
// and tears the match down when the player leaves.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scene/bridge/TarnSingleton.h"
#include "simulation/kernel/QelStateMachine.h"

enum class eBattleState { Wait = 0, Init = 1, BattleReady = 2 };
std::string QelStateName(eBattleState state);

// The layout the battle view reads touches in; it stays Portrait.
enum class ScreenMode { Portrait = 0, Landscape = 1, LeftRight = 2 };

namespace plat {
class RoomService;
}

class BattleFlow : public TarnSingleton<BattleFlow> {
 public:
  using Fsm = QelStateMachine<eBattleState>;
  static inline ScreenMode s_ScreenMode = ScreenMode::Portrait;

  // Called once by the network object with the seconds since the match's common start time.
  void StartGame(float elapsedTime);
  // A spawn input of the local player through the network object (nothing without it or
  // without the local player's agent).
  void DeployUnit(int idx, int gridX, int gridZ, bool bFromBench);
  // The item choice of a round, at most once per round (nothing without the network object or
  // without items).
  void SelectItem(std::int64_t playerBrainId, std::int16_t round, const std::vector<std::int16_t>& items);
  // The current state; Init while the machine does not exist yet.
  eBattleState GetFsmState() const;
  // Destroys the stage at once, closes the views and goes back to Init.
  void RestartGame();
  // Leaves the room and the room service; for a room whose name reads as a number after its
  // first letter, the game server is told the player left (15004).
  void LeaveRoom();
  // Ends the match on this client; with createHomeView the home view opens.
  void QuitGame(bool createHomeView);
  // The loading view's close test while a rejoining client catches up: on every fifth engine
  // frame, true (and the camera back on) once the rejoin round is reached and the simulation
  // is less than 1 s behind the elapsed time.
  bool LoadingCloseTest();

  std::string m_RoomName;
  std::int16_t m_SelectItemRound = -1;
  // Opens the battle view, which the battle screens above the session fill in.
  static inline std::function<void()> s_OpenBattleView;

  class StateWait;
  class StateInit;
  class StateBattleReady;

 protected:
  void OnStart() override;
  void Update() override;

 private:
  void BuildFsm();
  std::unique_ptr<Fsm> m_Fsm;
};

// The room service of the client (none before the client has one, and in tests without it).
plat::RoomService* BattleRoomService();
// Whether the match runs without a room connection: no room service, or its offline mode.
bool BattleIsOffline();
