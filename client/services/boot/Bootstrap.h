// The client's start-up object: a scene-object singleton of the boot scene that lives across
// scene loads, wires the client together, runs the two-state boot machine (texts, scene layer,
// splash, bundle table, then the home and login-notice views), updates the request engine every
// frame, handles going to the background, and owns the one recovery path, Restart, which tears
// the client down through the empty scene "dummy" and boots it again. Also the Dummy component
// of that scene and the KillApp component that quits on the back key.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/services/boot/GameScreen.h"
#include "platform/scene/Component.h"
#include "scene/bridge/TarnSingleton.h"
#include "simulation/kernel/QelStateMachine.h"

class Bootstrap : public TarnSingleton<Bootstrap> {
 public:
  enum class eBootState : std::int32_t { None = 0, DownloadAssets = 1, FinishBoot = 2, Count = 3 };
  using Fsm = QelStateMachine<eBootState>;

  // The logical screen of mouse play, made (from the screen size then) on first use.
  GameScreen& GetGameScreen() {
    if (!m_GameScreen) m_GameScreen = std::make_unique<GameScreen>();
    return *m_GameScreen;
  }

  // The time (GetSeconds) the application last went to the background; 0 at start.
  std::int32_t m_BackgroundTimeSeconds = 0;
  // True while the application is in the background.
  bool m_IsPaused = false;
  // The room of the running match offered for rejoining.
  std::string RoomNameToRejoin;
  // The engine's unscaled time when the player last left a room; 0 when never.
  float TimeQuitRoom = 0;

  // Restarts the client at the end of this frame (once, however often it is asked), so that
  // nothing on the stack (the request engine's update, a box's callback, a view) is freed
  // under the caller.
  void Restart();
  bool IsRestarting() const { return m_RestartPending; }
  // The rejoin offer's yes: the loading view, then a rejoin of RoomNameToRejoin.
  void Rejoin();
  eBootState CurState() const;
  // The application goes to the background (true) or comes back (false).
  void OnApplicationPause(bool paused);

  // Whole seconds from 2019-01-01 00:00 to now, both on the device's local clock.
  static std::int32_t GetSeconds();
  // Destroys the boot object at once, when there is one.
  static void DestroyInstance();
  // How long in the background restarts the client on its return.
  static constexpr std::int32_t kBackgroundRestartSeconds = 59;
  // Local battle input blocked after a return to a running online match, in frames.
  static constexpr std::int32_t kResumeInputBlockFrames = 5;


  class StateBase : public Fsm::QelState {
   public:
    StateBase(Fsm* fsm, eBootState name, Bootstrap* boot) : QelState(fsm, name), mBootstrap(boot) {}

   protected:
    Bootstrap* mBootstrap;
  };
  class StateDownloadAssets;
  class StateFinishBoot;

 protected:
  void OnCreate() override;
  void OnStart() override;
  void Update() override;
  void OnDestroy() override;

 private:
  plat::Routine RestartAtEndOfFrame();
  void RestartNow();
  // The units' model names.
  static void WireSceneLayer();
  // The services' slots to the account, the boxes, the restart and the texts, and the analytics'
  // round.
  static void WireServices();

  std::unique_ptr<Fsm> mFSM;
  std::unique_ptr<GameScreen> m_GameScreen;
  bool m_RestartPending = false;
  int m_AppListener = 0;
};

std::string QelStateName(Bootstrap::eBootState name);

// The one component of the empty scene "dummy": stops the fresh request engine, destroys what
// the boot scene made and loads it again.
class Dummy : public plat::Component {
 protected:
  void OnCreate() override;
  void OnStart() override;
  void Update() override;

 private:
  bool m_Loaded = false;
};

// Quits the application when the back key is released.
class KillApp : public plat::Component {
 protected:
  void Update() override;
};
