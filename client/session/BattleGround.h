// Stand-in for the battle scene's board grounds, until the battle flow's battle grounds exist:
// one ground object per player brain (brain n at entry n - 1), taken from the loaded battle
// scene when the component starts with an empty list. Only the watched player's ground is shown.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/scene/GameObject.h"
#include "scene/bridge/TarnSingleton.h"

class QelAILibVornAgent_Player;

class BattleGround : public TarnSingleton<BattleGround> {
 public:
  // The ground of that player's brain id, or none.
  plat::GameObject* Get(const QelAILibVornAgent_Player& agent) const;
  // Activates that player's ground and deactivates every other entry.
  void EnableOnlyThisOne(const QelAILibVornAgent_Player& agent);

  std::vector<plat::Ref<plat::GameObject>> InstanceList;

 protected:
  void OnCreate() override;
};
