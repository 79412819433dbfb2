// The battle scene's grounds.
#include "client/session/BattleGround.h"

#include "platform/scene/Transform.h"
#include "scene/agents/QelAILibVornAgent_Player.h"
#include "scene/assets/QelStage.h"

// Puts the battle scene's grounds under the stage and finds or shows one of them by brain id.
// Brain ids start at 1 and list entries at 0, so brain 3 owns entry 2. InstanceList has to be full
// before OnCreate runs, because a ground added later is not moved under the stage.
void BattleGround::OnCreate() {
  if (QelStage* stage = QelStage::Instance()) {
    GetTransform().SetParent(&stage->StageTransform());
    for (const plat::Ref<plat::GameObject>& ground : InstanceList)
      if (plat::GameObject* g = ground.Get()) g->GetTransform().SetParent(&stage->StageTransform());
  }
  s_Instance = this;
}

// The shared reference is cleared only while it still names this object, so a newer instance stays
// registered.
void BattleGround::OnDestroy() {
  if (s_Instance.Get() == this) s_Instance.Reset();
}

plat::GameObject* BattleGround::Get(long long brainId) const {
  if (brainId < 1 || brainId > static_cast<long long>(InstanceList.size())) return nullptr;
  return InstanceList[static_cast<std::size_t>(brainId - 1)].Get();
}

plat::GameObject* BattleGround::Get(const QelAILibVornAgent_Player& player) const { return Get(player.BrainId()); }

void BattleGround::EnableOnlyThisOne(long long brainId) {
  // Without this test an id that has no ground would match no entry below and hide the whole
  // board.
  if (!Get(brainId)) return;
  for (std::size_t i = 0; i < InstanceList.size(); ++i)
    if (plat::GameObject* g = InstanceList[i].Get()) g->SetActive(static_cast<long long>(i) + 1 == brainId);
}

void BattleGround::EnableOnlyThisOne(const QelAILibVornAgent_Player& player) { EnableOnlyThisOne(player.BrainId()); }
