// The synergy panel and its cell.
#include "client/battle_screens/BattleViewSynergy.h"

#include <algorithm>
#include <set>

#include "client/battle_screens/BattleIcons.h"
#include "client/battle_screens/BattleView.h"
#include "client/ui/widgets/InfoPopUpView.h"
#include "config/ConfigLibInterface.h"
#include "config/TableSynergy.h"
#include "platform/anim/Animation.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITweens.h"
#include "platform/ui/Widgets.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelExtensions.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Player.h"

namespace {

// Fills the two synergy columns and runs the cells' animations. RefreshSynergy splits a player's
// on-board synergies by type and hands each group to SetSynergyList, which sorts it, pairs each
// entry with the count remembered in dicSynergyCounts and calls Refresh on the cell at that
// position. Refresh stores what the cell shows and, for the own player, starts ShowSliderProcess,
// a routine that has to be stopped before another drives the same bar. The cell's synergyData
// links the rest: tooltips, highlights and the slot index lookup treat a cell without it as empty.
void Active(const plat::Ref<plat::GameObject>& o, bool on) {
  if (plat::GameObject* g = o.Get()) g->SetActive(on);
}

template <class T>
void ActiveOf(const plat::Ref<T>& c, bool on) {
  if (T* t = c.Get()) t->GetGameObject().SetActive(on);
}

// Gives null for an id of 0 or below, without a context, or when the brain found is not a
// player's, so callers can pass an id they have not checked.
const QelBrainData_Player* PlayerBrain(std::int64_t id) {
  QelContext* ctx = QelAILibVornAgent::ContextObj();
  return ctx && id > 0 ? dynamic_cast<const QelBrainData_Player*>(QelAILibInterface::GetBrainData(*ctx, id, eQelAIType::Player)) : nullptr;
}

std::int64_t WatchedPlayerId() {
  const QelAILibVornAgent_Level* level = QelAILibVornAgent_Level::Instance();
  return level ? level->CurWatchingPlayerBrainId() : 0;
}

// The row travels in the std::any as a const TableSynergyData*. A handler has to cast to exactly
// that type, const included, because std::any_cast does not convert between pointer types.
void RaiseShowing(const TableSynergyData* row, std::int64_t playerId) {
  if (QelExtensions::HandleEvent)
    QelExtensions::HandleEvent(QelDelegateCenter::Event::ShowingSynergies, std::any(row), std::any(), playerId, 0, 0);
}

constexpr plat::Color kFlash{1, 0.75f, 0, 1};

}  // namespace

// ---- The cell ----

void BattleViewSynergySlot::onAwake() {
  if (!RectT.Get()) RectT = &plat::RectTransform::Of(GetGameObject());
  // The listener captures the cell and not a synergy, so a tap acts on whatever synergyData holds
  // at that moment, even after the cell has been reused.
  if (plat::Button* b = Btn.Get()) b->m_OnClick.AddListener([this] { OnClick(); });
  SetFill(0);
  ActiveOf(AnimLvUp, false);
}

// Clone copies the fields as they are, so the references still name the source cell's objects
// until they are remapped here. A new object reference added to the cell needs a line here too;
// the sprites in SpExp and the colours are plain shared values and need none.
void BattleViewSynergySlot::OnCopied(const plat::CopyMap& map) {
  ImgBg = map.Remap(ImgBg);
  Btn = map.Remap(Btn);
  RectT = map.Remap(RectT);
  ImgIcon = map.Remap(ImgIcon);
  TextCount = map.Remap(TextCount);
  Highlight = map.Remap(Highlight);
  Highlight2 = map.Remap(Highlight2);
  AnimHighlight2 = map.Remap(AnimHighlight2);
  for (auto& d : LvDots) d = map.Remap(d);
  for (auto& d : LvHighDots) d = map.Remap(d);
  ImgSlider = map.Remap(ImgSlider);
  ImgExp = map.Remap(ImgExp);
  AnimLvUp = map.Remap(AnimLvUp);
  // With no synergy stored, the copy's first Refresh cannot take the unchanged shortcut. The
  // routine name is dropped as well, since that routine was started on the source cell.
  synergyData = nullptr;
  curProcess.clear();
}

void BattleViewSynergySlot::SetFill(float v) {
  if (plat::Image* bar = ImgSlider.Get()) bar->SetFillAmount(v);
}

// Stops the routine and also kills the bar's tweens: the routine starts tweens that run on by
// themselves and would otherwise keep moving the bar under the next display.
void BattleViewSynergySlot::StopProcess() {
  if (!curProcess.empty()) StopRoutine(curProcess);
  curProcess.clear();
  if (plat::Image* bar = ImgSlider.Get()) plat::KillTweens(*bar);
}

// With thresholds 2, 4 and 7 the step is 2 at tier 0, 4 - 2 = 2 at tier 1, 7 - 4 = 3 at tier 2,
// and 2 again at tier 3, where no further threshold exists. A row without thresholds gives 0,
// which the callers treat as no progress to show and must test before dividing.
int BattleViewSynergySlot::StepOf(const TableSynergyData& row, int tier) {
  const std::vector<std::int32_t>& t = row.Ref().m_TierRequiredNum;
  if (t.empty()) return 0;
  if (tier > 0 && tier < static_cast<int>(t.size())) return t[static_cast<std::size_t>(tier)] - t[static_cast<std::size_t>(tier - 1)];
  return t[0];
}

// The comparison is strict, so a count that just reaches a threshold keeps the colour of the step
// it completed. With thresholds 2, 4 and 6, a count of 4 has one threshold below it and gives 1, a
// count of 5 gives 2, and a count of 7 gives 3, clamped to 2. Thresholds beyond the number of
// tiers are ignored.
int BattleViewSynergySlot::ColorIndexOf(const TableSynergyData& row, int count) {
  const std::vector<std::int32_t>& t = row.Ref().m_TierRequiredNum;
  const std::size_t tiers = row.Ref().m_SynergyParas.size();
  int below = 0;
  for (std::size_t i = 0; i < t.size() && i < tiers; ++i) below += t[i] < count ? 1 : 0;
  return std::clamp(below, 0, 2);
}

// Works out the same value that ShowSliderProcess sets when it does not animate, so a change to
// the rule has to be made in both. With a step of 3 below the top tier, a count of 5 leaves 5 % 3
// = 2 and gives 2/3, while a count of 6 leaves 0 and gives an empty bar.
float BattleViewSynergySlot::SettledFill(const TableSynergyData& row, int count, int tier) {
  const int step = StepOf(row, tier);
  if (count <= 0 || step <= 0 || (row.Ref().m_Id == eUnitSpec::Demon && tier == 0)) return 0;
  // Any count modulo 1 is 0, so a step of one unit would not show progress; the units beyond the
  // first are taken instead.
  const int rest = step == 1 ? count - 1 : count % step;
  const bool top = tier >= static_cast<int>(row.Ref().m_SynergyParas.size());
  return rest > 0 && !top ? static_cast<float>(rest) / static_cast<float>(step) : 0;
}

void BattleViewSynergySlot::SetDefaultView() {
  // Clearing synergyData is what makes the cell count as empty for taps, highlights and
  // GetSlotIdx. It also forces the next Refresh to draw in full, even for the synergy shown
  // before.
  synergyData = nullptr;
  ActiveOf(ImgBg, true);
  ActiveOf(Btn, false);
  m_CurNum = 0;
  ActiveOf(AnimLvUp, false);
  ActiveOf(ImgIcon, false);
  StopProcess();
  SetFill(0);
  for (auto& d : LvHighDots) Active(d, false);
  // An empty cell shows neither dots nor a bar.
  for (auto& d : LvDots) Active(d, false);
  // The bar is hidden through its parent object, and Refresh switches that same parent back on in
  // own mode.
  if (plat::Transform* bar = ImgSlider.Get() ? ImgSlider->GetTransform().Parent() : nullptr) bar->GetGameObject().SetActive(false);
}

// Stores the new synergy, count and tier before any drawing, because SetLevelDots and
// ShowSliderProcess read synergyData rather than take the row as an argument. An enemyId above 0
// selects the mode without a bar, and animate and previousCount have no effect there.
void BattleViewSynergySlot::Refresh(eUnitSpec spec, int count, int tier, std::int64_t enemyId, bool animate, int previousCount) {
  ActiveOf(ImgIcon, true);
  ActiveOf(Btn, true);
  ActiveOf(ImgBg, false);
  enemyPlayerId = enemyId;
  const TableSynergyData* row = ConfigLibInterface::Instance().GetSynergyData(spec);
  if (!row) {
    synergyData = nullptr;
    return;
  }
  // An unchanged cell is left alone, so a refresh that arrives during a tier-up animation does not
  // cut it short or start it again.
  if (row == synergyData && count == m_CurNum && tier == m_CurLv) return;
  synergyData = row;
  m_CurNum = count;
  m_CurLv = tier;
  const eUnitSpecType type = row->Ref().m_Type;
  if (type == eUnitSpecType::Spec || type == eUnitSpecType::Class)
    if (plat::Image* icon = ImgIcon.Get()) icon->SetSprite(BattleSprite(GetEngine(), "Icon/Card/" + row->Ref().m_Icon));
  const int tiers = static_cast<int>(row->Ref().m_SynergyParas.size());
  const int step = StepOf(*row, tier);
  SetLevelDotsCount(tiers);
  plat::Transform* barParent = ImgSlider.Get() ? ImgSlider->GetTransform().Parent() : nullptr;
  if (enemyId <= 0) {
    if (barParent) barParent->GetGameObject().SetActive(true);
    SetSliderCount(step);
    // The old routine and its tweens end before the new routine starts; two at once would both
    // write the bar's fill and colour.
    StopProcess();
    // The counter gives each run a name of its own, so StopProcess refers to the latest run and
    // not to an earlier one.
    curProcess = "SynergyProgress" + std::to_string(++m_Processes);
    StartRoutine(curProcess, ShowSliderProcess(tiers, tier, count, step, animate, previousCount));
  } else {
    SetLevelDots(tiers, tier);
    if (barParent) barParent->GetGameObject().SetActive(false);
  }
}

void BattleViewSynergySlot::SetLevelDotsCount(int tiers) {
  for (std::size_t i = 0; i < LvDots.size(); ++i) Active(LvDots[i], static_cast<int>(i) < tiers);
}

void BattleViewSynergySlot::SetLevelDots(int tiers, int lit) {
  if (!synergyData) return;
  // Dots beyond the synergy's tier count are not touched here. SetDefaultView is what switches off
  // the lit ones when a cell is emptied.
  for (std::size_t i = 0; i < LvHighDots.size() && static_cast<int>(i) < tiers; ++i) Active(LvHighDots[i], static_cast<int>(i) < lit);
}

// The sprites start at a step of two units: entry 0 serves a step of 2 and entry 1 a step of 3. A
// step of 1 needs no marks, and for other values the marks stay as they were.
void BattleViewSynergySlot::SetSliderCount(int step) {
  plat::Image* marks = ImgExp.Get();
  if (!marks) return;
  if (step == 1) {
    marks->GetGameObject().SetActive(false);
  } else if ((step == 2 || step == 3) && SpExp.size() > static_cast<std::size_t>(step - 2)) {
    marks->GetGameObject().SetActive(true);
    marks->SetSprite(SpExp[static_cast<std::size_t>(step - 2)]);
  }
}

// Three outcomes: nothing to measure empties the bar, a remainder moves it part of the way, and a
// remainder of 0 means a step was just completed. That last case, when animated, takes 1 + 0.9 +
// 0.6 + 0.3 = 2.8 seconds. StopProcess can end the routine at any of the waits, so the start sets
// again what an interrupted run may have left behind.
plat::Routine BattleViewSynergySlot::ShowSliderProcess(int tiers, int tier, int count, int step, bool animate, int previousCount) {
  const TableSynergyData* row = synergyData;
  if (!row) co_return;
  const int colorIdx = ColorIndexOf(*row, count);
  const plat::Color color = static_cast<std::size_t>(colorIdx) < SliderColors.size() ? SliderColors[static_cast<std::size_t>(colorIdx)]
                                                                                    : plat::Color::White();
  // The colour is set first because a run stopped during its flash leaves the bar yellow or partly
  // transparent.
  if (plat::Image* bar = ImgSlider.Get()) bar->SetColor(color);
  ActiveOf(AnimLvUp, false);
  if (count <= 0 || step <= 0 || (row->Ref().m_Id == eUnitSpec::Demon && tier == 0)) {
    SetLevelDots(tiers, count <= 0 || step <= 0 ? tier : 0);
    SetFill(0);
    co_return;
  }
  const int rest = step == 1 ? count - 1 : count % step;
  const bool belowTop = tier < tiers;
  const float fstep = static_cast<float>(step);
  if (rest > 0) {
    SetLevelDots(tiers, tier);
    if (!animate) {
      SetFill(belowTop ? static_cast<float>(rest) / fstep : 0);
      co_return;
    }
    // The bar starts from the previous count while the count is still within the first step, and
    // from empty after that. With a step of 3, going from 1 to 2 units moves it from 1/3 to 2/3;
    // with a step of 2, going from 2 to 3 units moves it from 0 to 1/2.
    SetFill(step < count ? 0 : static_cast<float>(previousCount) / fstep);
    if (belowTop)
      if (plat::Image* bar = ImgSlider.Get()) plat::FillAmountTo(*bar, static_cast<float>(rest) / fstep, kProgressTime);
    co_return;
  }
  if (!animate) {
    SetLevelDots(tiers, tier);
    SetFill(0);
    co_return;
  }
  // A tier reached: the bar fills up, the stars play, the bar flashes and empties, a dot lights.
  const float from = static_cast<float>(previousCount) / fstep;
  // Keeps the fractional part, which is where the bar stood before the step was completed. With a
  // step of 2, a previous count of 3 gives 1.5 and so a start at 0.5.
  SetFill(from - static_cast<float>(static_cast<int>(from)));
  co_await plat::WaitSeconds(kProgressTime);
  if (plat::Image* bar = ImgSlider.Get()) plat::FillAmountTo(*bar, 1, kProgressTime);
  // The wait is 0.1 seconds shorter than the fill tween, so the stars begin just before the bar is
  // full.
  co_await plat::WaitSeconds(kStarsDelay);
  if (plat::Animator* stars = AnimLvUp.Get()) {
    stars->GetGameObject().SetActive(true);
    stars->Play("SynergyIconStars", 0, 0);
  }
  if (plat::Image* bar = ImgSlider.Get()) plat::GraphicColorTo(*bar, kFlash, kFlashTime);
  // The hold of 0.6 seconds covers the 0.3 seconds of the tween to the flash colour and leaves the
  // bar lit for another 0.3 before it fades.
  co_await plat::WaitSeconds(kFlashHold);
  if (plat::Image* bar = ImgSlider.Get()) plat::GraphicColorTo(*bar, {kFlash.r, kFlash.g, kFlash.b, 0}, kFlashTime);
  co_await plat::WaitSeconds(kFlashTime);
  // The fade ended at alpha 0, so the normal colour has to come back or later progress would be
  // invisible. The dots change last, and until then they show the state before the step.
  if (plat::Image* bar = ImgSlider.Get()) bar->SetColor(color);
  SetFill(0);
  SetLevelDots(tiers, tier);
}

void BattleViewSynergySlot::OnClick() {
  const TableSynergyData* row = synergyData;
  BattleView* battle = BattleView::Instance();
  if (!row || !battle) return;
  if (enemyPlayerId <= 0) {
    const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
    const std::int64_t own = me ? me->BrainId() : 0;
    if (InfoPopUpView* tip = battle->GetInfoPopup()) tip->ShowFixed(PlayerBrain(own), *row, Highlight.Get(), 0);
    // The event that marks units is raised for the own synergies only while the own board is being
    // watched; the tooltip opens either way.
    if (!battle->IsWatchingOtherPlayer()) RaiseShowing(row, own);
    return;
  }
  const QelBrainData_Player* enemy = PlayerBrain(enemyPlayerId);
  if (!enemy) return;
  if (InfoPopUpView* tip = battle->GetInfoPopup()) tip->ShowFixed(enemy, *row, Highlight.Get(), 0);
  RaiseShowing(row, WatchedPlayerId());
}

// ---- The panel ----

BattleViewSynergySlot* BattleViewSynergy::NewCell(plat::Transform& parent) {
  BattleViewSynergySlot* pre = SlotPre.Get();
  if (!pre) return nullptr;
  // Runs before the copy is made, so that the fields the copy receives are already resolved.
  pre->ResolveTemplateFields();
  plat::GameObject& o = GetEngine().Copy(pre->GetGameObject(), &parent);
  o.GetTransform().SetLocalPosition({});
  o.GetTransform().SetLocalScale({1, 1, 1});
  o.GetTransform().SetLocalRotation(plat::Quat::Identity());
  o.SetActive(true);
  return o.GetComponent<BattleViewSynergySlot>();
}

// Refresh takes the enemy mode from enemyId, so the id must be above 0; with 0 the cell would
// behave like one of the own player's. The caller gets the new object, or null without a cell
// template.
plat::GameObject* BattleViewSynergy::AddEnemyCell(plat::Transform& parent, eUnitSpec spec, int count, int tier, std::int64_t enemyId) {
  BattleViewSynergySlot* cell = NewCell(parent);
  if (!cell) return nullptr;
  cell->SetDefaultView();
  cell->Refresh(spec, count, tier, enemyId, true, 0);
  return &cell->GetGameObject();
}

// The synergy id as last key gives a fixed order for equal tiers and counts. std::sort is not
// stable, so without it such synergies could swap cells between two refreshes and redraw for no
// reason.
void BattleViewSynergy::SortShown(std::vector<Shown>& list) {
  std::sort(list.begin(), list.end(), [](const Shown& a, const Shown& b) {
    if (a.m_Tier != b.m_Tier) return a.m_Tier > b.m_Tier;
    if (a.m_Count != b.m_Count) return a.m_Count > b.m_Count;
    return static_cast<int>(a.m_Spec) < static_cast<int>(b.m_Spec);
  });
}

void BattleViewSynergy::RefreshSynergy(const QelBrainData_Player* player) {
  if (!player) return;
  std::vector<eUnitSpec> specs, classes;
  for (eUnitSpec s : player->GetAllOnBoardSynery()) {
    const TableSynergyData* row = ConfigLibInterface::Instance().GetSynergyData(s);
    if (!row) continue;
    if (row->Ref().m_Type == eUnitSpecType::Spec) specs.push_back(s);
    else if (row->Ref().m_Type == eUnitSpecType::Class) classes.push_back(s);
  }
  SetSynergyList(0, specs, SpecSynergySlots, *player);
  SetSynergyList(1, classes, ClassSynergySlots, *player);
  // Synergies that have left the board keep their entry with a count of 0. When one returns, its
  // count is above 0 again, so the bar animates from the start.
  for (auto& [spec, count] : dicSynergyCounts)
    if (std::find(specs.begin(), specs.end(), spec) == specs.end() && std::find(classes.begin(), classes.end(), spec) == classes.end())
      count = 0;
}

void BattleViewSynergy::SetSynergyList(int column, const std::vector<eUnitSpec>& set,
                                       std::vector<plat::Ref<BattleViewSynergySlot>>& cells, const QelBrainData_Player& player) {
  plat::RectTransform* parent = SynergyParents[static_cast<std::size_t>(column)].Get();
  // The cells are created at the first refresh that finds the column's parent, then reused. Each
  // is put in the default view, because a column keeps its empty cells visible.
  if (cells.empty() && parent)
    for (int i = 0; i < kCellsPerColumn; ++i)
      if (BattleViewSynergySlot* cell = NewCell(*parent)) {
        cell->SetDefaultView();
        cells.emplace_back(cell);
      }
  std::vector<Shown> shown;
  for (eUnitSpec s : set) shown.push_back({s, player.GetSpecNum(s), player.GetSynergyTier(s)});
  SortShown(shown);
  // A column holds ten cells: past them the lowest synergies stay unshown, their counts kept.
  std::size_t i = 0;
  for (const Shown& s : shown) {
    // The previous count is looked up by synergy and not by cell, since sorting can move a synergy
    // to another cell. It has to be read before the new count overwrites it below.
    const auto known = dicSynergyCounts.find(s.m_Spec);
    const int previous = known != dicSynergyCounts.end() ? known->second : 0;
    // A new synergy or a rising count animates. Going from 3 to 2 units, or just changing cells,
    // shows the settled bar at once.
    const bool animate = known == dicSynergyCounts.end() || previous < s.m_Count;
    dicSynergyCounts[s.m_Spec] = s.m_Count;
    if (i >= cells.size()) continue;
    if (BattleViewSynergySlot* cell = cells[i].Get()) {
      cell->GetGameObject().SetActive(true);
      cell->Refresh(s.m_Spec, s.m_Count, s.m_Tier, 0, animate, previous);
    }
    ++i;
  }
  for (; i < cells.size(); ++i)
    if (BattleViewSynergySlot* cell = cells[i].Get()) cell->SetDefaultView();
}

// The old highlights go off first, so a unit without a valid id simply clears the panel. Cells
// match on the synergy's id, and a unit with several synergies can light cells in both columns.
void BattleViewSynergy::ShowHighlights(const TableUnit::TableUnitData& unit) {
  CloseHighlights();
  if (unit.Ref().m_Id <= 0) return;
  const auto& specs = unit.Ref().m_UnitSpec;
  for (auto* column : {&SpecSynergySlots, &ClassSynergySlots})
    for (auto& c : *column) {
      BattleViewSynergySlot* cell = c.Get();
      if (!cell || !cell->SynergyData() || std::find(specs.begin(), specs.end(), cell->SynergyData()->Ref().m_Id) == specs.end()) continue;
      Active(cell->Highlight2, true);
      if (plat::Animator* a = cell->AnimHighlight2.Get()) a->Play("ImgAlphaLoop", 0, 0);
    }
}

void BattleViewSynergy::CloseHighlights() {
  for (auto* column : {&SpecSynergySlots, &ClassSynergySlots})
    for (auto& c : *column)
      if (BattleViewSynergySlot* cell = c.Get()) Active(cell->Highlight2, false);
}

// The sign carries the column, and the offset of 1 keeps 0 free for a synergy without a cell.
// CellAt reverses it: species cell 2 becomes -3, and abs(-3) - 1 leads back to 2.
int BattleViewSynergy::GetSlotIdx(eUnitSpec spec) const {
  for (std::size_t i = 0; i < SpecSynergySlots.size(); ++i)
    if (const BattleViewSynergySlot* cell = SpecSynergySlots[i].Get(); cell && cell->SynergyData() && cell->SynergyData()->Ref().m_Id == spec)
      return -static_cast<int>(i + 1);
  for (std::size_t i = 0; i < ClassSynergySlots.size(); ++i)
    if (const BattleViewSynergySlot* cell = ClassSynergySlots[i].Get(); cell && cell->SynergyData() && cell->SynergyData()->Ref().m_Id == spec)
      return static_cast<int>(i + 1);
  return 0;
}

BattleViewSynergySlot* BattleViewSynergy::CellAt(int slotIdx) const {
  const auto& cells = slotIdx < 0 ? SpecSynergySlots : ClassSynergySlots;
  // An index of 0 wraps round to a huge unsigned value here; the test for slotIdx != 0 below and
  // the size check both keep it from being used.
  const std::size_t i = static_cast<std::size_t>(std::abs(slotIdx) - 1);
  return slotIdx != 0 && i < cells.size() ? cells[i].Get() : nullptr;
}
