// Test kit of the battle screens: an offline match started as the battle flow starts one. The
// battle scene with its grounds (and their stand-in), the view manager with the battle widgets'
// and battle screens' views, the English texts and stand-in pictures, the simulation-event
// handler installed, a stand-in room messenger that hands inputs to the match, the stand-in
// battle flow stepping the bridge; the local player's seat "20001" (brain 1) against three
// bots in Pve, the battle view and the head-up view open, the main camera at the local board.
// Touches go in through the headless driver.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "client/session/NetworkRPC.h"
#include "platform/core/Math.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/scene/Engine.h"
#include "platform/sdl/SdlApp.h"
#include "platform/storage/Settings.h"
#include "simulation/state/QelGameMode.h"

class BattleView;
class CardHandler;
class ChessBoardHomeDisplayer;
class QelInput;
class QelBrainData_Player;
class UIMgr;

namespace battletest {

// A player brain outside any match (no context, no agent): its brain id, life and fights.
std::shared_ptr<QelBrainData_Player> LoosePlayer(std::int64_t brainId, float life, int wins = 0, int loses = 0, int winStreak = 0);

// Opens an offscreen picture of w x h on the engine (no sound) and sizes its UI to it; answers the
// app's error, empty when it opened.
std::string OpenOffscreen(plat::SdlApp& app, plat::Engine& engine, int w, int h);

class BattleFixture : public ::testing::Test {
 protected:
  BattleFixture();
  ~BattleFixture() override;

  // Opens the views, starts the match and runs it until the local player's agent stands on its
  // ground with its bench display.
  void StartMatch(int bots = 3, eGameMode mode = eGameMode::Pve);
  // Frames of dt until done (false when it did not come within maxFrames).
  bool RunUntil(const std::function<bool()>& done, float dt = 0.05f, int maxFrames = 20000);
  // The local player is in a round's preparation with five fresh cards dealt and shown on the strip.
  bool InShop() const;
  // Runs until InShop() and the local player has at least `gold` gold.
  bool RunToShopWith(int gold);
  void Frame(float dt = 1.0f / 30.0f) { m_Driver.Step(dt); }

  // Where things stand on the screen (pixels, origin bottom-left).
  plat::Vec2 CardPoint(int slot) const;       // the centre of shop slot `slot`
  plat::Vec2 CellPoint(int x, int z) const;   // the centre of the local player's cell (x, z)
  plat::Vec2 BenchPoint(int slot) const;      // over the local player's bench hint at slot `slot`
  plat::Vec2 BenchModelPoint(int slot) const;  // the middle of the local bench display's slot model
  plat::Vec2 UiPoint(const plat::Component* widget) const;  // the centre of a widget's rectangle
  // Hands the input to the match and runs until it is due (0.16 s on).
  void Send(std::shared_ptr<QelInput> input);

  // A finger: down, moved in `steps` frames to `to`, held still for `hold` seconds, up.
  void Tap(int finger, plat::Vec2 at);
  void Drag(int finger, plat::Vec2 from, plat::Vec2 to, int steps = 12);

  QelBrainData_Player* Me() const;
  ChessBoardHomeDisplayer* Bench() const;  // the local player's bench display
  QelBrainData_Player* Player(std::int64_t brainId) const;
  BattleView* View() const;
  CardHandler* Card(int slot) const;
  int Round() const;

  plat::Engine m_Engine;
  plat::HeadlessDriver m_Driver{m_Engine};
  plat::MemorySettings m_Settings;
  NetworkRPC m_Rpc;
  UIMgr* m_Mgr = nullptr;
  std::string m_Error;
  static constexpr float kWidth = 1080, kHeight = 1920;
  static constexpr float kFieldOfView = 60;
};

}  // namespace battletest
