// The bench display's stand-in: slot places, the tile highlight and the handler's calls.
#include "client/battle_screens/ChessBoardHomeDisplayer.h"

#include <cmath>

#include "platform/physics/Collider.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Engine.h"
#include "scene/agents/QelAILibVornAgent_Player.h"
#include "scene/assets/QelPrefabLoader.h"
#include "scene/assets/QelStage.h"
#include "simulation/state/QelBrainData_Player.h"

namespace {

plat::Color TileColor(int code) {
  if (code <= 0) return {1, 0, 0, 1};
  if (code == 1) return {0, 0.9f, 0, 1};
  if (code <= 4) return {0, 0.7f, 1, 1};
  if (code == 5) return {1, 0.5f, 0.3f, 1};
  return {1, 1, 0, 1};
}

}  // namespace

void ChessBoardHomeDisplayer::SetGround(plat::Transform* ground) {
  if (ground) m_groundCollider = ground->GetGameObject().GetComponentInChildren<plat::BoxCollider>();
}

plat::Vec3 ChessBoardHomeDisplayer::GetPos(int idx) {
  const plat::Vec3 o = getOffset();
  const float x = o.x + xInterval() * static_cast<float>(idx % 6);
  const float z = o.z - std::floor(static_cast<float>(idx) / 6.0f);
  const float y = o.y;
  const QelAILibVornAgent_Player* agent = m_AgentPlayer.Get();
  const plat::Transform* anchor = agent ? agent->m_CamAnchorPortrait.Get() : nullptr;
  if (ModelRotationMode() == eFaceCamera && anchor && idx >= 0) {
    const float ax = anchor->Position().x;
    return {x + (ax - x) * 0.1f + PosOffsets[idx % 6], y + 1, z - 1.5f};
  }
  return {x, y, z};
}

void ChessBoardHomeDisplayer::ShowGridEffect(plat::Vec3 point, int code) {
  if (!mGridEffect.Get()) {
    QelStage* stage = QelStage::Instance();
    plat::GameObject* tile = QelPrefabLoader::GetEffect("fx_TileHighlight", {}, plat::Quat::Identity(),
                                                        stage ? &stage->StageTransform() : nullptr);
    if (!tile) return;
    if (stage) tile->GetTransform().SetParent(&stage->StageTransform(), false);
    mGridEffect = tile;
    curSetColor = -1000;
  }
  plat::GameObject& tile = *mGridEffect;
  tile.SetActive(true);
  tile.GetTransform().SetPosition(point);
  m_GridEffectAt = point;
  if (code == curSetColor) return;
  if (plat::Transform* first = tile.GetTransform().Child(0))
    if (auto* renderer = first->GetGameObject().GetComponent<plat::MeshRenderer>())
      if (std::shared_ptr<plat::Material> material = renderer->SharedMaterial()) {
        curSetColor = code;
        material->SetMainColor(TileColor(code));
      }
}

void ChessBoardHomeDisplayer::HideGridEffect() {
  if (plat::GameObject* tile = mGridEffect.Get()) tile->SetActive(false);
}

void ChessBoardHomeDisplayer::JumpToBench(int idx, plat::Vec3) {
  ++m_Jumps;
  if (plat::GameObject* model = GetCardModel(idx)) model->GetTransform().SetPosition(GetPos(idx));
}

void ChessBoardHomeDisplayer::PlayerCombineEffect(const QelBrainData_Player*, int) { ++m_Combines; }

void ChessBoardHomeDisplayer::UnhideBenchUnit(int idx) {
  if (plat::GameObject* model = GetCardModel(idx)) model->SetActive(true);
}

void ChessBoardHomeDisplayer::OnDestroy() {
  if (plat::GameObject* tile = mGridEffect.Get()) GetEngine().Destroy(tile);
  CardDisplayerBase::OnDestroy();
}
