// The board grounds' stand-in.
#include "client/session/BattleGround.h"

#include "scene/agents/QelAILibVornAgent_Player.h"
#include "scene/battle/QelBattleScene.h"

void BattleGround::OnCreate() {
  TarnSingleton<BattleGround>::OnCreate();
  if (!InstanceList.empty()) return;
  for (int n = 1; n <= kQelBattleGrounds; ++n) InstanceList.emplace_back(QelBattleGround(GetEngine(), n));
}

plat::GameObject* BattleGround::Get(const QelAILibVornAgent_Player& agent) const {
  const std::int64_t n = agent.BrainId();
  if (n < 1 || n > static_cast<std::int64_t>(InstanceList.size())) return nullptr;
  return InstanceList[static_cast<std::size_t>(n - 1)].Get();
}

void BattleGround::EnableOnlyThisOne(const QelAILibVornAgent_Player& agent) {
  plat::GameObject* own = Get(agent);
  for (const plat::Ref<plat::GameObject>& ground : InstanceList)
    if (plat::GameObject* g = ground.Get()) g->SetActive(g == own);
}
