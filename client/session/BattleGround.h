// The board grounds of the battle scene, one per player in brain id order (the ground of brain
// n is entry n - 1), and the switch that shows only the watched player's.
#pragma once
#include <vector>

#include "platform/core/Ref.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"

class QelAILibVornAgent_Player;

class BattleGround : public plat::Component {
 public:
  static BattleGround* Instance() { return s_Instance.Get(); }

  // Set in the scene.
  std::vector<plat::Ref<plat::GameObject>> InstanceList;

  // The ground of the player's brain id; none for an id without one.
  plat::GameObject* Get(const QelAILibVornAgent_Player& player) const;
  plat::GameObject* Get(long long brainId) const;
  // Shows that player's ground and hides every other one; a brain id without a ground changes
  // nothing.
  void EnableOnlyThisOne(const QelAILibVornAgent_Player& player);
  void EnableOnlyThisOne(long long brainId);

 protected:
  // Goes under the stage with every ground, so that the stage takes them along.
  void OnCreate() override;
  void OnDestroy() override;

 private:
  static inline plat::Ref<BattleGround> s_Instance;
};
