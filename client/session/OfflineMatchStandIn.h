// Stand-in for the room session's offline routine and the network object's start message, until
// the battle session builds them: an offline match of the own player and bots as the room's
// start message would set it up (seat 1 the player's own uid, the bots' ids drawn from
// [-2^31, -2], nicknames name#avatar#trophies#candy), a messenger installed that hands the
// seats and inputs to the match, the battle scene loaded, a fresh single-game play mode, and the
// battle flow started 5 s later with the time elapsed since then. It goes with the stage.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "client/session/NetworkRPC.h"
#include "platform/scene/Component.h"

class OfflineMatchStandIn : public plat::Component {
 public:
  static constexpr float kStartDelay = 5;
  // Opens the loading view, makes the match of `seats` (4 or 8) and loads the battle scene.
  static OfflineMatchStandIn* JoinOffline(plat::Engine& engine, int seats);
  static OfflineMatchStandIn* Instance() { return s_Instance.Get(); }

  NetworkRPC& Messenger() { return *m_Rpc; }
  bool Started() const { return m_Started; }

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  static inline plat::Ref<OfflineMatchStandIn> s_Instance;
  std::unique_ptr<NetworkRPC> m_Rpc = std::make_unique<NetworkRPC>();
  float m_StartTime = 0;
  bool m_Started = false;
  bool m_OnStage = false;
};
