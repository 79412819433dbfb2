// The unit information panel, its equipment cells and its item picker.
#include "client/battle_screens/ChessInfoView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "client/battle_screens/BattleIcons.h"
#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewItemSlot.h"
#include "client/battle_screens/BattleViewSynergy.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIComponents.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/widgets/InfoPopUpView.h"
#include "config/ConfigLibInterface.h"
#include "config/TableItem.h"
#include "config/TableSkill.h"
#include "config/TableSynergy.h"
#include "platform/anim/Animation.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/audio/AudioManager.h"
#include "scene/bridge/QelExtensions.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace {

// An empty ref is skipped, so the callers below pass optional widgets without testing them. The
// whole game object is switched, not just the component, so its children go with it.
template <class T>
void ActiveOf(const plat::Ref<T>& c, bool on) {
  if (T* t = c.Get()) t->GetGameObject().SetActive(on);
}

void Active(const plat::Ref<plat::GameObject>& o, bool on) {
  if (plat::GameObject* g = o.Get()) g->SetActive(on);
}

// A number as the panel writes it: whole numbers without decimals.
std::string Number(float v) {
  // 50 is written "50"; 52.5 differs from its truncation and goes through %g as "52.5", which
  // keeps at most six significant digits.
  if (v == std::trunc(v)) return std::to_string(static_cast<long long>(v));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

std::string Fixed(float v, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
  return buf;
}

void Toast(int textId) { MsgBox::Instance().PopupMsg(UIUtils::GetText(textId), 60, false); }

// Looks the unit up afresh by id, which lets the panel keep an id between frames instead of a
// pointer. The result is null without a context, for an id of 0 or less, or when the brain is not
// a unit, so callers must test it.
const QelBrainData_Unit* UnitById(std::int64_t id) {
  QelContext* ctx = QelAILibVornAgent::ContextObj();
  return ctx && id > 0 ? dynamic_cast<const QelBrainData_Unit*>(QelAILibInterface::GetBrainData(*ctx, id, eQelAIType::Unit)) : nullptr;
}

// For a bench unit the source is also the index into the home unit list. SetEquipItems shows no
// equipment for -1 and reads sources from 6 up through the unit's brain.
bool IsBenchSource(int source) { return source >= 0 && source <= 5; }

// The bonus of one synergy skill row on the damage and the attack interval.
void ApplySynergySkill(const TableSkillStruct& s, const TableUnit::TableUnitStruct& row, ChessInfoView::Stats& st, float& interval) {
  // Scales outside the open range 0 to 10 add nothing. The bonus is taken from the table row and
  // not from the running total, so several buffs add up without compounding. The cast drops the
  // fraction: 50 damage at a scale of 0.25 gives 12.
  if (s.BuffDamageScale > 0 && s.BuffDamageScale < 10) {
    st.m_LowBonus += static_cast<int>(row.m_PhysicPower_Low * s.BuffDamageScale);
    st.m_HighBonus += static_cast<int>(row.m_PhysicPower_High * s.BuffDamageScale);
  }
  // Unlike the damage, the interval compounds: each negative scale shortens what the earlier ones
  // left, so -0.25 on 1.2 s gives 0.9 s. Zero and positive scales are ignored.
  if (s.BuffSpeedScale < 0) interval *= 1 + s.BuffSpeedScale;
}

// The tier serves as the skill level in the table lookup. Null means that the synergy has no row,
// no skill, or no skill row for that tier; callers then apply no bonus.
const TableSkillStruct* SynergySkill(eUnitSpec spec, int tier) {
  const TableSynergyData* synergy = ConfigLibInterface::Instance().GetSynergyData(spec);
  if (!synergy || synergy->Ref().m_SkillId == eSkillId::None || static_cast<int>(synergy->Ref().m_SkillId) <= 0) return nullptr;
  const TableSkillData* skill = ConfigLibInterface::Instance().GetSkillData(synergy->Ref().m_SkillId, tier);
  return skill ? &skill->Ref() : nullptr;
}

// Reach of the ray in ClickBgBtn; a collider farther away counts as nothing hit and the panel
// closes.
constexpr float kBgRayLength = 300;

}  // namespace

// ---- Equipment cells ----

void ChessInfoItem::onAwake() {
  // Both handlers are registered once and decide from itemId at the time of the click, so Set can
  // change what the cell holds without touching the listeners.
  if (plat::Button* b = BtnItem.Get()) b->m_OnClick.AddListener([this] { ClickItem(); });
  if (plat::Button* b = BtnItemAdd.Get()) b->m_OnClick.AddListener([this] { ClickItemAdd(); });
}

// The id has three cases: above 0 the cell holds that item, 0 is an empty cell offering the add
// button, and below 0 is an empty cell without it.
void ChessInfoItem::Set(ChessInfoView* panel, int id) {
  InfoView = panel;
  itemId = id;
  // Cleared before the early return, so that a cell that has lost its item keeps no pointer to the
  // old row.
  itemData = nullptr;
  plat::Image* add = ImgBtnAdd.Get();
  if (id <= 0) {
    Active(Icon, false);
    ActiveOf(BtnItemAdd, id == 0);
    if (add) add->SetEnabled(id == 0);
    return;
  }
  itemData = ConfigLibInterface::Instance().GetItemData(id);
  Active(Icon, true);
  if (itemData) {
    if (plat::RawImage* icon = ImgIcon.Get()) icon->SetTexture(BattleTexture(GetEngine(), "Icon/Items/" + itemData->Ref().m_Icon));
    const BattleView* battle = BattleView::Instance();
    if (plat::Image* bg = ImgBg.Get()) bg->SetColor(battle ? battle->GetColorByQuality(itemData->Ref().m_Tier) : BattleView::kNoQualityColor);
  }
  ActiveOf(BtnItemAdd, false);
}

void ChessInfoItem::ClickItem() {
  // An id without a table row leaves itemData null, and such a cell opens no popup.
  if (itemId <= 0 || !itemData) return;
  if (BattleView* battle = BattleView::Instance())
    if (InfoPopUpView* popup = battle->GetInfoPopup()) popup->ShowFixed(*itemData, Highlight.Get(), 0);
}

void ChessInfoItem::ClickItemAdd() {
  // Only an empty cell that offers the add button passes; filled cells and those set to -1 do
  // nothing.
  if (itemId != 0) return;
  if (AudioManager* audio = AudioManager::Instance()) audio->PlaySfx(eQelSfxType::UI, "open_backpack", 1, 1);
  if (ChessInfoView* panel = InfoView.Get()) panel->ClickItemAdd();
}

// ---- The item picker ----

void ChessInfoItemView::Show(bool showNoItemHint) {
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  QelContext* ctx = QelAILibVornAgent::ContextObj();
  const auto* own = me && ctx ? dynamic_cast<const QelBrainData_Player*>(QelAILibInterface::GetBrainData(*ctx, me->BrainId(), eQelAIType::Player)) : nullptr;
  // Without the local player's brain or a bag list, the picker stays as it was, open or closed.
  if (!own || !own->m_DynamicStruct.m_ItemBagList) return;
  const std::map<std::int16_t, std::int16_t>& bag = *own->m_DynamicStruct.m_ItemBagList;
  // An empty bag closes the picker. The hint is asked for by a click on an add button; the refresh
  // in ShowUnitInfo passes false, so switching units closes it without a message.
  if (bag.empty()) {
    Close();
    if (showNoItemHint) Toast(TextIdx::BattleMsg_NoItem);
    return;
  }
  GetGameObject().SetActive(true);
  IsShowing = true;
  const ChessInfoView* panel = InfoView.Get();
  const std::int64_t unit = panel ? panel->UnitBrainId() : 0;
  std::size_t i = 0;
  // The bag is an ordered map, so items appear by ascending id. The counter i is both the slot's
  // place in the pool and the index handed to SetItem.
  for (const auto& [id, count] : bag) {
    // Slots are pooled: a copy of the template is made only when the bag has more kinds of item
    // than slots so far. Going from 3 kinds to 5 makes two copies, and going back to 3 hides them
    // again. Without a template or a parent the list stops at the existing slots.
    if (i >= mItems.size()) {
      BattleViewItemSlot* pre = CandidateItem.Get();
      if (!pre || !ItemParent.Get()) break;
      pre->ResolveTemplateFields();
      plat::GameObject& o = GetEngine().Copy(pre->GetGameObject(), ItemParent.Get());
      o.GetTransform().SetLocalPosition({});
      o.GetTransform().SetLocalScale({1, 1, 1});
      o.GetTransform().SetLocalRotation(plat::Quat::Identity());
      mItems.emplace_back(o.GetComponent<BattleViewItemSlot>());
    }
    if (BattleViewItemSlot* slot = mItems[i].Get()) {
      slot->GetGameObject().SetActive(true);
      slot->SetItem(id, count, static_cast<int>(i), ScrollItems.Get(), false, unit);
    }
    ++i;
  }
  // Kept before i runs on over the leftover slots, because the window height depends on the number
  // filled: 4 gives the short window, 5 the tall one.
  const std::size_t shown = i;
  for (; i < mItems.size(); ++i)
    if (BattleViewItemSlot* slot = mItems[i].Get()) slot->GetGameObject().SetActive(false);
  if (plat::RectTransform* w = RectWindow.Get()) w->SetSizeDelta(shown >= 5 ? kTallWindow : kShortWindow);
}

// The flag must change together with the object's active state, since ShowUnitInfo reads the flag
// to decide whether to refresh the picker.
void ChessInfoItemView::Close() {
  IsShowing = false;
  GetGameObject().SetActive(false);
}

// ---- The panel ----

void ChessInfoView::onAwake() {
  UIView::onAwake();
  showing = false;
  if (PointerClickEvent* bg = BtnClose.Get()) bg->Regist([this](plat::PointerEventData& e) { ClickBgCheck(e); });
  if (plat::Button* b = BtnPageLeft.Get()) b->m_OnClick.AddListener([this] { shiftPage(-1); });
  if (plat::Button* b = BtnPageRight.Get()) b->m_OnClick.AddListener([this] { shiftPage(1); });
  // Buttons 0 to 2 are synergies and button 3 is the skill. The handlers capture the index and
  // read the shown rows when clicked, so they follow the unit on display without being registered
  // again.
  for (std::size_t i = 0; i < Synergies.size() && i < 4; ++i)
    if (plat::Button* b = Synergies[i].Get())
      b->m_OnClick.AddListener([this, i] {
        if (i == 3) {
          if (m_ShownSkill) ClickSkill(*m_ShownSkill);
        } else if (m_ShownSynergies[i]) {
          ClickSynergy(*m_ShownSynergies[i], i < SynergyLights.size() ? SynergyLights[i].Get() : nullptr);
        }
      });
  for (auto& cell : EquipItems)
    if (ChessInfoItem* c = cell.Get()) c->InfoView = this;
  if (ChessInfoItemView* picker = ItemView.Get()) {
    picker->InfoView = this;
    picker->Close();
  }
  // shiftPage takes its page count from this list; while it is empty there is nothing to wrap
  // around.
  curActivePageIndicators.clear();
  curHomeSlotStackIdx = 0;
  ActiveOf(ImgSkillCd, false);
}

// Resolved at each call and not cached. It is null while there is no local player agent or no
// simulation context, which the callers handle.
const QelBrainData_Player* ChessInfoView::LocalPlayer() const {
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  QelContext* ctx = QelAILibVornAgent::ContextObj();
  return me && ctx ? dynamic_cast<const QelBrainData_Player*>(QelAILibInterface::GetBrainData(*ctx, me->BrainId(), eQelAIType::Player)) : nullptr;
}

void ChessInfoView::ShowUnitInfo(const QelBrainData_Unit* unitBrain, const TableUnit::TableUnitData& row, int source,
                                 bool closePopupWhenOpen, bool closePopupWhenClosed, bool initHome) {
  // A repeated request for what is already shown returns before the opening animation restarts and
  // before the bench page jumps back to the first unit. A null brain matches on card and source
  // alone, and the figures are not refreshed on this path.
  if (showing && unitCardId == row.Ref().m_Id && fromSource == source && (!unitBrain || unitBrain->BrainId() == unitId)) return;
  // Kept for Close, which runs later and from several places; closePopupWhenOpen acts at once and
  // needs no storing.
  this->closePopupWhenClosed = closePopupWhenClosed;
  if (closePopupWhenOpen)
    if (BattleView* battle = BattleView::Instance()) battle->CloseInfoPopup();
  if (plat::Animator* anim = AnimWindow.Get()) anim->Play("BattleChessinfo_in", 0, 0);
  UpdateUnitInfo(unitBrain, row, source, initHome);
  // An open picker is filled again after the panel, because it hands the panel's unit id to each
  // of its slots.
  if (ChessInfoItemView* picker = ItemView.Get(); picker && picker->IsShowing) picker->Show(false);
}

void ChessInfoView::UpdateUnitInfo(const QelBrainData_Unit* unitBrain, const TableUnit::TableUnitData& data, int source, bool initHome) {
  const TableUnit::TableUnitStruct& row = data.Ref();
  showing = true;
  // Has to be set before the bench block: shiftPage(0) reads it to decide whether to fill the
  // equipment cells.
  fromSource = source;
  unitCardId = row.m_Id;
  ++m_Fills;
  if (plat::Text* t = TextPowerLv.Get()) t->SetText(std::to_string(row.m_SoldPrice));
  if (plat::Text* t = TxtUnitName.Get()) t->SetText(TextManager::Instance().GetText("Unit_Name_" + std::to_string(row.m_Id)));
  // Levels other than 1 and 2 take the gold sprite. The loop below lights as many stars as the
  // level: level 2 shows stars 0 and 1.
  const std::shared_ptr<plat::Sprite>& star = row.m_Level == 1 ? SpBronze : row.m_Level == 2 ? SpSliver : SpGold;
  for (std::size_t i = 0; i < Stars.size(); ++i)
    if (plat::Image* s = Stars[i].Get()) {
      s->GetGameObject().SetActive(static_cast<int>(i) < row.m_Level);
      if (star) s->SetSprite(star);
    }
  SetStats(unitBrain, data);
  if (IsBenchSource(source)) {
    const QelBrainData_Player* own = LocalPlayer();
    const auto& bench = own ? own->m_DynamicStruct.HomeUnitInfoList() : std::nullopt;
    // With initHome false the page marks, the item lists and the chosen page stay as they are, so
    // a refresh does not throw the player back to the first stacked unit.
    if (own && initHome && bench && static_cast<std::size_t>(source) < bench->size()) {
      const QelDynamicBrainStruct_Player::HomeSlotInfo& slot = (*bench)[static_cast<std::size_t>(source)];
      const int n = slot.m_StackCount;
      curActivePageIndicators.clear();
      if (plat::GameObject* root = PageIndicatorRoot.Get()) {
        // One mark is needed per stacked unit. Missing ones are copied from the first child, so a
        // root without children gets none; surplus ones are hidden and kept. With one child, a
        // stack of 3 makes two copies, and a later stack of 2 hides the third.
        plat::Transform& r = root->GetTransform();
        while (r.ChildCount() < n && r.ChildCount() > 0) GetEngine().Copy(r.Child(0)->GetGameObject(), &r);
        for (int i = 0; i < r.ChildCount(); ++i) {
          plat::Transform* child = r.Child(i);
          child->GetGameObject().SetActive(i < n);
          if (i < n)
            if (plat::Transform* mark = child->Find("Image")) curActivePageIndicators.emplace_back(&mark->GetGameObject());
        }
      }
      // The lists and the index must be in place before shiftPage(0), which lights the first mark
      // and fills the cells from them.
      curHomeSlotItems = slot.m_Items;
      Active(GoPageRoot, n > 1);
      curHomeSlotStackIdx = 0;
      shiftPage(0);
    }
  } else {
    Active(GoPageRoot, false);
  }
  SetSynergyAndSkill(data);
  const bool neutral = row.m_Id > QelConstants::NEUTRAL_ID;
  Active(Items, !neutral);
  Active(AvatarParent, !neutral);
  if (plat::RectTransform* w = RectWindow.Get()) w->SetSizeDelta(neutral ? kNeutralWindow : kWindow);
  // For a neutral unit the equipment and avatar objects are hidden, so filling them is skipped.
  if (neutral) return;
  // After a bench reset this repeats the fill made by shiftPage(0), but with initHome false or a
  // source off the bench it is the one that fills the cells.
  SetEquipItems(unitBrain, source);
  if (plat::Image* avatar = ImgUnitAvatar.Get()) avatar->SetSprite(BattleSprite(GetEngine(), "Icon/Unit/" + row.m_Icon));
}

// ---- Stats ----

const QelBrainData_Player* ChessInfoView::OwnerOf(const QelBrainData_Unit& unit) {
  // A unit on the enemy side is reached through the brain of the player it faces, so its owner is
  // that player's m_EnemyPlayer. Other sides have no owner, and StatsOf then adds no synergy
  // bonus.
  const QelBrainData_Player* player = unit.PlayerBrain();
  if (!player || !unit.m_ConstData) return nullptr;
  switch (unit.m_ConstData->m_SpawnStruct.m_Side) {
    case eSide::Player: return player;
    case eSide::Enemy: return dynamic_cast<const QelBrainData_Player*>(player->m_DynamicStruct.m_EnemyPlayer.Get(unit.Context()));
    default: return nullptr;
  }
}

ChessInfoView::Stats ChessInfoView::StatsOf(const QelBrainData_Unit& unit, const TableUnit::TableUnitStruct& row) {
  Stats st;
  // The items' damage is cut to a whole number and added equally to the low and the high end.
  const int items = static_cast<int>(unit.GetAllItemsValByEffect(eItemEffect::AtkPhyPower).floatValue());
  st.m_LowBonus = st.m_HighBonus = items;
  float interval = row.m_AtkInterval;
  if (const QelBrainData_Player* owner = OwnerOf(unit)) {
    // The unit's own synergies that buff only their members.
    for (eUnitSpec spec : row.m_UnitSpec) {
      const int tier = owner->GetSynergyTier(spec);
      if (tier < 1) continue;
      // Ranger counts here at each tier from 1 up, Berserker only at tier 1. At tier 2 Berserker
      // belongs to the loop over the player's synergies, and keeping the two conditions apart
      // stops it from being applied twice.
      const bool own = spec == eUnitSpec::Ranger || (spec == eUnitSpec::Berserker && tier == 1);
      if (const TableSkillStruct* s = own ? SynergySkill(spec, tier) : nullptr) ApplySynergySkill(*s, row, st, interval);
    }
    // The player's synergies that buff every unit.
    for (const auto& [spec, tier] : owner->GetAllActiveSynergyInfo()) {
      const bool all = spec == eUnitSpec::Beast || (spec == eUnitSpec::Berserker && tier == 2);
      if (const TableSkillStruct* s = all ? SynergySkill(spec, tier) : nullptr) ApplySynergySkill(*s, row, st, interval);
    }
  }
  // Item attack speed is a fraction taken off the interval after the synergies. A row interval of
  // 1.2 s cut to 0.9 s by a synergy, with items worth 0.1, ends at 0.9 * 0.9 = 0.81 s.
  const float factor = 1 - unit.GetAllItemsValByEffect(eItemEffect::AtkSpeed).floatValue();
  st.m_Low = row.m_PhysicPower_Low + static_cast<float>(st.m_LowBonus);
  st.m_High = row.m_PhysicPower_High + static_cast<float>(st.m_HighBonus);
  st.m_MaxHp = unit.GetMaxHp().floatValue();
  // Items worth 1 or more would bring the interval to zero or below, so it is held at 0. The
  // improved flag compares with the table row, so it covers synergies and items together.
  st.m_Interval = std::max(interval * factor, 0.0f);
  st.m_IntervalImproved = interval * factor < row.m_AtkInterval;
  return st;
}

std::string ChessInfoView::RangeLine(float atkRange) {
  if (atkRange <= 0) return UIUtils::GetText(TextIdx::Units_Melee);
  return UIUtils::GetText(TextIdx::Units_Range) + ": " + Fixed(atkRange, 1);
}

// Lines are 0 damage, 1 range, 2 health and 3 attack interval. Colour 0 is the plain one and
// colour 1 marks an improved value; a missing line or colour entry is skipped.
void ChessInfoView::WriteStat(std::size_t line, const std::string& text, bool improved) {
  if (line >= TextStats.size()) return;
  plat::Text* t = TextStats[line].Get();
  if (!t) return;
  t->SetText(text);
  const std::size_t c = improved ? 1 : 0;
  if (c < TextStateColor.size()) t->SetColor(TextStateColor[c]);
}

void ChessInfoView::SetStats(const QelBrainData_Unit* unitBrain, const TableUnit::TableUnitData& data) {
  const TableUnit::TableUnitStruct& row = data.Ref();
  if (!unitBrain) {
    // Zero means a card without a live unit: onUpdate then leaves the cooldown alone, and
    // ClickSynergy picks the player from the source instead.
    unitId = 0;
    WriteStat(0, Number(row.m_PhysicPower_Low) + "-" + Number(row.m_PhysicPower_High), false);
    WriteStat(1, RangeLine(row.m_AtkRange), false);
    WriteStat(2, std::to_string(static_cast<int>(row.m_HP)), false);
    WriteStat(3, Fixed(row.m_AtkInterval, 2), false);
    return;
  }
  unitId = unitBrain->BrainId();
  const Stats st = StatsOf(*unitBrain, row);
  WriteStat(0, Number(st.m_Low) + "-" + Number(st.m_High), st.m_LowBonus > 0 || st.m_HighBonus > 0);
  WriteStat(1, RangeLine(row.m_AtkRange), false);
  // The text drops the fraction, but the comparison uses the full value, so a gain of less than
  // one point still colours the line.
  WriteStat(2, std::to_string(static_cast<int>(st.m_MaxHp)), st.m_MaxHp > row.m_HP);
  WriteStat(3, Fixed(st.m_Interval, 2), st.m_IntervalImproved);
}

// ---- Synergies and skill ----

void ChessInfoView::SetSynergyAndSkill(const TableUnit::TableUnitData& data) {
  const TableUnit::TableUnitStruct& row = data.Ref();
  // Buttons and row pointers are cleared together, because the loop below may skip a position and
  // a leftover would show the previous unit's synergy.
  for (auto& b : Synergies) ActiveOf(b, false);
  for (const TableSynergyData*& s : m_ShownSynergies) s = nullptr;
  m_ShownSkill = nullptr;
  for (std::size_t i = 0; i < row.m_UnitSpec.size() && i < 3 && i < Synergies.size(); ++i) {
    const TableSynergyData* synergy = ConfigLibInterface::Instance().GetSynergyData(row.m_UnitSpec[i]);
    plat::Button* b = Synergies[i].Get();
    // A synergy without a row leaves a gap at its own index instead of moving the next one up,
    // since ClickSynergy's highlight is chosen by the same index.
    if (!b || !synergy) continue;
    b->GetGameObject().SetActive(true);
    if (auto* img = b->GetGameObject().GetComponent<plat::Image>()) img->SetSprite(BattleSprite(GetEngine(), "Icon/Card/" + synergy->Ref().m_Icon));
    m_ShownSynergies[i] = synergy;
  }
  // A unit with more than three synergies shows no skill button.
  if (row.m_UnitSpec.size() > 3) return;
  const TableSkillData* skill = ConfigLibInterface::Instance().GetSkillData(row.m_SkillId, row.m_Level);
  if (!skill || Synergies.size() < 4 || !Synergies[3].Get()) return;
  plat::Button& b = *Synergies[3];
  b.GetGameObject().SetActive(true);
  if (auto* img = b.GetGameObject().GetComponent<plat::Image>()) img->SetSprite(BattleSprite(GetEngine(), "Icon/skill/" + skill->Ref().IconName));
  m_ShownSkill = skill;
}

void ChessInfoView::ClickSynergy(const TableSynergyData& synergy, plat::GameObject* light) {
  const QelBrainData_Player* player = nullptr;
  // A live unit uses its owner's synergies, which for an enemy unit is the opponent. Without one,
  // sources 0 to 6 fall back to the local player; otherwise the popup gets a null player.
  if (unitId > 0) {
    if (const QelBrainData_Unit* unit = UnitById(unitId)) player = OwnerOf(*unit);
  } else if (fromSource >= 0 && fromSource <= 6) {
    player = LocalPlayer();
  }
  if (BattleView* battle = BattleView::Instance())
    if (InfoPopUpView* popup = battle->GetInfoPopup()) popup->ShowFixed(player, synergy, light, 0);
  const QelAILibVornAgent_Level* level = QelAILibVornAgent_Level::Instance();
  // HandleEvent is a callable that may be empty. The std::any holds a pointer to the table row, so
  // a listener must cast it to const TableSynergyData*. The player id sent is that of the watched
  // player, or 0 without a level.
  if (QelExtensions::HandleEvent)
    QelExtensions::HandleEvent(QelDelegateCenter::Event::ShowingSynergies, std::any(&synergy), std::any(),
                               level ? level->CurWatchingPlayerBrainId() : 0, 0, 0);
}

void ChessInfoView::ClickSkill(const TableSkillData& skill) {
  if (BattleView* battle = BattleView::Instance())
    if (InfoPopUpView* popup = battle->GetInfoPopup())
      popup->ShowFixed(skill, SynergyLights.size() > 3 ? SynergyLights[3].Get() : nullptr, 0);
}

// ---- Equipment ----

void ChessInfoView::SetEquipItems(const QelBrainData_Unit* unitBrain, int source) {
  // All cells are emptied first, so each early return below leaves a panel without items or add
  // buttons.
  for (auto& cell : EquipItems)
    if (ChessInfoItem* c = cell.Get()) c->Set(this, -1);
  if (source == -1) return;
  const std::vector<std::int16_t>* list = nullptr;
  // Declared out here because list may point to it until the last loop has run.
  std::vector<std::int16_t> copyItems;
  bool offerAdd = false;
  if (IsBenchSource(source)) {
    // The page index is tested here because shiftPage does not wrap it when there are no page
    // marks. A page out of range leaves list null, and a page without items leaves the copy empty;
    // both show empty cells.
    if (LocalPlayer() && curHomeSlotItems && curHomeSlotStackIdx >= 0 &&
        static_cast<std::size_t>(curHomeSlotStackIdx) < curHomeSlotItems->size()) {
      if (const QelItemIdList& items = (*curHomeSlotItems)[static_cast<std::size_t>(curHomeSlotStackIdx)]) copyItems = *items;
      list = &copyItems;
    }
  } else if (source >= 6 && unitBrain && unitBrain->m_ConstData) {
    const TableUnit::TableUnitData* row = unitBrain->TableConfig();
    QelBrainData_Player* player = unitBrain->PlayerBrain();
    if (!row || !player) return;
    const CardInfo card(row->Ref().m_Id, row->Ref().m_Level);
    const QelSpawnStruct& spawn = unitBrain->m_ConstData->m_SpawnStruct;
    if (spawn.m_Side == eSide::Player) {
      list = player->m_DynamicStruct.GetBoardUnitEquipedItems(card, unitBrain->BrainId());
      const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
      // The add button is offered only on the local player's own units, not while watching another
      // player's board.
      offerAdd = me && me->BrainId() == player->BrainId();
    } else if (spawn.m_Side == eSide::Enemy) {
      auto* owner = dynamic_cast<QelBrainData_Player*>(player->m_DynamicStruct.m_EnemyPlayer.Get(unitBrain->Context()));
      if (!owner) return;
      // The enemy stands mirrored on this board while its owner stores equipment by its own cells,
      // so both axes are turned round. With z = 6.5 the cell is 6, and 7 - 6 = 1 on the owner's
      // side.
      const int x = QelConstants::CHESSBOARD_SIZE_X - 1 - QelFloat::RoundDown(spawn.m_Position.x);
      const int z = 7 - QelFloat::RoundDown(spawn.m_Position.z);
      list = owner->m_DynamicStruct.GetBoardUnitEquipedItems(card, x, z);
    } else {
      return;
    }
  } else {
    return;
  }
  // Cells past the end of the list become add buttons or plain empty ones. With three cells and
  // two items on an own unit, the third gets 0; with a null list all of them do.
  for (std::size_t i = 0; i < EquipItems.size(); ++i) {
    ChessInfoItem* c = EquipItems[i].Get();
    if (!c) continue;
    if (list && i < list->size())
      c->Set(this, (*list)[i]);
    else
      c->Set(this, offerAdd ? 0 : -1);
  }
}

void ChessInfoView::shiftPage(int n) {
  const int k = static_cast<int>(curActivePageIndicators.size());
  // C++ keeps the sign of a remainder, so k is added before the second one. From page 0 of 3 a
  // step of -1 gives (-1 + 3) % 3 = 2, the last page.
  curHomeSlotStackIdx = k > 0 ? ((curHomeSlotStackIdx + n) % k + k) % k : curHomeSlotStackIdx + n;
  for (int i = 0; i < k; ++i) Active(curActivePageIndicators[static_cast<std::size_t>(i)], i == curHomeSlotStackIdx);
  // The null unit is enough for a bench slot, whose items come from curHomeSlotItems and not from
  // a brain.
  if (fromSource >= 0 && fromSource <= 6) SetEquipItems(nullptr, fromSource);
}

void ChessInfoView::ClickItemAdd() {
  const QelBrainData_Unit* unit = UnitById(unitId);
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  const QelBrainData_Player* owner = unit ? unit->PlayerBrain() : nullptr;
  // Checked again at the click, because the unit may have left the simulation since the cell was
  // filled. The side is tested as well as the owner id, since an enemy unit on the own board has
  // the same PlayerBrain.
  if (!unit || !me || !owner || unit->m_ConstData->m_SpawnStruct.m_Side != eSide::Player || owner->BrainId() != me->BrainId()) return;
  if (unit->HaveItemSlot()) {
    if (ChessInfoItemView* picker = ItemView.Get()) picker->Show(true);
  } else {
    Toast(TextIdx::Battle_Item_Capacity);
  }
}

// ---- Closing ----

void ChessInfoView::Reset() {
  // Clearing showing also disarms the early return in ShowUnitInfo, so the same unit can be opened
  // again; with unitId at 0 the cooldown is no longer updated.
  showing = false;
  unitId = 0;
  ActiveOf(ImgSkillCd, false);
}

void ChessInfoView::Close() {
  Reset();
  // Follows the flag of the latest ShowUnitInfo that was not turned away as a repeat.
  if (closePopupWhenClosed)
    if (BattleView* battle = BattleView::Instance()) battle->CloseInfoPopup();
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance(this);
}

void ChessInfoView::CloseBoard() {
  // Bench slots and source 6 stay open; only sources from 7 up are closed.
  if (fromSource > 6) Close();
}

bool ChessInfoView::HandleEscape() {
  Close();
  return true;
}

// The panel's background takes clicks meant for the synergy buttons of the battle view, so that
// view is raycast by hand. A button found there closes the panel and gets its click; everything
// else goes on to ClickBgBtn. Without a battle view the panel stays open.
void ChessInfoView::ClickBgCheck(plat::PointerEventData& e) {
  BattleView* battle = BattleView::Instance();
  if (!battle) return;
  if (auto* raycaster = battle->GetGameObject().GetComponent<plat::GraphicRaycaster>())
    for (const plat::RaycastResult& hit : raycaster->Raycast(e.m_Position)) {
      plat::GameObject* o = hit.m_GameObject.Get();
      if (!o || o->Name() != "SynergyButton") continue;
      plat::Transform* parent = o->GetTransform().Parent();
      BattleViewSynergySlot* slot = parent ? parent->GetGameObject().GetComponent<BattleViewSynergySlot>() : nullptr;
      if (!slot) break;
      // Close comes first because it may also close the info popup, which would undo a popup
      // opened by the slot's click.
      Close();
      slot->OnClick();
      return;
    }
  ClickBgBtn(e);
}

// Decides by what lies in the scene under the click: the panel stays open over the bench mask, an
// occupied bench slot or a unit, and closes over anything else or nothing.
void ChessInfoView::ClickBgBtn(plat::PointerEventData& e) {
  plat::Camera* cam = plat::Camera::Main(GetEngine());
  plat::RaycastHit hit;
  if (!cam || !plat::Physics::Raycast(GetEngine(), cam->ScreenPointToRay(e.m_Position), hit, kBgRayLength) || !hit.m_Collider.Get()) {
    Close();
    return;
  }
  plat::GameObject& hitObject = hit.m_Collider->GetGameObject();
  if (hitObject.Name() == "BenchAreaMask") return;
  // A bench slot's collider hangs under the slot's object, named by its index.
  plat::Transform* parent = hitObject.GetTransform().Parent();
  const bool benchCollider = hitObject.Name().find("collider_") != std::string::npos;
  // The slot object is the parent of a "collider_" object. Another hit object also counts as part
  // of a slot when its parent has a one-character name.
  plat::GameObject* examined = benchCollider ? (parent ? &parent->GetGameObject() : nullptr) : nullptr;
  if (!benchCollider && parent && parent->GetGameObject().Name().size() == 1) examined = &parent->GetGameObject();
  if (examined && examined->Name().size() == 1) {
    // "3" gives 3. A one-character name that is not a digit falls outside 0 to 5, for instance 'A'
    // gives 17, and ends in the Close below.
    const int slot = examined->Name()[0] - '0';
    const QelBrainData_Player* own = LocalPlayer();
    const auto& bench = own ? own->m_DynamicStruct.HomeUnitInfoList() : std::nullopt;
    if (slot >= 0 && slot <= 5 && bench && static_cast<std::size_t>(slot) < bench->size()) {
      const CardInfo card = (*bench)[static_cast<std::size_t>(slot)].m_CardInfo;
      // An occupied slot keeps the panel open; a slot whose card has no id or level is empty and
      // closes it.
      if (card.m_Id > 0 && card.m_Lv > 0) return;
    }
    Close();
    return;
  }
  // A unit's own collider sits on its model, under the unit agent.
  for (plat::Transform* t = &hitObject.GetTransform(); t; t = t->Parent())
    if (t->GetGameObject().GetComponent<QelAILibVornAgent_Unit>()) return;
  Close();
}

// ---- Skill cooldown ----

void ChessInfoView::onUpdate() {
  if (showing && unitId > 0) UpdateSkillCd();
}

// Runs on each update while a live unit is shown, and hides the overlay once the unit or its skill
// can no longer be found.
void ChessInfoView::UpdateSkillCd() {
  const QelBrainData_Unit* unit = UnitById(unitId);
  const TableSkillData* skill = unit ? unit->SkillData() : nullptr;
  QelContext* ctx = QelAILibVornAgent::ContextObj();
  if (!unit || !skill || !ctx) {
    ActiveOf(ImgSkillCd, false);
    return;
  }
  const float elapsed = (QelAILibInterface::CurrentFrameTime(*ctx) - unit->m_DynamicStruct.m_LastSkillTime).floatValue();
  const float cd = skill->Ref().CD;
  // Strictly greater, so the overlay is still drawn at the exact end of the cooldown, with 0 as
  // its text.
  if (elapsed > cd) {
    ActiveOf(ImgSkillCd, false);
    return;
  }
  ActiveOf(ImgSkillCd, true);
  if (plat::Text* t = TextSkillCd.Get()) t->SetText(std::to_string(QelFloat::Round(QelFloat(cd - elapsed))));
  // The fill is the share still to wait: with a cooldown of 10 s and 4 s elapsed it is 0.6 and the
  // text reads 6. A cooldown of 0 with 0 elapsed gets past the test above, so the division needs
  // its own guard.
  if (plat::Image* img = ImgSkillCd.Get()) img->SetFillAmount(cd > 0 ? 1 - elapsed / cd : 0);
}
