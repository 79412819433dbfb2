// A shop slot: its model, icons, cost, price colour, quality effects and combine hint.
#include "client/battle_screens/CardHandler.h"

#include "client/battle_screens/BattleView.h"
#include "client/ui/widgets/CardDisplayer.h"
#include "config/ConfigLibInterface.h"
#include "config/TableSynergy.h"
#include "platform/assets/Asset.h"
#include "platform/assets/Resources.h"
#include "platform/fx/ParticleSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/state/QelBrainData_Player.h"

namespace {

// Fills a shop slot with a unit and keeps its look in step with drags and the player's gold.
// SetCard takes the cost and synergy rows from outside the slot, swaps the unit model, then hands
// over to SetFx, which picks effects by the quality just stored and weighs the player's copies on
// bench and board. UnitData ties a model to the row that built it, so it changes only after the
// old model is torn down. SaveInitPos has to run before ResetPos or SetPosOffset, because both
// work from the saved place.
void Show(plat::GameObject* o, bool show) {
  if (o) o->SetActive(show);
}

// The level is the table index itself; a level outside the table counts as no copies instead of
// reading past its end.
int CopiesOfLevel(int level) {
  constexpr int kLevels = static_cast<int>(std::size(QelConstants::CardNumPerLv));
  return level >= 0 && level < kLevels ? QelConstants::CardNumPerLv[level] : 0;
}

}  // namespace

void CardHandler::OnCopied(const plat::CopyMap& map) {
  BtnCard = map.Remap(BtnCard);
  m_3DRoot = map.Remap(m_3DRoot);
  m_3DRootRect = map.Remap(m_3DRootRect);
  m_FxRoot = map.Remap(m_FxRoot);
  for (auto& fx : RefreshFx) fx = map.Remap(fx);
  RectT = map.Remap(RectT);
  // What a fill made belongs to the original slot.
  m_3DModel = nullptr;
  m_3DModelParticles.clear();
  IdleFx.clear();
  // With no row here, the copy's first SetCard skips Destruct3DModel and so leaves the original's
  // model alone.
  UnitData = nullptr;
}

void CardHandler::SaveInitPos() {
  if (m_3DRoot.Get()) mInitLocPos = m_3DRoot->LocalPosition();
}

void CardHandler::ResetPos() {
  if (m_FxRoot.Get()) m_FxRoot->GetGameObject().SetActive(true);
  if (!m_3DRoot.Get()) return;
  m_3DRoot->SetLocalPosition(mInitLocPos);
  // This comes after the local position is restored, so y keeps the restored value and just x is
  // replaced. Index 1 gives x -8; an index outside 0..4 gives 0.
  if (plat::RectTransform* r = m_3DRootRect.Get()) {
    const float x = Index >= 0 && Index < 5 ? xOffsets[Index] : 0;
    r->SetAnchoredPosition({x, r->AnchoredPosition().y});
  }
}

void CardHandler::SetPosOffset(plat::Vec2 offset) {
  // The offset is added to the saved place, not the current one, so repeated calls during a drag
  // do not pile up.
  if (m_3DRoot.Get()) m_3DRoot->SetLocalPosition(mInitLocPos + plat::Vec3{offset.x, offset.y + 50, 0});
  if (m_FxRoot.Get()) m_FxRoot->GetGameObject().SetActive(false);
}

void CardHandler::SetScale(float s) { GetTransform().SetLocalScale({s, s, 1}); }

void CardHandler::UpdateCoinColor(int haveGold) {
  if (!TxtCost.Get()) return;
  const BattleView* view = BattleView::Instance();
  const std::vector<plat::Color> fallback = BattleView::DefaultCoinColors();
  // Both entries 0 and 1 are read below, so a view list shorter than two gives way to the
  // defaults. Gold equal to the cost still counts as affordable.
  const std::vector<plat::Color>& colors = view && view->CoinColors.size() >= 2 ? view->CoinColors : fallback;
  TxtCost->SetColor(haveGold < cardCost ? colors[1] : colors[0]);
}

void CardHandler::InitIdleFx() {
  // A missing root leaves the list empty, so a later fill tries again; once filled, the effects
  // are reused.
  if (!IdleFx.empty() || !m_FxRoot.Get()) return;
  plat::Resources& resources = GetEngine().Service<plat::Resources>();
  for (int n = 1; n <= 5; ++n) {
    plat::GameObject* fx = nullptr;
    if (auto tmpl = resources.Load<plat::Template>("fx_BenchUnit_" + std::to_string(n))) {
      fx = &plat::Instantiate(GetEngine(), *tmpl, m_FxRoot.Get());
      fx->GetTransform().SetLocalScale({1.4f, 1.4f, 1});
      fx->GetTransform().SetLocalPosition({0, 0, 0.08f});
      fx->GetTransform().SetLocalRotation(plat::Quat::Identity());
      fx->SetActive(false);
    }
    // A template that fails to load still takes a null entry, which keeps the index equal to
    // quality - 1.
    IdleFx.emplace_back(fx);
  }
}

void CardHandler::SetCard(int idx, CardInfo card, plat::RectTransform* costTrans, plat::RectTransform* synergyTrans,
                          plat::Image*, bool playFx, const QelBrainData_Player* player) {
  Index = idx;
  cardQuality = cardCost = 0;
  CostTrans = costTrans;
  TxtCost = nullptr;
  if (costTrans) {
    if (plat::Transform* first = costTrans->Child(0)) TxtCost = first->GetGameObject().GetComponent<plat::Text>();
    costTrans->GetGameObject().SetActive(true);
  }
  SpecTrans = synergyTrans;
  ImgSpecs.clear();
  if (synergyTrans) {
    for (int k = 0; k < 3; ++k)
      if (plat::Transform* c = synergyTrans->Child(k)) ImgSpecs.emplace_back(c->GetGameObject().GetComponent<plat::Image>());
    synergyTrans->GetGameObject().SetActive(true);
  }
  InitIdleFx();
  // SetFx does nothing for a quality outside 1..5 and is not reached for an unknown unit, so the
  // last card's effect must be hidden here.
  for (auto& fx : IdleFx) Show(fx.Get(), false);

  // The teardown needs the row that built the model, so it runs before UnitData is replaced.
  if (UnitData) UIModelUtility::Destruct3DModel(*UnitData, m_3DModel, m_3DModelParticles, -1);
  m_3DModel = nullptr;
  UnitData = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(card.m_Id, card.m_Lv);
  if (!UnitData) return;
  if (m_3DRoot.Get()) UIModelUtility::Construct3DModel(*UnitData, *m_3DRoot, m_3DModel, m_3DModelParticles, -1);
  const TableUnit::TableUnitStruct& row = UnitData->Ref();
  cardQuality = row.m_Quality;

  ConfigLibInterface& config = ConfigLibInterface::Instance();
  plat::Resources& resources = GetEngine().Service<plat::Resources>();
  for (std::size_t k = 0; k < ImgSpecs.size(); ++k) {
    plat::Image* icon = ImgSpecs[k].Get();
    if (!icon) continue;
    // A unit with two specs fills icons 0 and 1, and icon 2 is hidden.
    if (k >= row.m_UnitSpec.size()) {
      icon->GetGameObject().SetActive(false);
      continue;
    }
    icon->GetGameObject().SetActive(true);
    const TableSynergyData* synergy = config.GetSynergyData(row.m_UnitSpec[k]);
    if (synergy && (synergy->Ref().m_Type == eUnitSpecType::Spec || synergy->Ref().m_Type == eUnitSpecType::Class))
      icon->SetSprite(resources.Load<plat::Sprite>("Icon/Card/" + synergy->Ref().m_Icon));
  }
  cardCost = row.m_Cost;
  if (TxtCost.Get()) TxtCost->SetText(std::to_string(cardCost));
  SetFx(card, player, playFx);
}

// Each bench slot adds its level's worth times the stack. If a level were worth 3 copies, a stack
// of 2 would add 6; a board unit counts once.
int CardHandler::OwnedCopies(const QelBrainData_Player& player, int unitId) {
  const QelDynamicBrainStruct_Player& d = player.m_DynamicStruct;
  int count = 0;
  if (const auto& bench = d.HomeUnitInfoList())
    for (const QelDynamicBrainStruct_Player::HomeSlotInfo& slot : *bench)
      if (slot.m_CardInfo.m_Id == unitId) count += CopiesOfLevel(slot.m_CardInfo.m_Lv) * slot.m_StackCount;
  if (const auto& board = d.BoardUnitInfoList())
    for (const QelDynamicBrainStruct_Player::UnitInfo& unit : *board)
      if (unit.m_CardInfo.m_Id == unitId) count += CopiesOfLevel(unit.m_CardInfo.m_Lv);
  return count;
}

void CardHandler::SetFx(CardInfo card, const QelBrainData_Player* player, bool playFx) {
  // Besides skipping unknown qualities, this keeps the unsigned index below from wrapping when the
  // quality is 0.
  if (cardQuality < 1 || cardQuality > 5) return;
  const std::size_t mine = static_cast<std::size_t>(cardQuality - 1);
  for (std::size_t i = 0; i < RefreshFx.size(); ++i) {
    plat::ParticleSystem* refresh = RefreshFx[i].Get();
    plat::GameObject* idle = i < IdleFx.size() ? IdleFx[i].Get() : nullptr;
    if (i != mine) {
      if (refresh) refresh->GetGameObject().SetActive(false);
      Show(idle, false);
      continue;
    }
    if (refresh) {
      refresh->GetGameObject().SetActive(playFx);
      if (playFx) refresh->Play(true);
    }
  }
  plat::GameObject* idle = mine < IdleFx.size() ? IdleFx[mine].Get() : nullptr;
  Show(idle, true);
  if (!player || !idle) return;
  plat::Transform* marks = idle->GetTransform().Child(0);
  plat::Transform* owned = marks ? marks->Child(0) : nullptr;
  plat::Transform* hint = marks ? marks->Child(1) : nullptr;
  // The remainder decides between two marks that never show together: 11 copies leave 2 and show
  // the hint, 4 show the owned marker, and 9 leave 0 and show neither.
  const int r = OwnedCopies(*player, card.m_Id) % 9;
  const bool combine = ShowsCombineHint(r);
  if (hint) hint->GetGameObject().SetActive(combine);
  if (owned) owned->GetGameObject().SetActive(!combine && r > 0);
}
