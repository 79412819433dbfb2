// The bench display: slot places, the touch machine (select, drag, drop, tap), the tile
// highlight, the star-up effect, the hop back to the bench and the hide-then-unhide of a slot.
#include "client/battle_screens/ChessBoardHomeDisplayer.h"

#include <algorithm>
#include <cmath>

#include "client/battle_screens/BattleView.h"
#include "client/session/BattleFlow.h"
#include "client/session/NetworkRPC.h"
#include "config/ConfigLibInterface.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/input/InputState.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Engine.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/assets/QelPrefabLoader.h"
#include "scene/assets/QelStage.h"
#include "scene/audio/AudioManager.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelInput.h"

namespace {

// Runs the bench of a player: where each slot stands, and how a touch on it becomes a tap, a swap,
// a sale or a deploy. OnModelClicked selects a slot, DragFrame moves its model while the finger is
// down, and Release decides the outcome. That selection, m_iCurDraggingIdx, is shared by all these
// steps and is cleared by EndTouch, except after a first tap, when it stays until Update opens the
// unit's panel. Moves go out as inputs or through BattleFlow, and the model is only hidden for a
// short time meanwhile. Hops and the star-up effect run beside the touch handling.
bool IsEnded(plat::TouchPhase phase) { return phase == plat::TouchPhase::Ended || phase == plat::TouchPhase::Canceled; }

// A missing or inactive collider counts as a miss, so callers can pass whatever they hold without
// checking it first.
bool Hits(const plat::Collider* collider, const plat::Ray& ray, plat::RaycastHit& hit) {
  return collider && collider->IsActiveAndEnabled() && collider->Raycast(ray, hit, ChessBoardHomeDisplayer::kRayLength);
}

// Rounds down rather than toward zero: -0.3 becomes -1, where a plain cast would give 0 and take a
// point just outside the board for its first column.
int Floor(float v) { return static_cast<int>(std::floor(v)); }

// Gives null when there is no agent or context, or when the brain found is not a player's, so
// callers need a single null test.
const QelBrainData_Player* PlayerBrainOf(const QelAILibVornAgent_Player* agent) {
  const QelContext* ctx = QelAILibVornAgent::ContextObj();
  if (!agent || !ctx) return nullptr;
  return dynamic_cast<const QelBrainData_Player*>(QelAILibInterface::GetBrainData(*ctx, agent->BrainId(), eQelAIType::Player));
}

const TableUnit::TableUnitData* RowOf(CardInfo card) {
  if (card.m_Id <= 0) return nullptr;
  return ConfigLibInterface::Instance().GetTableUnit().GetUnitData(card.m_Id, card.m_Lv);
}

}  // namespace

// ---- Places ----

void ChessBoardHomeDisplayer::SetGround(plat::Transform* ground) {
  // A null ground keeps the earlier collider, while a ground without a box collider clears it, and
  // drops then take the off-ground path in DropOnGround.
  if (ground) m_groundCollider = ground->GetGameObject().GetComponentInChildren<plat::BoxCollider>();
}

// Clicks count only while the level brain is in its Idle state; with no level brain the answer is
// no.
bool ChessBoardHomeDisplayer::ShouldListenToClick() {
  const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelAILibVornAgent::ContextObj());
  return level && level->m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Idle;
}

// Slots run six to a row, with each further row one unit lower in z. Index 8 is column 2 of row 1:
// x is the offset plus two intervals, z the offset minus 1.
plat::Vec3 ChessBoardHomeDisplayer::GetPos(int idx) {
  const plat::Vec3 o = getOffset();
  const float x = o.x + xInterval() * static_cast<float>(idx % 6);
  const float z = o.z - std::floor(static_cast<float>(idx) / 6.0f);
  const float y = o.y;
  const QelAILibVornAgent_Player* agent = m_AgentPlayer.Get();
  const plat::Transform* anchor = agent ? agent->m_CamAnchorPortrait.Get() : nullptr;
  // In this mode a slot leans a tenth of the way toward the portrait anchor: with x 4 and the
  // anchor at 2, x becomes 3.8 before the column's own offset. The index test matters because a
  // negative idx % 6 would read outside PosOffsets.
  if (ModelRotationMode() == eFaceCamera && anchor && idx >= 0) {
    const float ax = anchor->Position().x;
    return {x + (ax - x) * 0.1f + PosOffsets[idx % 6], y + 1, z - 1.5f};
  }
  return {x, y, z};
}

// Snaps a point to the centre of a board cell, measured from the player's own place. With the
// player at x 10, a point at 9.2 floors to -1, is clamped to 0 and gives 0.5, so points off the
// board land in the nearest edge cell.
plat::Vec3 ChessBoardHomeDisplayer::getGridWorldPos(plat::Vec3 worldPoint) const {
  const plat::Vec3 at = m_AgentPlayer.Get() ? m_AgentPlayer->MyTransform().Position() : plat::Vec3{};
  const float x = std::clamp(std::floor(worldPoint.x - at.x), 0.0f, static_cast<float>(GRID_COUNT_X - 1)) + 0.5f;
  const float z = std::clamp(std::floor(worldPoint.z - at.z), 0.0f, static_cast<float>(GRID_COUNT_Z - 1)) + 0.5f;
  return {x, 0, z};
}

float ChessBoardHomeDisplayer::MoveDistance(plat::Vec2 from, plat::Vec2 to) {
  const plat::Vec2 d = to - from;
  return std::fabs(std::max(d.x, d.y));
}

// Asks the local player's brain, whichever bench this is. Without one the result is -1, which the
// drop code takes as a refusal and TileColor paints red.
int ChessBoardHomeDisplayer::CanSpawnOnBoard(int x, int z) const {
  const QelBrainData_Player* own = PlayerBrainOf(QelAILibVornAgent_Player::Me());
  return own ? own->CanSpawnOnBoard(x, z, 0) : -1;
}

// ---- Selecting a slot ----

float ChessBoardHomeDisplayer::Now() const { return GetEngine().Time().Time(); }

// The list is checked again at each use because the selection can outlive a change to the cards,
// above all while a tap is pending.
bool ChessBoardHomeDisplayer::ValidSelection() const {
  return m_iCurDraggingIdx >= 0 && m_iCurDraggingIdx < static_cast<int>(m_CardList.size());
}

bool ChessBoardHomeDisplayer::IsLocalBench() const {
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  return me && m_AgentPlayer.Get() == me;
}

// Reports a touch as taken only if a slot was picked during this very call. OnModelClicked sets
// m_Picked, and when it turns a touch over the UI away the flag stays false.
bool ChessBoardHomeDisplayer::HandleTouch(int fingerId, plat::Vec2 position, bool began, bool ownedByOther, bool overUI) {
  m_Picked = false;
  return CardDisplayerBase::HandleTouch(fingerId, position, began, ownedByOther, overUI) && m_Picked;
}

void ChessBoardHomeDisplayer::OnModelClicked(int idx, plat::Vec2 point, bool overUI) {
  // A touch over the UI still picks a slot if the selected object is one of these two window
  // buttons; otherwise the UI keeps it.
  if (overUI) {
    const std::string selected = GetEngine().Service<plat::InputState>().SelectedObjectName();
    if (selected != "ChessinfoViewWindowBtn" && selected != "InfoPopUpWindowBtn") return;
  }
  // A slot still waiting for its tap's panel is put back when another one is picked.
  if (ValidSelection() && m_iCurDraggingIdx != idx) PutBack(m_iCurDraggingIdx);
  m_iCurDraggingIdx = idx;
  DisplayerCardInfo& slot = m_CardList[static_cast<std::size_t>(idx)];
  if (plat::GameObject* model = slot.m_Transform.Get()) model->GetTransform().SetLocalPosition({});
  mTouchBeginTime = Now();
  draggingUnit = false;
  mTouchPos = point;
  // Forgets the last drag's board cell; otherwise DropOnGround could fall back on it and deploy
  // this unit there.
  lastValidX = lastValidZ = -1;
  slot.IsDragging = true;
  m_Picked = true;
  if (QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me()) me->SwitchBenchArea(false);
}

// Undoes what a drag did to a slot: the model returns to its local origin, its level effect comes
// back and the slot no longer counts as dragged.
void ChessBoardHomeDisplayer::PutBack(int idx) {
  if (idx < 0 || idx >= static_cast<int>(m_CardList.size())) return;
  DisplayerCardInfo& slot = m_CardList[static_cast<std::size_t>(idx)];
  if (plat::GameObject* model = slot.m_Transform.Get()) model->GetTransform().SetLocalPosition({});
  slot.SwitchLvFx(true);
  slot.IsDragging = false;
}

// ---- The touch machine ----

void ChessBoardHomeDisplayer::HandleTouch(QelTouch& touch) {
  // The base class goes first, since the owner tested next may be settled there; a touch owned by
  // something else is left alone.
  CardDisplayerBase::HandleTouch(touch);
  if (touch.Owner != this) return;
  // The selected slot may be gone by now, so the highlight and the areas are cleaned up without
  // acting on any card.
  if (!ValidSelection()) {
    EndTouch();
    return;
  }
  plat::Camera* cam = plat::Camera::Main(GetEngine());
  if (!cam) return;
  const plat::Ray ray = cam->ScreenPointToRay(touch.v2Position());
  if (IsEnded(touch.CurPhase()))
    Release(touch, ray);
  else
    DragFrame(touch, ray);
}

void ChessBoardHomeDisplayer::DragFrame(QelTouch& touch, const plat::Ray& ray) {
  // Only the local player's own bench can be dragged. The test also proves m_AgentPlayer is set,
  // which the dereference below relies on.
  if (!IsLocalBench()) return;
  QelAILibVornAgent_Player& me = *m_AgentPlayer;
  DisplayerCardInfo& slot = m_CardList[static_cast<std::size_t>(m_iCurDraggingIdx)];
  const CardInfo card = slot.m_CardInfo;
  const float d = MoveDistance(mTouchPos, touch.v2Position());
  const float h = Now() - mTouchBeginTime;
  // Worked out afresh each frame, so a finger that comes back within kDragDistance of its start
  // stops the drag.
  draggingUnit = d > kDragDistance;
  BattleView* battle = BattleView::Instance();
  const TableUnit::TableUnitData* row = RowOf(card);
  // Once the press can no longer be a tap, by distance or by time, the panel opens without waiting
  // for the release.
  if ((draggingUnit || h > kTapTime) && card.m_Id > 0 && battle) battle->ShowUnitInfo(nullptr, row, m_iCurDraggingIdx, true, true);
  if (!draggingUnit || card.m_Id < 1) return;
  me.SwitchBenchArea(true);
  slot.SwitchLvFx(false);
  plat::GameObject* model = slot.m_Transform.Get();
  plat::RaycastHit hit;
  // The bench area is tried before the ground and ends the frame when hit, so a model held over
  // the bench never marks a board tile.
  const bool onBench = Hits(me.m_BenchAreaCollider.Get(), ray, hit);
  me.SwitchBenchAreaColor(onBench);
  if (onBench) {
    if (model) model->GetTransform().SetPosition(hit.m_Point + plat::Vec3{0, 0, 0.2f});
    HideGridEffect();
    return;
  }
  if (!Hits(me.m_GroundCollider.Get(), ray, hit)) return;
  const plat::Vec3 at = me.MyTransform().Position();
  // Cells count from the player's place: with the player at x 10, a hit at 13.7 is column 3.
  const int x = Floor(hit.m_Point.x - at.x), z = Floor(hit.m_Point.z - at.z);
  if (battle && row) battle->ShowSellArea(true, row->Ref().m_SoldPrice, row->Ref().m_Id);
  me.ShowRedArea(true);
  if (model) model->GetTransform().SetPosition(hit.m_Point + plat::Vec3{0, 0, 0.2f});
  if (QelConstants::IsValidBoardPos(x, z)) {
    // The last good cell is kept after the finger leaves the board, so a release just outside it
    // can still deploy there.
    lastValidX = x;
    lastValidZ = z;
    draggingUnit = true;
    ShowGridEffect({std::floor(hit.m_Point.x), 0, std::floor(hit.m_Point.z)}, CanSpawnOnBoard(x, z));
    me.SwitchBenchArea(true);
  } else if (draggingUnit && battle) {
    battle->IsInsideSellArea(touch.v2Position());
  }
}

void ChessBoardHomeDisplayer::Release(QelTouch& touch, const plat::Ray& ray) {
  const int selected = m_iCurDraggingIdx;
  const float d = MoveDistance(mTouchPos, touch.v2Position());
  const float h = Now() - mTouchBeginTime;
  // Short and nearly still means a tap; too long or too far makes it a drop, handled further down.
  if (h < kTapTime && d < kDragDistance) {
    if (mClickTimes >= 3) mClickTimes = 0;
    ++mClickTimes;
    // The first tap returns without EndTouch, which keeps the slot selected. Update then opens the
    // panel after kTapWait, unless a second tap comes first and cancels it.
    if (mClickTimes == 1) {
      // The pending tap: the slot stays selected until its panel opens.
      mLastTouchTime = Now();
      return;
    }
    // A second tap cancels the panel; the touch ends as any other does.
    mClickTimes = 0;
    mLastTouchTime = 0;
    PutBack(selected);
    EndTouch();
    return;
  }
  BattleView* battle = BattleView::Instance();
  // A refused drop sends nothing; the slot still goes back to its place.
  if (battle && battle->CanTouchCheck(0, true)) {
    // A drop that is let through also clears a pending tap, so Update does not open a panel for it
    // later.
    mClickTimes = 0;
    mLastTouchTime = 0;
    QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
    plat::RaycastHit hit;
    // Over the bench the first slot whose collider is hit is the target. Dropping on the slot the
    // unit came from, or between slots, sends nothing.
    if (me && Hits(me->m_BenchAreaCollider.Get(), ray, hit)) {
      for (std::size_t i = 0; i < m_CardList.size(); ++i) {
        if (!Hits(m_CardList[i].m_Collider.Get(), ray, hit)) continue;
        const int target = static_cast<int>(i);
        if (target != selected) {
          NetworkRPC* rpc = NetworkRPC::Instance();
          QelContext* ctx = QelAILibVornAgent::ContextObj();
          if (rpc && ctx && m_AgentPlayer.Get()) {
            rpc->Input(std::make_shared<QelInput_SwitchBenchPosition>(
                *ctx, static_cast<std::int32_t>(m_AgentPlayer->BrainConstData().m_SpawnStruct.m_BrainId),
                static_cast<std::int16_t>(selected), static_cast<std::int16_t>(target)));
          }
          HideBenchUnit(selected);
        }
        break;
      }
    } else {
      DropOnGround(touch, ray);
    }
  }
  // This must come before EndTouch forgets the selection; it runs for accepted and refused drops
  // alike.
  PutBack(selected);
  EndTouch();
}

// Settles a drop outside the bench area. On the ground the sell area wins, then the cell under the
// finger, then the last good cell. Off the ground the last good cell comes before the sell area.
// The caller must have a battle view, as it is used here without a test.
void ChessBoardHomeDisplayer::DropOnGround(QelTouch& touch, const plat::Ray& ray) {
  BattleView* battle = BattleView::Instance();
  const int selected = m_iCurDraggingIdx;
  const bool lastOnOwnHalf = QelConstants::IsValidBoardPos(lastValidX, lastValidZ);
  plat::RaycastHit hit;
  // A cell that refuses the unit sends no deploy, yet the panel closes either way.
  auto deploy = [&](int x, int z) {
    if (CanSpawnOnBoard(x, z) >= 0) OnDeployChessPiece(selected, x, z);
    battle->CloseChessInfo(true, false);
  };
  if (Hits(m_groundCollider.Get(), ray, hit)) {
    const plat::Vec3 at = m_AgentPlayer.Get() ? m_AgentPlayer->MyTransform().Position() : plat::Vec3{};
    const int x = Floor(hit.m_Point.x - at.x), z = Floor(hit.m_Point.z - at.z);
    if (battle->IsInsideSellArea(touch.v2Position()))
      SellCard(selected);
    else if (QelConstants::IsValidBoardPos(x, z))
      deploy(x, z);
    else if (lastOnOwnHalf)
      deploy(lastValidX, lastValidZ);
    return;
  }
  if (!lastOnOwnHalf) {
    if (battle->IsInsideSellArea(touch.v2Position())) SellCard(selected);
  } else if (CanSpawnOnBoard(lastValidX, lastValidZ) >= 0) {
    OnDeployChessPiece(selected, lastValidX, lastValidZ);
    battle->CloseChessInfo(true, false);
  }
}

// The selection and the tile are cleared before the early return, so they go even when there is no
// battle view or local player.
void ChessBoardHomeDisplayer::EndTouch() {
  m_iCurDraggingIdx = -1;
  HideGridEffect();
  BattleView* battle = BattleView::Instance();
  QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  if (!battle || !me) return;
  battle->ShowSellArea(false, 0, 2001);
  // A red area that IsShowRedAreaByPop claims is not this touch's to hide.
  if (!battle->IsShowRedAreaByPop) me->ShowRedArea(false);
  me->SwitchBenchArea(false);
}

// ---- The pending tap ----

void ChessBoardHomeDisplayer::ShowUnitInfo() {
  // The card may have left while the tap was waiting. Then no panel opens, but the selection and
  // highlight are still cleared.
  if (ValidSelection()) {
    const int idx = m_iCurDraggingIdx;
    const CardInfo card = m_CardList[static_cast<std::size_t>(idx)].m_CardInfo;
    if (BattleView* battle = BattleView::Instance(); battle && card.m_Id > 0) battle->ShowUnitInfo(nullptr, RowOf(card), idx, true, true);
    PutBack(idx);
  }
  m_iCurDraggingIdx = -1;
  HideGridEffect();
  if (BattleView* battle = BattleView::Instance()) {
    battle->ShowSellArea(false, 0, 2001);
    if (QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me(); me && !battle->IsShowRedAreaByPop) me->ShowRedArea(false);
  }
}

void ChessBoardHomeDisplayer::Update() {
  CardDisplayerBase::Update();
  UpdateJumps();
  // The tap state is reset before the panel is shown, so one tap opens it once rather than on
  // every later frame.
  if (mClickTimes == 1 && mLastTouchTime > 0 && Now() - mLastTouchTime > kTapWait) {
    mClickTimes = 0;
    mLastTouchTime = 0;
    ShowUnitInfo();
  }
}

// ---- Inputs ----

void ChessBoardHomeDisplayer::SellCard(int idx) {
  NetworkRPC* rpc = NetworkRPC::Instance();
  QelContext* ctx = QelAILibVornAgent::ContextObj();
  if (!rpc || !ctx || !m_AgentPlayer.Get()) return;
  rpc->Input(std::make_shared<QelInput_SellBenchCard>(
      *ctx, static_cast<std::int32_t>(m_AgentPlayer->BrainConstData().m_SpawnStruct.m_BrainId), static_cast<std::int16_t>(idx)));
}

void ChessBoardHomeDisplayer::OnDeployChessPiece(int idx, int x, int z) {
  if (BattleFlow* flow = BattleFlow::Instance()) flow->DeployUnit(idx, x, z, true);
  HideBenchUnit(idx);
}

// Hides the model while the move is under way. It comes back after kHideTime whatever became of
// the move, so a unit that stayed on the bench is not lost from view. The index in the routine's
// name keeps the slots' timers apart.
void ChessBoardHomeDisplayer::HideBenchUnit(int idx) {
  plat::GameObject* model = GetCardModel(idx);
  if (!model) return;
  model->SetActive(false);
  StartRoutine("UnhideBenchUnit" + std::to_string(idx), UnhideLater(idx));
}

plat::Routine ChessBoardHomeDisplayer::UnhideLater(int idx) {
  co_await plat::WaitSeconds(kHideTime);
  // The model is looked up by index after the wait, so if the slot was given another one
  // meanwhile, that is the one shown.
  UnhideBenchUnit(idx);
}

void ChessBoardHomeDisplayer::UnhideBenchUnit(int idx) {
  if (plat::GameObject* model = GetCardModel(idx)) model->SetActive(true);
}

// ---- The hop back to the bench ----

void ChessBoardHomeDisplayer::JumpToBench(int idx, plat::Vec3 src) {
  // The source is given relative to the bench offset, which is added once here; the target is
  // worked out each frame in UpdateJumps.
  m_JumpInfoList.push_back({kJumpTime, 0, idx, src + getOffset()});
}

void ChessBoardHomeDisplayer::UpdateJumps() {
  const float dt = GetEngine().Time().DeltaTime();
  // Walks backwards so that erasing a finished hop does not make the loop skip the next one.
  for (std::size_t n = m_JumpInfoList.size(); n-- > 0;) {
    JumpInfo& jump = m_JumpInfoList[n];
    // Keeps a zero duration out of the divisions below.
    if (jump.m_Duration <= 0) continue;
    plat::GameObject* model = GetCardModel(jump.m_Idx);
    if (!model) continue;  // the slot's model is not there yet
    const plat::Vec3 target = GetPos(jump.m_Idx);
    if (jump.m_Timer <= jump.m_Duration) {
      const float half = jump.m_Duration / 2;
      // k runs from 1 through 0 to -1, so the height 1 - k * k rises from 0 to 1 and falls back to
      // 0. A quarter of the way along, k is 0.5 and the model is 0.75 up.
      const float k = (half - jump.m_Timer) / half;
      model->GetTransform().SetPosition(plat::Vec3::Lerp(jump.m_Src, target, jump.m_Timer / jump.m_Duration) +
                                        plat::Vec3{0, 1 - k * k, 0});
      jump.m_Timer += dt;
    } else {
      // The last step before this may stop short of the end, so the model is set exactly on its
      // slot before the hop is dropped.
      model->GetTransform().SetPosition(target);
      m_JumpInfoList.erase(m_JumpInfoList.begin() + static_cast<std::ptrdiff_t>(n));
    }
  }
}

// ---- Effects ----

plat::Color ChessBoardHomeDisplayer::TileColor(int code) {
  if (code <= 0) return {1, 0, 0, 1};
  if (code == 1) return {0, 0.9f, 0, 1};
  if (code <= 4) return {0, 0.7f, 1, 1};
  if (code == 5) return {1, 0.5f, 0.3f, 1};
  return {1, 1, 0, 1};
}

void ChessBoardHomeDisplayer::ShowGridEffect(plat::Vec3 point, int code) {
  // The tile is made on first use and kept. If it cannot be made, nothing is stored and the next
  // call tries again.
  if (!mGridEffect.Get()) {
    QelStage* stage = QelStage::Instance();
    plat::Transform* root = stage ? &stage->StageTransform() : nullptr;
    plat::GameObject* tile = QelPrefabLoader::GetEffect("fx_TileHighlight", {}, plat::Quat::Identity(), root);
    if (!tile) return;
    if (root) tile->GetTransform().SetParent(root, false);
    mGridEffect = tile;
    if (plat::Transform* first = tile->GetTransform().Child(0)) mGridEffectRenderer = first->GetGameObject().GetComponent<plat::MeshRenderer>();
  }
  plat::GameObject& tile = *mGridEffect;
  tile.SetActive(true);
  tile.GetTransform().SetPosition(point);
  plat::MeshRenderer* renderer = mGridEffectRenderer.Get();
  // Dragging calls this every frame, so the material is touched only when the code changes.
  // Without a renderer the code is not recorded as applied.
  if (code == curSetColor || !renderer) return;
  curSetColor = code;
  if (std::shared_ptr<plat::Material> material = renderer->SharedMaterial()) material->SetMainColor(TileColor(code));
}

void ChessBoardHomeDisplayer::HideGridEffect() {
  if (plat::GameObject* tile = mGridEffect.Get()) tile->SetActive(false);
}

void ChessBoardHomeDisplayer::PlayerCombineEffect(const QelBrainData_Player* player, int idx) {
  // The index is checked against the displayed slots here and against the brain's bench below, as
  // the two lists can differ in length.
  if (!player || idx < 0 || idx >= static_cast<int>(m_CardList.size())) return;
  const auto& bench = player->m_DynamicStruct.HomeUnitInfoList();
  if (!bench || idx >= static_cast<int>(bench->size())) return;
  const int level = (*bench)[static_cast<std::size_t>(idx)].m_CardInfo.m_Lv;
  // Level 1 is not the result of a combine, so it gets no effect.
  if (level < 2) return;
  // One effect object is kept and reused for the same level; another level destroys it and loads
  // its own.
  if (!mCombineEffect.Get() || mCombineEffectLv != level) {
    mCombineEffectLv = level;
    if (plat::GameObject* old = mCombineEffect.Get()) GetEngine().Destroy(old);
    QelStage* stage = QelStage::Instance();
    plat::Transform* root = stage ? &stage->StageTransform() : nullptr;
    mCombineEffect = QelPrefabLoader::GetEffect("fx_UnitLevelUp_" + std::to_string(level), {}, plat::Quat::Identity(), root);
    if (plat::GameObject* fx = mCombineEffect.Get()) {
      if (root) fx->GetTransform().SetParent(root, false);
      fx->GetTransform().SetLocalScale({0.8f, 0.8f, 1});
    }
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySfx(eQelSfxType::Unit, "LeveUp_" + std::to_string(level), 1, 1);
  }
  plat::GameObject* fx = mCombineEffect.Get();
  plat::GameObject* model = GetCardModel(idx);
  if (!fx || !model) return;
  fx->SetActive(true);
  fx->GetTransform().SetPosition(GetPos(idx));
  fx->GetTransform().SetLocalEulerAngles(model->GetTransform().LocalEulerAngles() + plat::Vec3{10, 0, 0});
  if (plat::Transform* first = fx->GetTransform().Child(0))
    if (auto* particles = first->GetGameObject().GetComponent<plat::ParticleSystem>()) particles->Play(true);
  // The effect stays made for the next star-up, but not shown: anything of it that outlasts its
  // particles (a ring, a glow) would otherwise stand over the slot for the rest of the match.
  float seconds = 0;
  // The longest one-shot system sets the time: a duration of 1 with a start lifetime of 0.5 gives
  // 1.5 seconds. Looping systems have no end and are passed over; if there are no others,
  // kCombineEffectTime is used.
  for (const plat::ParticleSystem* p : fx->GetComponentsInChildren<plat::ParticleSystem>())
    if (!p->Main().m_Loop) seconds = std::max(seconds, p->Main().m_Duration + p->Main().m_StartLifetime);
  // Without this, the timer of an earlier star-up could run out and hide the new effect too soon.
  StopRoutine("HideCombineEffect");
  StartRoutine("HideCombineEffect", HideCombineEffectLater(seconds > 0 ? seconds : kCombineEffectTime));
}

plat::Routine ChessBoardHomeDisplayer::HideCombineEffectLater(float seconds) {
  co_await plat::WaitSeconds(seconds);
  if (plat::GameObject* fx = mCombineEffect.Get()) fx->SetActive(false);
}

void ChessBoardHomeDisplayer::OnDestroy() {
  // The tile and the effect are placed under the stage, not under this object, so they would
  // outlive it if not destroyed here.
  if (plat::GameObject* tile = mGridEffect.Get()) GetEngine().Destroy(tile);
  if (plat::GameObject* fx = mCombineEffect.Get()) GetEngine().Destroy(fx);
  CardDisplayerBase::OnDestroy();
}
