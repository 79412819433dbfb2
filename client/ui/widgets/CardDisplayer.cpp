// Card rows: slots with their colliders, pooled models, bench widgets and quality effects, the
// touch ray-casts, the five-slot row with a camera per slot, and UI models.
#include "client/ui/widgets/CardDisplayer.h"

#include "client/services/data/CommonManager.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/widgets/FloatingView.h"
#include "config/ConfigLibInterface.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/DrawList.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Layers.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/assets/QelPrefabLoader.h"
#include "scene/assets/QelStage.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelInput.h"

namespace {

// Puts unit models into numbered slots and gives them back to a pool. DisplayCard is the way in:
// it grows the slot list, makes the slot's collider once, returns the old model, takes and turns a
// new one, then has CreateCrown add the widget and effect. Destruct undoes this but keeps the
// collider for the next card. Touches and position queries cast rays at those colliders.
// Subclasses supply position, facing and layer, and CardDisplayer's GetPos also sets up a camera
// for the slot. UIModelUtility draws on the same pool without using slots.
constexpr float kRayLength = 300;

FloatingView* OpenFloatingView() {
  UIMgr* mgr = UIMgr::Instance();
  return mgr ? mgr->GetUIViewInstance<FloatingView>() : nullptr;
}

// Null for an empty card (id 0 or below) as well as for a unit the table lacks, so callers need
// one check for both.
const TableUnit::TableUnitData* UnitRow(CardInfo card) {
  if (card.m_Id <= 0) return nullptr;
  return ConfigLibInterface::Instance().GetTableUnit().GetUnitData(card.m_Id, card.m_Lv);
}

// Tries the pool first and the loader second; the result can still be null. A model taken here
// goes back through AddModelToCache under the same name.
plat::GameObject* TakeModel(const std::string& name) {
  plat::GameObject* model = QelStage::Instance()->GetModelFromCache(name, eQelModelType::Unit);
  return model ? model : QelPrefabLoader::GetUnitModel(name);
}

// Tests this one collider alone, so nothing standing in front of it blocks the hit. A missing
// camera or collider counts as a miss.
bool RayHits(const plat::Camera* cam, plat::Vec2 screen, const plat::CapsuleCollider* collider) {
  if (!cam || !collider) return false;
  plat::RaycastHit hit;
  return collider->Raycast(cam->ScreenPointToRay(screen), hit, kRayLength);
}

}  // namespace

void CardDisplayerBase::DisplayerCardInfo::SwitchLvFx(bool show) {
  if (m_BenchFx.Get()) m_BenchFx->SetActive(show);
}

// CreateCollider is handed this transform, so it must be set before the first DisplayCard; an
// override of OnCreate has to call this one.
void CardDisplayerBase::OnCreate() { m_CachedTransform = &GetTransform(); }

void CardDisplayerBase::OnStart() {
  m_Camera = GetCamera();
  if (InputDispatcher* dispatcher = InputDispatcher::Instance()) dispatcher->RegTouchListener(this);
}

void CardDisplayerBase::OnDestroy() {
  // The dispatcher was given a raw pointer to this row, so it is taken back before the row goes.
  if (InputDispatcher* dispatcher = InputDispatcher::Instance()) dispatcher->UnRegTouchListener(this);
}

void CardDisplayerBase::HandleTouch(QelTouch& touch) {
  // A touch this row already owns still passes; only another owner's touch is refused.
  const bool ownedByOther = touch.Owner && touch.Owner != this;
  if (HandleTouch(touch.TouchId(), touch.v2Position(), touch.CurPhase() == plat::TouchPhase::Began, ownedByOther, touch.IsOverUI()))
    touch.Owner = this;
}

plat::Camera* CardDisplayerBase::GetCamera() {
  const std::string layer = GetModelLayer();
  if (layer == "Default") return plat::Camera::Main(GetEngine());
  const int n = plat::Layers::NameToLayer(layer);
  // The shift below is defined only for bits 0 to 31, so a layer number outside that range ends
  // the search.
  if (n < 0 || n > 31) return nullptr;
  plat::Camera* found = nullptr;
  for (plat::GameObject* root : GetEngine().Roots())
    for (plat::Camera* cam : root->GetComponentsInChildren<plat::Camera>())
      if (cam->IsActiveAndEnabled() && cam->CullingMask() == (1u << n)) found = cam;
  return found;
}

// Slots past the end of `cards` keep what they show unless forceClear empties the row first.
// forceClear also makes unchanged cards get rebuilt, since their slots no longer match.
void CardDisplayerBase::DisplayCards(const std::vector<QelDynamicBrainStruct_Player::HomeSlotInfo>& cards, bool forceClear) {
  GetGameObject().SetActive(true);
  if (forceClear) Destruct(false);
  for (std::size_t i = 0; i < cards.size(); ++i) DisplayCard(static_cast<int>(i), cards[i].m_CardInfo, cards[i].m_StackCount);
}

plat::CapsuleCollider* CardDisplayerBase::CreateCollider(plat::Transform& parent, plat::Vec3 position, int index) {
  plat::Engine& engine = parent.GetEngine();
  plat::GameObject& holder = engine.CreateObject(std::to_string(index));
  holder.GetTransform().SetParent(&parent, false);
  holder.GetTransform().SetPosition(position + plat::Vec3{0, 0.45f, 0});
  plat::GameObject& o = engine.CreateObject("collider_" + std::to_string(index));
  o.GetTransform().SetParent(&holder.GetTransform(), false);
  o.GetTransform().SetPosition(holder.GetTransform().Position());
  plat::CapsuleCollider& c = o.AddComponent<plat::CapsuleCollider>();
  // Centre 0.5 and height 1.5 make the capsule reach from -0.25 to 1.25 around the slot's
  // position.
  c.SetCenter({0, 0.5f, 0});
  c.SetHeight(1.5f);
  c.SetRadius(0.45f);
  return &c;
}

// Only objects that carry a renderer change layer; the others in the model keep theirs.
void CardDisplayerBase::SetLayer(plat::GameObject& model, int layer) {
  for (plat::Renderer* r : model.GetComponentsInChildren<plat::Renderer>(true)) r->GetGameObject().SetLayer(layer);
}

void CardDisplayerBase::DisplayCard(int idx, CardInfo card, int stack) {
  if (idx < 0) return;
  while (static_cast<int>(m_CardList.size()) < idx + 1) m_CardList.emplace_back();
  const eModelRotationMode mode = ModelRotationMode();
  plat::Camera* main = plat::Camera::Main(GetEngine());
  if (!m_CardList[idx].m_Collider.Get()) {
    // CreateCollider adds the same 0.45 back, so the holder ends up exactly at GetPos(idx).
    const plat::Vec3 p = GetPos(idx) + plat::Vec3{0, -0.45f, 0};
    plat::CapsuleCollider* c = CreateCollider(*m_CachedTransform, p, idx);
    m_CardList[idx].m_Collider = c;
    if (mode == eFaceCamera && main) {
      const plat::Vec3 cam = main->GetTransform().Position();
      c->GetTransform().LookAt({p.x, cam.y, cam.z});
    }
  }
  // Taken only after the list has grown, because growing a vector can move its elements and leave
  // a reference dangling.
  DisplayerCardInfo& slot = m_CardList[idx];
  // The same unit at the same level keeps its model: going from a stack of 2 to 3 only changes the
  // number on the widget.
  if (slot.m_CardInfo.m_Id == card.m_Id && slot.m_CardInfo.m_Lv == card.m_Lv) {
    if (FloatingView* view = OpenFloatingView()) view->RefreshBenchNum(idx, stack);
    return;
  }
  // The old model goes back before the new one is looked up, so a new card with the same model
  // name can reuse it.
  Destruct(idx);
  if (card.m_Id <= 0) return;
  const TableUnit::TableUnitData* row = UnitRow(card);
  // A card whose unit is not in the table stays empty.
  if (!row) return;
  const std::string name = CommonManager::Instance().GetChampionModelName(*row, card.m_Lv);
  plat::GameObject* model = TakeModel(name);
  if (!model) return;
  const plat::Vec3 pos = GetPos(idx);
  plat::CapsuleCollider* collider = slot.m_Collider.Get();
  plat::Transform* holder = collider->GetTransform().Parent();
  model->GetTransform().SetParent(holder, false);
  model->GetTransform().SetPosition(pos);
  collider->GetTransform().SetPosition(pos);
  // Each target shares the slot's x, so models face straight along z instead of turning towards
  // one point. In eFaceCamera mode without a main camera the rotation and scale stay as they were.
  switch (mode) {
    case eFaceOut:
      model->GetTransform().LookAt({pos.x, 0, -100});
      break;
    case eFaceIn:
      model->GetTransform().LookAt({pos.x, 0, 100});
      break;
    case eFaceCamera:
      if (main) {
        const plat::Vec3 cam = main->GetTransform().Position();
        model->GetTransform().LookAt({pos.x, cam.y, cam.z});
        model->GetTransform().SetLocalScale({ScaleForCameraMode, ScaleForCameraMode, ScaleForCameraMode});
      }
      break;
  }
  // Model and collider hang under the same holder, so copying the local rotation lines them up.
  collider->GetTransform().SetLocalRotation(model->GetTransform().LocalRotation());
  const std::string layer = GetModelLayer();
  if (layer != "Default") SetLayer(*model, plat::Layers::NameToLayer(layer));
  // Kept because Destruct must return the model under the name it was taken with. The card is
  // stored only now that a model stands in the slot, so a card that failed above will not match
  // next time and is tried again. CreateCrown reads these fields, so it comes last.
  slot.m_ModelName = name;
  slot.m_Transform = model;
  slot.m_CardInfo = card;
  CreateCrown(slot, idx, stack);
}

void CardDisplayerBase::CreateCrown(DisplayerCardInfo& slot, int idx, int stack) {
  QelContext* ctx = QelAILibVornAgent::ContextObj();
  FloatingView* view = OpenFloatingView();
  if (view && ctx && QelBrainData_Level::GetLevelBrain(ctx) && slot.m_Transform.Get())
    view->CreateBenchStatus(slot.m_CardInfo, slot.m_Transform->GetTransform(), idx, stack);
  // Removing the earlier effect first keeps repeated calls from piling effects up on one slot.
  if (slot.m_BenchFx.Get()) GetEngine().Destroy(slot.m_BenchFx.Get());
  slot.m_BenchFx = nullptr;
  const TableUnit::TableUnitData* row = UnitRow(slot.m_CardInfo);
  if (!row) return;
  const int quality = row->Ref().m_Quality;
  // Effects are loaded for qualities 1 to 5 only: quality 3 loads "fx_BenchUnit_3", while 0 or 6
  // leaves the slot without one.
  if (quality < 1 || quality > 5 || !slot.m_Collider.Get()) return;
  auto fx = GetEngine().Service<plat::Resources>().Load<plat::Template>("fx_BenchUnit_" + std::to_string(quality));
  if (!fx) return;
  plat::GameObject& o = plat::Instantiate(GetEngine(), *fx, &slot.m_Collider->GetTransform());
  o.GetTransform().SetLocalPosition({});
  o.GetTransform().SetLocalScale({1, 1, 1});
  o.GetTransform().SetLocalEulerAngles({10, 0, 0});
  slot.m_BenchFx = &o;
}

// The argument type picks the overload: Destruct(0) empties slot 0, Destruct(false) empties the
// whole row. The holder and collider survive for the next card.
void CardDisplayerBase::Destruct(int idx) {
  if (idx < 0 || idx >= static_cast<int>(m_CardList.size())) return;
  DisplayerCardInfo& slot = m_CardList[idx];
  if (!slot.m_Transform.Get()) return;
  // Undoes the layer change from DisplayCard before pooling, so the next user of the model does
  // not inherit this row's layer.
  if (GetModelLayer() != "Default") SetLayer(*slot.m_Transform, plat::Layers::NameToLayer("Default"));
  if (slot.m_HpBar.Get()) GetEngine().Destroy(slot.m_HpBar.Get());
  slot.m_HpBar = nullptr;
  QelStage::Instance()->AddModelToCache(slot.m_Transform, slot.m_ModelName, eQelModelType::Unit);
  slot.m_CardInfo = CardInfo();
  slot.IsDragging = false;
  if (FloatingView* view = OpenFloatingView()) view->RemoveBenchStatus(idx);
  if (slot.m_BenchFx.Get()) GetEngine().Destroy(slot.m_BenchFx.Get());
  slot.m_BenchFx = nullptr;
}

void CardDisplayerBase::Destruct(bool disable) {
  // The cast is needed: a size_t converts equally well to int and bool, so the call would be
  // ambiguous.
  for (std::size_t i = 0; i < m_CardList.size(); ++i) Destruct(static_cast<int>(i));
  if (disable) GetGameObject().SetActive(false);
}

plat::GameObject* CardDisplayerBase::GetCardModel(int idx) const {
  return idx >= 0 && idx < static_cast<int>(m_CardList.size()) ? m_CardList[idx].m_Transform.Get() : nullptr;
}

// Only the start of a touch counts, and the first slot hit in index order wins, not the nearest.
// Slots being dragged are passed over.
bool CardDisplayerBase::HandleTouch(int fingerId, plat::Vec2 position, bool began, bool ownedByOther, bool overUI) {
  if (ownedByOther || !began) return false;
  for (std::size_t i = 0; i < m_CardList.size(); ++i) {
    const DisplayerCardInfo& slot = m_CardList[i];
    if (!slot.m_Transform.Get() || !slot.m_Collider.Get() || slot.IsDragging) continue;
    if (!RayHits(m_Camera.Get(), position, slot.m_Collider.Get())) continue;
    // The handler runs before the finger is stored, so TouchId() still gives the previous one
    // inside it. The slot is not used afterwards, so a handler may change the list.
    OnModelClicked(static_cast<int>(i), position, overUI);
    m_iTouchId = fingerId;
    return true;
  }
  return false;
}

// Looks through the main camera, not m_Camera, and unlike HandleTouch also finds slots being
// dragged. Returns -1 when no filled slot is hit.
int CardDisplayerBase::GetUnitIndexByPos(plat::Vec2 screenPos) const {
  const plat::Camera* main = plat::Camera::Main(GetEngine());
  for (std::size_t i = 0; i < m_CardList.size(); ++i) {
    const DisplayerCardInfo& slot = m_CardList[i];
    if (slot.m_CardInfo.m_Id > 0 && RayHits(main, screenPos, slot.m_Collider.Get())) return static_cast<int>(i);
  }
  return -1;
}

// ---- CardDisplayer ----

void CardDisplayer::OnCreate() {
  CardDisplayerBase::OnCreate();
  s_Instance = this;
}

// More than a lookup: the first call sizes the camera list, and later calls create, aim and move
// the slot's camera.
plat::Vec3 CardDisplayer::GetPos(int idx) {
  if (CameraList.empty()) {
    CameraList.resize(CardNum);
    if (!m_Camera.Get()) m_Camera = GetCamera();
    // Slot 0 uses the layer's own camera; the other slots get copies of it when first asked for.
    CameraList[0] = m_Camera;
  }
  // Spreads the slots evenly over the width: index 0 gives x -2.6, 1 gives -1.3, 2 gives 0 and 4
  // gives 2.6.
  const float t = static_cast<float>(idx) / static_cast<float>(CardNum - 1);
  const float x = -HalfWidth + (2 * HalfWidth) * t;
  const plat::Vec3 pos = GetTransform().Position() + plat::Vec3{x, yOffset, zOffset};
  // A row of more slots than cameras shares the last camera's picture position.
  if (idx < 0 || idx >= static_cast<int>(CameraList.size())) return pos;
  if (!CameraList[idx].Get() && m_Camera.Get()) {
    plat::GameObject& copy = plat::Instantiate(GetEngine(), m_Camera->GetGameObject(), &GetTransform());
    plat::Camera* cam = copy.GetComponent<plat::Camera>();
    if (cam && idx < static_cast<int>(RenderTextureList.size())) cam->SetTargetTexture(RenderTextureList[idx]);
    CameraList[idx] = cam;
  }
  if (plat::Camera* cam = CameraList[idx].Get()) {
    // Slot 0's camera is not a copy, so it gets its texture here, and only while it has none.
    if (idx == 0 && !RenderTextureList.empty() && !cam->TargetTexture()) cam->SetTargetTexture(RenderTextureList[0]);
    // Taking the offsets off again leaves the camera at the row's own height and depth, shifted
    // only by the slot's x.
    cam->GetTransform().SetPosition(pos - plat::Vec3{0, yOffset, zOffset});
  }
  return pos;
}

void CardDisplayer::DisplayCard(int idx, CardInfo card, int stack) {
  CardDisplayerBase::DisplayCard(idx, card, stack);
  if (idx < 0 || idx >= static_cast<int>(m_CardList.size())) return;
  const DisplayerCardInfo& slot = m_CardList[idx];
  if (slot.m_CardInfo.m_Id <= 0 || !slot.m_Transform.Get()) return;
  if (const TableUnit::TableUnitData* row = UnitRow(slot.m_CardInfo))
    slot.m_Transform->GetTransform().SetLocalPosition({0, 1.3f - row->Ref().m_Height, 0});
}

void CardDisplayer::OnModelClicked(int idx, plat::Vec2, bool) {
  if (idx < 0 || idx >= static_cast<int>(m_CardList.size())) return;
  // The price is read from the level 1 row, whatever level the slot's card has.
  const TableUnit::TableUnitData* row = UnitRow({m_CardList[idx].m_CardInfo.m_Id, 1});
  QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  QelContext* ctx = QelAILibVornAgent::ContextObj();
  if (!row || !me || !ctx || !s_SendInput) return;
  const auto* player = dynamic_cast<const QelBrainData_Player*>(QelAILibInterface::GetBrainData(*ctx, me->BrainId(), eQelAIType::Player));
  // Gold equal to the cost is enough: with cost 3, 3 gold passes and 2 does not. No gold is
  // deducted here; the method only sends the input.
  if (!player || player->m_DynamicStruct.m_Gold < row->Ref().m_Cost) return;
  s_SendInput(std::make_shared<QelInput_PickUpCard>(*ctx, static_cast<std::int32_t>(me->BrainId()), static_cast<std::int16_t>(idx)));
}

// ---- UIModelUtility ----

std::string UIModelUtility::ModelName(const TableUnit::TableUnitData& row, int star) {
  // Stars of 0 and below share the level 1 name, so -1 and 0 mean the same model.
  if (star <= 0) return CommonManager::Instance().GetChampionModelName(row, 1);
  return ConfigLibInterface::Instance().GetTableModelUnitData().GetModelName(row.Ref().m_Card, star, 0);
}

void UIModelUtility::Construct3DModel(const TableUnit::TableUnitData& row, plat::Transform& parent,
                                      plat::Ref<plat::GameObject>& model,
                                      std::vector<plat::Ref<plat::ParticleSystemRenderer>>& particles, int star) {
  const std::string name = ModelName(row, star);
  plat::GameObject* m = TakeModel(name);
  if (!m) {
    plat::Log::Error("Error when creating " + name + " for " + std::to_string(row.Ref().m_Id));
    model = nullptr;
    return;
  }
  m->GetTransform().SetParent(&parent, false);
  m->GetTransform().SetLocalPosition({});
  m->GetTransform().SetLocalEulerAngles({8, 180, 0});
  m->GetTransform().SetLocalScale({1, 1, 1});
  model = m;
  particles.clear();
  for (plat::ParticleSystemRenderer* r : m->GetComponentsInChildren<plat::ParticleSystemRenderer>(true)) {
    // Each renderer switched off is remembered, so that Destruct3DModel can switch it on again.
    r->SetEnabled(false);
    particles.emplace_back(r);
  }
}

void UIModelUtility::Destruct3DModel(const TableUnit::TableUnitData& row, plat::Ref<plat::GameObject>& model,
                                     std::vector<plat::Ref<plat::ParticleSystemRenderer>>& particles, int star) {
  if (!model.Get()) return;
  // Done before pooling, or the next user of the model would get it without particles. A renderer
  // may have gone in the meantime, hence the check.
  for (auto& r : particles)
    if (r.Get()) r->SetEnabled(true);
  particles.clear();
  QelStage::Instance()->AddModelToCache(model, ModelName(row, star < 1 ? 0 : star), eQelModelType::Unit);
}
