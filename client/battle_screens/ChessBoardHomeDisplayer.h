// A player's bench display: the six bench slots as unit models standing beside the player's
// board, facing the camera. For the local player it turns touches on those models into inputs:
// a bench unit dragged onto an own board cell is deployed, dropped on another bench slot is
// swapped with it, dropped on the battle view's sell overlay is sold; a tap opens the unit panel
// 0.2 s after its release. It also shows the board's tile highlight (for every drag onto the
// board), the star-up effect over a slot, and the hop of a unit coming back to the bench. It
// never changes the simulation itself: every action leaves as an input through the room's
// messenger or the battle flow, and the bench shows what the simulation reports.
#pragma once
#include <string>
#include <vector>

#include "client/ui/widgets/CardDisplayer.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"

namespace plat {
class BoxCollider;
class MeshRenderer;
class Transform;
}  // namespace plat
class QelAILibVornAgent_Player;

class ChessBoardHomeDisplayer : public CardDisplayerBase {
 public:
  static constexpr int GRID_COUNT_X = 6, GRID_COUNT_Z = 8;
  static constexpr float PosOffsets[6] = {-0.05f, -0.01f, 0.03f, 0.03f, 0.04f, 0.05f};
  // A release sooner than this, having moved less than kDragDistance, is a tap; a touch held
  // longer opens the unit panel.
  static constexpr float kTapTime = 0.3f;
  static constexpr float kDragDistance = 10;  // pixels, see MoveDistance
  static constexpr float kTapWait = 0.2f;     // from a tap's release to its panel
  static constexpr float kRayLength = 300;
  static constexpr float kJumpTime = 0.33f;
  static constexpr float kHideTime = 0.5f;  // a slot hidden for a deploy or a swap shows again
  static constexpr float kCombineEffectTime = 1.5f;

  struct JumpInfo {
    float m_Duration = 0;
    float m_Timer = 0;
    int m_Idx = 0;
    plat::Vec3 m_Src;
  };

  void SetXOffset(float x) { m_XOffset = x; }
  // Takes the ground's box collider as the target of drops on the board.
  void SetGround(plat::Transform* ground);

  float xInterval() override { return 1; }
  plat::Vec3 getOffset() override { return {m_XOffset + 0.5f, 0, -0.8f}; }
  eModelRotationMode ModelRotationMode() override { return eFaceCamera; }
  std::string GetModelLayer() override { return "Default"; }
  // While the level is in its preparation.
  bool ShouldListenToClick() override;
  // A touch began on slot idx's model: the slot is selected, unless the touch lies over the UI
  // (but for the background buttons of the unit panel and the info popup).
  void OnModelClicked(int idx, plat::Vec2 point, bool overUI) override;
  // The base's pick of a slot, then the touch machine.
  void HandleTouch(QelTouch& touch) override;
  // The base's pick; a touch the pick ignored (over the UI) is left to the screens.
  bool HandleTouch(int fingerId, plat::Vec2 position, bool began, bool ownedByOther, bool overUI) override;
  // Slot idx along the bench, pulled 10 % towards the portrait camera anchor's x, lifted by 1
  // and moved 1.5 towards the camera when the player agent has that anchor.
  plat::Vec3 GetPos(int idx) override;

  // The unit coming back from the board position src (before the bench's offset) to slot idx.
  void JumpToBench(int idx, plat::Vec3 src);
  // The star-up effect over slot idx, for a star level of 2 or more; it hides itself once its
  // particles are through (kCombineEffectTime when it has none).
  void PlayerCombineEffect(const QelBrainData_Player* player, int idx);
  // The tile highlight at a world point, coloured by the placement code; hidden again.
  void ShowGridEffect(plat::Vec3 point, int code);
  void HideGridEffect();
  void UnhideBenchUnit(int idx);
  // Hides the slot's model; it shows again after kHideTime unless the simulation's report of the
  // deploy or swap shows it sooner.
  void HideBenchUnit(int idx);
  // Sends the sale of bench slot idx.
  void SellCard(int idx);
  // Sends the deploy of bench slot idx on cell (x, z) and hides the slot.
  void OnDeployChessPiece(int idx, int x, int z);
  // The local player's placement code for cell (x, z): -1 taken or not now, 0 board full, 1
  // allowed, 6 held by another unit; -1 without the player's brain.
  int CanSpawnOnBoard(int x, int z) const;
  // The pending tap's panel: the unit panel for the selected slot, and the selection ends.
  void ShowUnitInfo();
  // The centre of the board cell under a world point (relative to the player agent).
  plat::Vec3 getGridWorldPos(plat::Vec3 worldPoint) const;

  // How far a touch moved for the tap and drag tests: the absolute value of the larger of the
  // two signed offsets, so that a move straight left or straight down counts as 0.
  static float MoveDistance(plat::Vec2 from, plat::Vec2 to);
  static plat::Color TileColor(int code);

  int m_iCurDraggingIdx = -1;
  plat::Ref<plat::BoxCollider> m_groundCollider;
  plat::Ref<plat::GameObject> mGridEffect;
  plat::Ref<plat::MeshRenderer> mGridEffectRenderer;
  plat::Ref<plat::GameObject> mCombineEffect;
  int mCombineEffectLv = 0;
  float mTouchBeginTime = 0;
  plat::Vec2 mTouchPos;
  float mLastTouchTime = 0;
  std::int16_t mClickTimes = 0;
  bool draggingUnit = false;
  int lastValidX = -1, lastValidZ = -1;
  plat::Ref<QelAILibVornAgent_Player> m_AgentPlayer;
  float m_XOffset = 0;
  int curSetColor = -1;
  std::vector<JumpInfo> m_JumpInfoList;

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  bool ValidSelection() const;
  float Now() const;
  bool IsLocalBench() const;
  void DragFrame(QelTouch& touch, const plat::Ray& ray);
  void Release(QelTouch& touch, const plat::Ray& ray);
  void DropOnGround(QelTouch& touch, const plat::Ray& ray);
  // The slot's model back at its place, its quality effect on, no longer flagged.
  void PutBack(int idx);
  // The touch's end: no selection, the highlight, the sell overlay, the red area and the bench
  // hint hidden.
  void EndTouch();
  void UpdateJumps();
  plat::Routine UnhideLater(int idx);
  plat::Routine HideCombineEffectLater(float seconds);
  bool m_Picked = false;  // the last pick selected its slot
};
