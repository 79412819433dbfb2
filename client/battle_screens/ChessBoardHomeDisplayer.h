// Stand-in for a player's bench display, until the bench display exists: the six bench slots as
// unit models beside the player's board (the card row base shows them), their places, the tile
// highlight over the board cell a drag points at, and the few calls the simulation-event handler
// makes on it. It takes no touches of its own yet.
#pragma once
#include <string>

#include "client/ui/widgets/CardDisplayer.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace plat {
class BoxCollider;
class Transform;
}  // namespace plat
class QelAILibVornAgent_Player;

class ChessBoardHomeDisplayer : public CardDisplayerBase {
 public:
  static constexpr int GRID_COUNT_X = 6, GRID_COUNT_Z = 8;
  static constexpr float PosOffsets[6] = {-0.05f, -0.01f, 0.03f, 0.03f, 0.04f, 0.05f};

  void SetXOffset(float x) { m_XOffset = x; }
  // Takes the ground's box collider as the target of drops on the board.
  void SetGround(plat::Transform* ground);

  float xInterval() override { return 1; }
  plat::Vec3 getOffset() override { return {m_XOffset + 0.5f, 0, -0.8f}; }
  eModelRotationMode ModelRotationMode() override { return eFaceCamera; }
  std::string GetModelLayer() override { return "Default"; }
  bool ShouldListenToClick() override { return false; }
  void OnModelClicked(int, plat::Vec2, bool) override {}
  void HandleTouch(QelTouch&) override {}
  bool HandleTouch(int, plat::Vec2, bool, bool, bool) override { return false; }
  // Slot idx along the bench, pulled 10 % towards the portrait camera anchor's x, lifted by 1
  // and moved 1.5 towards the camera when the player agent has that anchor.
  plat::Vec3 GetPos(int idx) override;

  // The tile highlight at a world point, coloured by the placement code; hidden again.
  void ShowGridEffect(plat::Vec3 point, int code);
  void HideGridEffect();
  // The unit coming back from the board cell at src (board-local) to slot idx.
  void JumpToBench(int idx, plat::Vec3 src);
  // The star-up on slot idx.
  void PlayerCombineEffect(const QelBrainData_Player* player, int idx);
  // Shows slot idx's model again.
  void UnhideBenchUnit(int idx);

  plat::Ref<QelAILibVornAgent_Player> m_AgentPlayer;
  plat::Ref<plat::BoxCollider> m_groundCollider;
  plat::Ref<plat::GameObject> mGridEffect;
  float m_XOffset = 0;
  int curSetColor = -1;
  plat::Vec3 m_GridEffectAt;
  int m_Combines = 0, m_Jumps = 0;  // tests read them

 protected:
  void OnDestroy() override;
};
