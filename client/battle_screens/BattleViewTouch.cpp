// The battle view's touch state machine: taps, holds and drags on the shop cards become the
// player's buy and buy-and-place proposals; the unit panel and the info popup openers.
#include <cmath>

#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewItemSlot.h"
#include "client/battle_screens/CardHandler.h"
#include "client/battle_screens/ChessBoardHomeDisplayer.h"
#include "client/battle_screens/ChessInfoView.h"
#include "client/services/data/CommonManager.h"
#include "client/session/BattleFlow.h"
#include "client/session/NetworkRPC.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/widgets/InfoPopUpView.h"
#include "config/ConfigLibInterface.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/assets/QelPrefabLoader.h"
#include "scene/assets/QelStage.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelInput.h"

using DEPLOY_STATE = BattleView::DEPLOY_STATE;

namespace {

// Turns one finger's touches into buying a card, placing it on the board or dragging an item.
// HandleTouch passes each phase on: TouchBegan picks the card or item, TouchMoved switches
// m_DragState between the card on the strip and the model over the board, and TouchEnded buys,
// places or puts back. The selection and the dragged model are shared by these steps, and the
// change to Idle clears them, so what needs the selected card must run before it. A single tap
// stays pending after its release; CheckClickWait has to be called repeatedly to turn it into a
// purchase.
bool IsEnded(plat::TouchPhase phase) { return phase == plat::TouchPhase::Ended || phase == plat::TouchPhase::Canceled; }

// The hit is meaningful only when this returns true. A disabled collider counts as missed, so
// switching an area off also stops drops on it.
bool Hits(const plat::Collider* collider, const plat::Ray& ray, plat::RaycastHit& hit) {
  return collider && collider->IsActiveAndEnabled() && collider->Raycast(ray, hit, BattleView::kRayLength);
}

void Toast(int textId, bool inBench = false) { MsgBox::Instance().PopupMsg(UIUtils::GetText(textId), 60, inBench); }

// The panel opened from a shop card shows the unit's level 1 row, whatever level the card itself
// carries.
const TableUnit::TableUnitData* LevelOneRow(const CardHandler* card) {
  if (!card || !card->UnitData) return nullptr;
  return ConfigLibInterface::Instance().GetTableUnit().GetUnitData(card->UnitData->Ref().m_Id, 1);
}

ChessBoardHomeDisplayer* BenchOf(const QelAILibVornAgent_Player& agent) {
  return dynamic_cast<ChessBoardHomeDisplayer*>(agent.m_HomeDisplayer.Get());
}

}  // namespace

// ---- Helpers ----

float BattleView::Now() const { return GetEngine().Time().Time(); }

// Null while there is no own agent or no context yet, so each caller decides what an unknown
// player means: CanTouchCheck lets the action pass, while the gold and bench checks refuse.
const QelBrainData_Player* BattleView::OwnPlayer() const {
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  const QelContext* ctx = QelAILibVornAgent::ContextObj();
  if (!me || !ctx) return nullptr;
  return dynamic_cast<const QelBrainData_Player*>(QelAILibInterface::GetBrainData(*ctx, me->BrainId(), eQelAIType::Player));
}

plat::Vec2 BattleView::StripPoint(plat::Vec2 screen) const {
  plat::Vec2 local;
  if (CardParent.Get()) plat::ScreenPointToLocal(*CardParent, screen, plat::Camera::Main(GetEngine()), local);
  return local;
}

// Used as the strip's top edge in StripPoint coordinates, which holds as long as the strip's
// origin lies at its middle height. With a height of 200, a finger at y = 100 or more has left the
// strip upwards.
float BattleView::StripHalfHeight() const { return CardParent.Get() ? CardParent->Rect().height * 0.5f : 0; }

// Any one of three conditions is enough: the level is idle, the level has been in standby for less
// than the grace time, or the own player is alive and in standby. The last is also tested when
// there is no level brain.
bool BattleView::InPlacingPhase() const {
  const QelContext* ctx = QelAILibVornAgent::ContextObj();
  const QelBrainData_Level* level = ctx ? QelBrainData_Level::GetLevelBrain(ctx) : nullptr;
  if (level) {
    const eQelAIState state = level->m_StaticStruct.m_InfoStruct.m_StateName;
    if (state == eQelAIState::Idle) return true;
    if (state == eQelAIState::Standby && level->m_StaticStruct.m_StateStruct.StateTime() < QelFloat(kStandbyGrace)) return true;
  }
  const QelBrainData_Player* own = OwnPlayer();
  return own && own->m_DynamicStruct.m_Life > QelFloat() && own->m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Standby;
}

// ---- States ----

void BattleView::mDragState(DEPLOY_STATE state) {
  // The state changes first, then the entry actions for the new state run. Assigning m_DragState
  // directly skips these actions, as the item drag does because it has none here.
  m_DragState = state;
  QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  switch (state) {
    case DEPLOY_STATE::DragUnit:
      // The card gives way to the model, so the two are not seen together; returning to DragCard
      // reverses both.
      if (CardHandler* card = mSelCard.Get()) card->GetGameObject().SetActive(false);
      GenerateUnit();
      break;
    case DEPLOY_STATE::DragCard:
      // A drag is a gesture of its own: a tap still waiting for its buy is dropped.
      mClickTimes = 0;
      mLastTouchTime = 0;
      if (CardHandler* card = mSelCard.Get()) card->GetGameObject().SetActive(true);
      if (me) {
        me->SwitchBenchArea(true);
        me->ShowRedArea(true);
      }
      DestroyUnit();
      break;
    case DEPLOY_STATE::Idle:
      // Idle is the common clean-up for every kind of drag. It resets card and item while they are
      // still selected and only then clears the selection, and it does not change the card's
      // visibility, which SetDragStateToIdle takes care of.
      mTouchBeginPosRelative = {};
      itemPointingBoardUnit = 0;
      itemPointingHomeUnit = -1;
      if (CardHandler* card = mSelCard.Get()) {
        card->SetScale(1);
        card->ResetPos();
      }
      mSelCard = nullptr;
      if (BattleViewItemSlot* item = mSelItem.Get())
        if (mUpdateSelItemOnIdle) item->SetDragShow();
      mSelItem = nullptr;
      if (BattleViewItemSlot* copy = itemDragging.Get()) copy->GetGameObject().SetActive(false);
      SetItemPointingEnd();
      DestroyUnit();
      if (me) {
        me->SwitchBenchArea(false);
        // A red area shown on behalf of a popup stays on when the drag ends.
        if (!IsShowRedAreaByPop) me->ShowRedArea(false);
      }
      break;
    default:
      break;
  }
}

void BattleView::SetDragStateToIdle(bool showCard) {
  // Must come before the change to Idle, which clears mSelCard. Pass false once the card has been
  // used, so that it does not reappear in the shop, and true to put it back.
  if (CardHandler* card = mSelCard.Get()) card->GetGameObject().SetActive(showCard);
  mDragState(DEPLOY_STATE::Idle);
}

// The value picks the tests: 0 checks for watching another player and for being dead, 1 only for
// watching, and 2 only for being dead. With showMsg false it can run on each move without a
// message, and the release then asks again with true.
bool BattleView::CanTouchCheck(int check, bool showMsg) {
  if ((check == 0 || check == 1) && IsWatchingOtherPlayer()) {
    if (showMsg) Toast(TextIdx::Battle_Spectator);
    return false;
  }
  // Masking out bit 2 leaves 0 for the values 0 and 2, which go on to the life test; the value 1
  // leaves 1 and returns here.
  if ((check & ~2) != 0) return true;
  const QelBrainData_Player* own = OwnPlayer();
  if (!own) return true;
  if (own->m_DynamicStruct.m_Life <= QelFloat()) {
    if (showMsg) Toast(TextIdx::Battle_YouDie);
    return false;
  }
  return true;
}

bool BattleView::HasEnoughGoldToBuySelCard() const {
  const QelBrainData_Player* own = OwnPlayer();
  const CardHandler* card = mSelCard.Get();
  return own && card && card->UnitData && own->m_DynamicStruct.Gold() >= card->UnitData->Ref().m_Cost;
}

// Asks whether this very card can be inserted, not just whether a slot is free. Without a player
// or a card the answer is full, so nothing gets bought on missing data.
bool BattleView::IsBenchFull() const {
  const QelBrainData_Player* own = OwnPlayer();
  const CardHandler* card = mSelCard.Get();
  if (!own || !card || !card->UnitData) return true;
  const TableUnit::TableUnitStruct& row = card->UnitData->Ref();
  return !own->CanInsertToBench(CardInfo(row.m_Id, row.m_Level));
}

// Sends the purchase as an input and changes neither gold nor bench itself. Gold and room have to
// be checked by the caller, who must also set Idle afterwards, since the card's index is read from
// the selection here.
void BattleView::BuyCard() {
  NetworkRPC* rpc = NetworkRPC::Instance();
  QelContext* ctx = QelAILibVornAgent::ContextObj();
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  CardHandler* card = mSelCard.Get();
  if (!rpc || !ctx || !me || !card) return;
  rpc->Input(std::make_shared<QelInput_PickUpCard>(*ctx, static_cast<std::int32_t>(me->BrainId()), static_cast<std::int16_t>(card->Index)));
  DestroyUnit();
}

// A refusal leaves the selection as it is, and CheckClickWait then puts the card back. After a
// purchase the selection is cleared with the card hidden, so that later reset finds no card to
// show again.
void BattleView::BuyCardFromList() {
  if (!HasEnoughGoldToBuySelCard()) {
    Toast(TextIdx::BattleMsg_NoGold, false);
    return;
  }
  if (IsBenchFull()) {
    Toast(TextIdx::BattleMsg_NoBenchSlot, true);
    return;
  }
  BuyCard();
  SetDragStateToIdle(false);
}

void BattleView::CheckToDeployUnit(const QelBrainData_Player* player, int gX, int gZ) {
  // A negative code means the unit cannot stand on that tile; the card then returns to the shop
  // and the unit panel stays as it is.
  if (!player || player->CanSpawnOnBoard(gX, gZ, 0) < 0) {
    SetDragStateToIdle(true);
    return;
  }
  // The deployment reads the index from mSelCard, so it has to go out before the line below clears
  // the selection.
  if (BattleFlow* flow = BattleFlow::Instance(); flow && mSelCard.Get()) flow->DeployUnit(mSelCard->Index, gX, gZ, false);
  SetDragStateToIdle(false);
  CloseChessInfo(true, false);
}

void BattleView::GenerateUnit() {
  const CardHandler* card = mSelCard.Get();
  // An existing model is kept: replacing the reference without destroying the old one would leave
  // that model standing in the scene.
  if (!card || !card->UnitData || mSelUnit.Get()) return;
  const std::string name = CommonManager::Instance().GetChampionModelName(*card->UnitData, card->UnitData->Ref().m_Level);
  plat::GameObject* model = nullptr;
  // The stage's cache is tried first, and the loader is the fallback when there is no stage or no
  // cached model.
  if (QelStage* stage = QelStage::Instance()) model = stage->GetModelFromCache(name, eQelModelType::Unit);
  if (!model) model = QelPrefabLoader::GetUnitModel(name);
  if (!model) return;
  model->SetActive(true);
  if (QelStage* stage = QelStage::Instance()) model->GetTransform().SetParent(&stage->StageTransform(), true);
  if (plat::Camera* cam = plat::Camera::Main(GetEngine())) {
    const plat::Vec3 d = cam->GetTransform().Position() - model->GetTransform().Position();
    // The sideways part is left at 0, so the model leans towards the camera's height without
    // turning left or right, wherever it is dragged.
    model->GetTransform().SetForward({0, d.y, d.z});
  }
  mSelUnit = model;
}

// Can be called with no model present. The entry actions of DragCard and Idle both rely on that,
// since they run for gestures that did not create one.
void BattleView::DestroyUnit() {
  if (plat::GameObject* model = mSelUnit.Get()) GetEngine().Destroy(model);
  mSelUnit = nullptr;
}

// ---- The unit panel and the info popup ----

void BattleView::ShowUnitInfo(const QelBrainData_Unit* unitBrain, const TableUnit::TableUnitData* unitData, int source,
                              bool closePopupWhenOpen, bool closePopupWhenClosed) {
  if (!unitData) {
    plat::Log::Error("ShowUnitInfo Error");
    return;
  }
  UIMgr* mgr = UIMgr::Instance();
  if (ChessInfoView* panel = mgr ? mgr->CreateUIViewInstance<ChessInfoView>() : nullptr)
    panel->ShowUnitInfo(unitBrain, *unitData, source, closePopupWhenOpen, closePopupWhenClosed, true);
}

// Expects the unit's row and does nothing without it. Unlike ShowUnitInfo, it also brings the item
// picker into line with the unit, and a null brain, as for a shop card, counts as having no item
// slot.
void BattleView::UpdateUnitInfo(const QelBrainData_Unit* unitBrain, const TableUnit::TableUnitData* unitData, int source) {
  if (!unitData) return;
  UIMgr* mgr = UIMgr::Instance();
  ChessInfoView* panel = mgr ? mgr->CreateUIViewInstance<ChessInfoView>() : nullptr;
  if (!panel) return;
  panel->UpdateUnitInfo(unitBrain, *unitData, source, true);
  // A unit with a free item slot offers the bag's items; otherwise the picker and the popup close.
  ChessInfoItemView* picker = panel->ItemView.Get();
  if (unitBrain && unitBrain->HaveItemSlot()) {
    if (picker) picker->Show(false);
  } else {
    if (picker) picker->Close();
    CloseInfoPopup();
  }
}

void BattleView::CloseChessInfo(bool closePopup, bool isCloseBoard) {
  UIMgr* mgr = UIMgr::Instance();
  // Looks the panel up with the Get call, where the openers above use the Create one, so closing
  // does nothing when there is no panel.
  ChessInfoView* panel = mgr ? mgr->GetUIViewInstance<ChessInfoView>() : nullptr;
  if (!panel) return;
  // Set before the close so that the flag already holds when the panel closes and decides what
  // happens to the info popup.
  panel->closePopupWhenClosed = closePopup;
  if (isCloseBoard)
    panel->CloseBoard();
  else
    panel->Close();
}

InfoPopUpView* BattleView::GetInfoPopup() {
  UIMgr* mgr = UIMgr::Instance();
  return mgr ? mgr->CreateUIViewInstance<InfoPopUpView>() : nullptr;
}

void BattleView::CloseInfoPopup() {
  UIMgr* mgr = UIMgr::Instance();
  if (InfoPopUpView* popup = mgr ? mgr->GetUIViewInstance<InfoPopUpView>() : nullptr) popup->Close();
}

// ---- Touches ----

void BattleView::HandleTouch(QelTouch& touch) {
  if (!QelAILibVornAgent_Player::Me()) return;
  // One gesture at a time: the finger that began it is the only one heard until it ends.
  if (mGestureTouchId >= 0 && touch.TouchId() != mGestureTouchId) return;
  const plat::TouchPhase phase = touch.CurPhase();
  if (phase == plat::TouchPhase::Began) {
    TouchBegan(touch);
  } else if (phase == plat::TouchPhase::Moved || phase == plat::TouchPhase::Stationary) {
    TouchMoved(touch);
  } else if (IsEnded(phase)) {
    TouchEnded(touch);
    // Released after TouchEnded has used the gesture's data. With -1 no finger is claimed, and the
    // next touch on a card or slot can start a gesture.
    mGestureTouchId = -1;
  }
}

void BattleView::TouchBegan(QelTouch& touch) {
  const std::vector<plat::RaycastResult> hits = GetEngine().Service<plat::UISystem>().RaycastAll(touch.v2Position());
  // Only the first hit is looked at, so a card lying under another element does not react to the
  // touch.
  plat::GameObject* hit = hits.empty() ? nullptr : hits.front().m_GameObject.Get();
  if (!hit) return;
  mUpdateSelItemOnIdle = true;
  // Shop cards are not selectable while the item bag is open: its slots are.
  if (IsItemInventoryOpen()) {
    BattleViewItemSlot* slot = hit->GetComponent<BattleViewItemSlot>();
    if (!slot || !slot->FromInventory) return;
    mTouchBeginPos = touch.v2Position();
    mTouchBeginTime = Now();
    mSelItem = slot;
    mGestureTouchId = touch.TouchId();
    if (!touch.Owner) touch.Owner = this;
    return;
  }
  CardHandler* card = hit->GetComponent<CardHandler>();
  if (!card) return;
  mTouchBeginPos = touch.v2Position();
  mTouchBeginTime = Now();
  mTouchBeginPosRelative = StripPoint(touch.v2Position());
  mSelCard = card;
  // Forgets the last good tile of an earlier drag. Otherwise a release outside the board could
  // place this card where the previous one had been.
  lastValidX = lastValidZ = -1;
  mGestureTouchId = touch.TouchId();
  if (!touch.Owner) touch.Owner = this;
}

void BattleView::TouchMoved(QelTouch& touch) {
  const plat::Vec2 at = touch.v2Position();
  switch (m_DragState) {
    case DEPLOY_STATE::Idle: {
      CardHandler* card = mSelCard.Get();
      BattleViewItemSlot* item = mSelItem.Get();
      if (!card && !item) return;
      const float m = (at - mTouchBeginPos).Length();
      const float h = Now() - mTouchBeginTime;
      // A hold is enough to open the panel, without any movement, and the state stays Idle while
      // the finger rests. The test comes before the distance check below, which would otherwise
      // return first.
      if (card && (h > kHoldTime || m >= DRAG_TRESHOLD)) ShowUnitInfo(nullptr, LevelOneRow(card), -1, true, true);
      if (m < DRAG_TRESHOLD) return;
      if (item) {
        m_DragState = DEPLOY_STATE::DragItem;
        BattleViewItemSlot* copy = itemDragging.Get();
        // The dragged copy is filled from the slot before the slot is hidden. If actions are
        // refused, the state is still DragItem but neither step happens, and the release shows the
        // reason.
        if (copy && CanTouchCheck(0, false)) {
          copy->InitDragInfo(*item);
          item->SetDragHide();
          if (item->ItemData())
            if (InfoPopUpView* popup = GetInfoPopup()) popup->ShowFixed(*item->ItemData(), copy->HighLight.Get(), 0);
        }
        return;
      }
      if (!card) return;
      // Gold is tested before the drag starts, so a card that is too expensive does not leave the
      // strip. Someone watching or dead may start the drag anyway, but the card will not follow
      // the finger.
      if (HasEnoughGoldToBuySelCard()) {
        mDragState(DEPLOY_STATE::DragCard);
        if (CanTouchCheck(0, false)) card->SetScale(kDraggedCardScale);
      } else if (!CanTouchCheck(0, false)) {
        mDragState(DEPLOY_STATE::DragCard);  // the refusal shows at the release
      } else {
        Toast(TextIdx::BattleMsg_NoGold, false);
      }
      return;
    }
    case DEPLOY_STATE::DragCard: {
      CardHandler* card = mSelCard.Get();
      if (!card || !CanTouchCheck(0, false)) return;
      const plat::Vec2 p = StripPoint(at);
      // The offset is measured from where the finger first touched the strip, so the card moves
      // along without jumping to centre itself under the finger.
      card->SetPosOffset(p - mTouchBeginPosRelative);
      if (p.y >= StripHalfHeight()) mDragState(DEPLOY_STATE::DragUnit);
      return;
    }
    case DEPLOY_STATE::DragUnit:
      if (mSelUnit.Get() && CanTouchCheck(0, false)) DragUnitFrame(touch);
      return;
    case DEPLOY_STATE::DragItem:
      if (BattleViewItemSlot* copy = itemDragging.Get(); copy && CanTouchCheck(0, false)) {
        plat::Vec2 local;
        if (plat::ScreenPointToLocal(plat::RectTransform::Of(GetGameObject()), at, plat::Camera::Main(GetEngine()), local) && copy->RectT.Get())
          copy->RectT->SetAnchoredPosition(local);
        OnDraggingItem(touch);
      }
      return;
    default:
      return;
  }
}

void BattleView::DragUnitFrame(QelTouch& touch) {
  QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  ChessBoardHomeDisplayer* bench = me ? BenchOf(*me) : nullptr;
  const plat::Vec2 at = touch.v2Position();
  if (StripPoint(at).y < StripHalfHeight()) {
    // Back on the strip, the model is destroyed by this change of state, so the method has to
    // return before it touches mSelUnit again.
    mDragState(DEPLOY_STATE::DragCard);
    if (bench) bench->HideGridEffect();
    return;
  }
  plat::Camera* cam = plat::Camera::Main(GetEngine());
  if (!cam || !me) return;
  const plat::Ray ray = cam->ScreenPointToRay(at);
  plat::RaycastHit hit;
  const bool onBench = Hits(me->m_BenchAreaCollider.Get(), ray, hit);
  me->SwitchBenchAreaColor(onBench);
  // The bench is tested first, and the ground only when the bench was missed, so the hit point
  // belongs to the area that was found. If both are missed, the model stays where it was.
  if (onBench || Hits(me->m_GroundCollider.Get(), ray, hit)) mSelUnit->GetTransform().SetPosition(hit.m_Point + plat::Vec3{0, kModelLift, 0});
  if (!bench) return;
  const plat::Vec3 pos = mSelUnit->GetTransform().Position();
  int x = 0, z = 0;
  // Fills in the tile when it succeeds. On failure the last valid tile is kept, and ReleaseUnit
  // falls back on it when the finger ends just outside the board.
  if (!me->IsPosInsideDeployArea(pos) || !me->IsPosDeployable(pos, x, z, 2)) return;
  lastValidX = x;
  lastValidZ = z;
  const plat::Transform& agent = me->MyTransform();
  const plat::Vec3 scale = agent.LossyScale();
  plat::Vec3 v = agent.Rotation().Inverse() * pos;
  // Undoes the agent's scale per axis and leaves an axis with scale 0 undivided. With a scale of
  // 2, a value of 5 becomes 2.5, which the call below cuts to 2.
  v = {scale.x != 0 ? v.x / scale.x : v.x, scale.y != 0 ? v.y / scale.y : v.y, scale.z != 0 ? v.z / scale.z : v.z};
  const QelBrainData_Player* own = OwnPlayer();
  // The same check that decides the release, so the grid effect is given the code that placing on
  // this tile would get. Without a player the code is -1, a refusal.
  const int code = own ? own->CanSpawnOnBoard(x, z, 0) : -1;
  bench->ShowGridEffect({std::trunc(v.x), 0, std::trunc(v.z)}, code);
}

void BattleView::TouchEnded(QelTouch& touch) {
  switch (m_DragState) {
    case DEPLOY_STATE::DragUnit:
      if (mSelUnit.Get()) {
        // ReleaseUnit sets Idle on each of its paths, with the card shown or hidden as the outcome
        // requires, so the common reset below must not run after it.
        ReleaseUnit(touch);
        return;
      }
      break;
    case DEPLOY_STATE::DragCard:
      mDragState(DEPLOY_STATE::Idle);
      // Called for its message alone: a release on the strip buys nothing, but a player who is
      // watching or dead learns why the card did not move.
      CanTouchCheck(0, true);
      return;
    case DEPLOY_STATE::DragItem:
      // A release while actions are refused ends the drag too: the item goes back to its slot.
      if (itemDragging.Get() && CanTouchCheck(0, true)) OnDraggingItemEnd(touch);
      break;
    case DEPLOY_STATE::Idle:
      if (mSelCard.Get() && Now() - mTouchBeginTime < kHoldTime) {
        if (mClickTimes >= 3) mClickTimes = 0;
        ++mClickTimes;
        // The first tap returns without the reset, because CheckClickWait still needs mSelCard for
        // the purchase. A second tap in time cancels that purchase and opens the unit panel
        // instead.
        if (mClickTimes == 1) {
          mLastTouchTime = Now();
          return;  // the pending tap: its buy waits
        }
        if (mClickTimes != 2) return;
        mClickTimes = 0;
        mLastTouchTime = 0;
        ShowUnitInfo(nullptr, LevelOneRow(mSelCard.Get()), -1, true, true);
      }
      break;
    default:
      break;
  }
  SetDragStateToIdle(true);
}

// Tries the targets in order: the bench buys, a usable board tile places, and otherwise the last
// valid tile of this drag is used. The fallBack flag stays true only when none of the first cases
// has already settled the card.
void BattleView::ReleaseUnit(QelTouch& touch) {
  QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  ChessBoardHomeDisplayer* bench = me ? BenchOf(*me) : nullptr;
  // A release while actions are refused ends the drag: the card goes back, nothing is bought.
  if (!CanTouchCheck(0, true)) {
    SetDragStateToIdle(true);
    if (bench) bench->HideGridEffect();
    return;
  }
  plat::Camera* cam = plat::Camera::Main(GetEngine());
  const QelBrainData_Player* own = OwnPlayer();
  plat::RaycastHit hit;
  const plat::Ray ray = cam ? cam->ScreenPointToRay(touch.v2Position()) : plat::Ray{};
  bool fallBack = true;
  if (cam && me && Hits(me->m_BenchAreaCollider.Get(), ray, hit)) {
    fallBack = false;
    // Asked before any change of state, because IsBenchFull reads the selected card and reports
    // full without one.
    if (IsBenchFull()) {
      SetDragStateToIdle(true);
      Toast(TextIdx::BattleMsg_NoBenchSlot, true);
    } else {
      BuyCard();
      SetDragStateToIdle(false);
    }
    CloseChessInfo(true, false);
  } else if (cam && me && Hits(me->m_GroundCollider.Get(), ray, hit)) {
    int x = 0, z = 0;
    // Outside the placing phase the card goes back, and the flag is cleared so that the last valid
    // tile is not tried either.
    if (!InPlacingPhase()) {
      fallBack = false;
      SetDragStateToIdle(true);
      CloseChessInfo(true, false);
    } else if (me->IsPosDeployable(hit.m_Point, x, z, 2)) {
      fallBack = false;
      CheckToDeployUnit(own, x, z);
    }
  }
  if (fallBack) {
    // Still (-1, -1) if the drag did not pass over a usable tile; the card then returns to the
    // shop.
    if (QelConstants::IsValidBoardPos(lastValidX, lastValidZ))
      CheckToDeployUnit(own, lastValidX, lastValidZ);
    else
      SetDragStateToIdle(true);
  }
  if (bench) bench->HideGridEffect();
}

void BattleView::CheckClickWait() {
  // Waits for a single tap that has been pending longer than kTapWait, the time left for a second
  // one. DragCard and the double tap clear both values, so neither leads to a purchase here.
  if (mClickTimes != 1 || mLastTouchTime <= 0 || Now() - mLastTouchTime <= kTapWait) return;
  // The pending tap is cleared before the purchase is tried, so a refusal gives its message once
  // and is not repeated at the next call.
  mClickTimes = 0;
  mLastTouchTime = 0;
  if (mSelCard.Get()) BuyCardFromList();
  SetDragStateToIdle(true);
}
