// The panels' rules: the damage meter's order, the synergy columns' order and a column with more
// synergies than cells, and the unit panel's stat lines with the synergy and item bonuses the
// unit's player gives it.
#include <gtest/gtest.h>

#include <cmath>

#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewDpsRank.h"
#include "client/battle_screens/BattleViewSynergy.h"
#include "client/battle_screens/ChessInfoView.h"
#include "client/battle_screens/tests/battle_support.h"
#include "client/ui/framework/UIMgr.h"
#include "client/session/BattleFlow.h"
#include "config/ConfigLibInterface.h"
#include "config/TableSkill.h"
#include "config/TableSynergy.h"
#include "client/battle_screens/BattleViewItemSlot.h"
#include "platform/scene/RectTransform.h"
#include "platform/physics/Collider.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "platform/render/Camera.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/Text.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace {

// Six records go in and their expected order is checked through the brain ids, which are unique
// here. The unit id would not do, because unit 5 appears twice. The pairwise loops then check the
// comparator itself, since std::sort has undefined behaviour when given a comparison that is not a
// strict weak ordering.
TEST(QelBattlePanelRules, TheDamageMeterRanksByDamageThenLowerBrainOfTheSameUnitThenHigherUnitId) {
  // The second field is 1 in every record, so only the unit id, the brain id and the damage can
  // decide the order.
  const auto d = [](int id, std::int64_t brain, int damage) { return UnitDamage{id, 1, brain, QelFloat(damage)}; };
  std::vector<UnitDamage> list = {d(5, 20, 30), d(5, 11, 30), d(7, 3, 30), d(2, 1, 80), d(9, 4, 0), d(1, 2, 30)};
  std::sort(list.begin(), list.end(), &BattleViewDpsRank::SortUnits);
  std::vector<std::int64_t> brains;
  for (const UnitDamage& u : list) brains.push_back(u.BrainId);
  // 80 first; the three at 30: unit 7, then unit 5's two copies lower brain first, then unit 1.
  EXPECT_EQ(brains, (std::vector<std::int64_t>{1, 3, 11, 20, 2, 4}));
  // A strict order: no record ranks before itself, and of two different records one ranks first.
  for (const UnitDamage& a : list) {
    EXPECT_FALSE(BattleViewDpsRank::SortUnits(a, a));
    for (const UnitDamage& b : list) {
      // Brain ids are unique in this list, so equal ids mean a and b are the same record, which
      // the check above has already covered.
      if (a.BrainId == b.BrainId) continue;
      // Exactly one of the two calls must answer true. Both true would be a contradiction, and
      // both false would leave the order of two different records to chance.
      EXPECT_NE(BattleViewDpsRank::SortUnits(a, b), BattleViewDpsRank::SortUnits(b, a));
    }
  }
}

// The fields of each entry are the synergy, its unit count and its tier. The tier weighs more than
// the count: Human with 2 units at tier 2 comes before Elf with 5 units at tier 1. The count only
// decides within a tier, as with Elf's 5 before Beast's 3.
TEST(QelBattlePanelRules, SynergiesSortByTierThenCount) {
  using S = BattleViewSynergy::Shown;
  std::vector<S> list = {{eUnitSpec::Mage, 2, 0}, {eUnitSpec::Troll, 4, 2}, {eUnitSpec::Beast, 3, 1},
                         {eUnitSpec::Elf, 5, 1},  {eUnitSpec::Ranger, 1, 0}, {eUnitSpec::Human, 2, 2}};
  BattleViewSynergy::SortShown(list);
  std::vector<eUnitSpec> order;
  for (const S& s : list) order.push_back(s.m_Spec);
  EXPECT_EQ(order, (std::vector<eUnitSpec>{eUnitSpec::Troll, eUnitSpec::Human, eUnitSpec::Elf, eUnitSpec::Beast, eUnitSpec::Mage,
                                           eUnitSpec::Ranger}));
}

// Builds two rows by hand, so the expected figures do not depend on the game's tables. One has
// three evenly spaced thresholds, the other a single threshold of 1.
TEST(QelBattlePanelRules, ASynergyCellsBarStepsColourAndFillFollowTheThresholds) {
  TableSynergyStruct r;
  r.m_Id = eUnitSpec::Troll;
  r.m_TierRequiredNum = {2, 4, 6};
  r.m_SynergyParas = {{1}, {2}, {3}};
  // The struct r is filled again for the Demon row below, so the Troll cases hold only if this row
  // keeps its own thresholds 2, 4 and 6.
  const TableSynergyData troll(r);
  r.m_Id = eUnitSpec::Demon;
  r.m_TierRequiredNum = {1};
  r.m_SynergyParas = {{1}};
  const TableSynergyData demon(r);
  using Slot = BattleViewSynergySlot;
  // The fill is the progress inside the current step: 5 Trolls at tier 2 are 1 past the threshold
  // 4 in a step of 2, hence 0.5. The expected colour equals the number of thresholds strictly
  // below the count, so 2 Trolls still have colour 0 and 3 have colour 1. The tier is given
  // separately because the count alone does not settle it: 2 Demons are past their threshold of 1
  // but have tier 0.
  const struct {
    const TableSynergyData* row;
    int count, tier, step, colour;
    float fill;
  } cases[] = {
      {&troll, 1, 0, 2, 0, 0.5f},  // on the way to the first tier
      {&troll, 2, 1, 2, 0, 0},     // a tier boundary: empty bar, one dot
      {&troll, 3, 1, 2, 1, 0.5f},  // half of the step, the second colour
      {&troll, 5, 2, 2, 2, 0.5f},
      {&troll, 6, 3, 2, 2, 0},     // the top tier: threshold 0 as its step, no fill
      {&troll, 0, 0, 2, 0, 0},
      {&demon, 1, 1, 1, 0, 0},     // one Demon: at its only tier
      {&demon, 2, 0, 1, 1, 0},     // Demons cancelled out: no progress
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.row->Ref().m_Id) << " count " << c.count);
    EXPECT_EQ(Slot::StepOf(*c.row, c.tier), c.step);
    EXPECT_EQ(Slot::ColorIndexOf(*c.row, c.count), c.colour);
    EXPECT_FLOAT_EQ(Slot::SettledFill(*c.row, c.count, c.tier), c.fill);
  }
}

// Adds helpers to the battle fixture for tests that need a running match: one puts a real unit on
// the board, one writes the player's synergies directly, and two look up the thresholds and skills
// that the expected values are built from.
class QelBattlePanelRulesMatch : public battletest::BattleFixture {
 protected:
  // Deploys the first dealt card to the cell and steps the match until the board list has an entry
  // there whose brain can be resolved. The result stays null if that does not happen within the
  // allowed steps, so callers assert on it. The match must already have reached the shop.
  QelBrainData_Unit* PlaceUnit(int x, int z) {
    BattleFlow::Instance()->DeployUnit(0, x, z, false);
    QelBrainData_Unit* found = nullptr;
    RunUntil([&] {
      for (const auto& u : *Me()->m_DynamicStruct.BoardUnitInfoList())
        if (u.m_GridX == x && u.m_GridZ == z) found = dynamic_cast<QelBrainData_Unit*>(u.m_BrainInfo.Get(QelVornLibInterface::Instance().ContextObj()));
      return found != nullptr;
    }, 0.05f, 60);
    return found;
  }
  // The player's synergies as if that many distinct units counted for each.
  void SetSynergies(const std::map<eUnitSpec, int>& counts) {
    // emplace replaces whatever was there, so each call sets the complete state and an empty map
    // clears all synergies. Every counted unit needs a key of its own: a count of 3 writes the
    // keys 1000, 1001 and 1002. A count of 0 adds no entry. The callers read the result before
    // they run another frame.
    auto& info = Me()->m_DynamicStruct.m_SynergyInfo;
    info.emplace();
    for (const auto& [spec, n] : counts)
      for (int k = 0; k < n; ++k) (*info)[spec][1000 + k] = 1;
  }
  // Tiers are counted from 1 while the thresholds are indexed from 0. With thresholds {2, 4, 6},
  // tier 2 gives 4. A missing row or a tier outside the list gives 0, which SetSynergies turns
  // into no units at all.
  static int Needed(eUnitSpec spec, int tier) {
    const TableSynergyData* row = ConfigLibInterface::Instance().GetSynergyData(spec);
    return row && tier >= 1 && tier <= static_cast<int>(row->Ref().m_TierRequiredNum.size()) ? row->Ref().m_TierRequiredNum[tier - 1] : 0;
  }
  // The synergy row names one skill and the tier selects its level. The pointer refers to the
  // configuration's own data, so it must not be freed, and it is null when the row or that level
  // is missing.
  static const TableSkillStruct* Skill(eUnitSpec spec, int tier) {
    const TableSynergyData* row = ConfigLibInterface::Instance().GetSynergyData(spec);
    const TableSkillData* s = row ? ConfigLibInterface::Instance().GetSkillData(row->Ref().m_SkillId, tier) : nullptr;
    return s ? &s->Ref() : nullptr;
  }
};

TEST_F(QelBattlePanelRulesMatch, MoreSynergiesThanCellsShowTheTenHighest) {
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  BattleViewSynergy* panel = View()->SynergyView.Get();
  ASSERT_NE(panel, nullptr);
  // Every synergy of the tables on the board, one unit each but Troll and Elf with more.
  std::map<eUnitSpec, int> counts;
  int specs = 0;
  // Scans the id range and skips ids without a row as well as rows of another type, so specs
  // counts just the synergies that belong in this column.
  for (int id = 0; id <= 130; ++id) {
    const TableSynergyData* row = ConfigLibInterface::Instance().GetSynergyData(static_cast<eUnitSpec>(id));
    if (!row || row->Ref().m_Type != eUnitSpecType::Spec) continue;
    counts[static_cast<eUnitSpec>(id)] = 1;
    ++specs;
  }
  // The test needs more synergies than cells; otherwise nothing would be left out and the checks
  // on the unshown ones would prove nothing.
  ASSERT_GT(specs, BattleViewSynergy::kCellsPerColumn);
  counts[eUnitSpec::Troll] = Needed(eUnitSpec::Troll, 1);
  // One unit above the threshold, so that the count can break the tie inside tier 1. If both
  // thresholds were 2, Elf would have 3 against Troll's 2.
  counts[eUnitSpec::Elf] = Needed(eUnitSpec::Elf, 1) + 1;
  SetSynergies(counts);
  panel->RefreshSynergy(Me());
  ASSERT_EQ(panel->SpecSynergySlots.size(), static_cast<std::size_t>(BattleViewSynergy::kCellsPerColumn));
  int shown = 0;
  for (const auto& c : panel->SpecSynergySlots)
    if (c.Get() && c->SynergyData()) ++shown;
  EXPECT_EQ(shown, BattleViewSynergy::kCellsPerColumn);
  // The tiered ones lead: Troll and Elf at tier 1, Elf with the higher count first.
  ASSERT_TRUE(panel->SpecSynergySlots[0]->SynergyData() && panel->SpecSynergySlots[1]->SynergyData());
  EXPECT_EQ(panel->SpecSynergySlots[0]->SynergyData()->Ref().m_Id, eUnitSpec::Elf);
  EXPECT_EQ(panel->SpecSynergySlots[1]->SynergyData()->Ref().m_Id, eUnitSpec::Troll);
  EXPECT_EQ(panel->GetSlotIdx(eUnitSpec::Elf), -1);
  // Every synergy's count is remembered, the unshown ones too; a later refresh without them
  // forgets them to 0.
  EXPECT_EQ(panel->dicSynergyCounts.size(), static_cast<std::size_t>(specs));
  SetSynergies({{eUnitSpec::Troll, 1}});
  panel->RefreshSynergy(Me());
  EXPECT_EQ(panel->dicSynergyCounts[eUnitSpec::Elf], 0);
  EXPECT_EQ(panel->dicSynergyCounts[eUnitSpec::Troll], 1);
  // Troll is the only synergy left, so the second cell has to be emptied and must not keep what
  // the earlier refresh put there.
  EXPECT_EQ(panel->SpecSynergySlots[1]->SynergyData(), nullptr);
}

// Computes the expected lines from the skills' own figures and compares them with StatsOf, first
// for synergies alone and then for items alone. The two parts are kept apart so that a wrong
// figure points to its source.
TEST_F(QelBattlePanelRulesMatch, TheStatLinesAddTheOwnersSynergiesAndTheItemsToTheRow) {
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  QelBrainData_Unit* unit = PlaceUnit(2, 2);
  ASSERT_NE(unit, nullptr);
  ASSERT_NE(ChessInfoView::OwnerOf(*unit), nullptr);
  // This is a copy, so the round base figures and the changing synergy lists below do not alter
  // the shared configuration row. StatsOf takes the base values from this row and the rest from
  // the unit.
  TableUnit::TableUnitStruct row = unit->TableConfig()->Ref();
  row.m_PhysicPower_Low = 10;
  row.m_PhysicPower_High = 20;
  row.m_AtkInterval = 1;

  const TableSkillStruct* ranger = Skill(eUnitSpec::Ranger, 1);
  const TableSkillStruct* beast = Skill(eUnitSpec::Beast, 1);
  const TableSkillStruct* berserk1 = Skill(eUnitSpec::Berserker, 1);
  const TableSkillStruct* berserk2 = Skill(eUnitSpec::Berserker, 2);
  ASSERT_TRUE(ranger && beast && berserk1 && berserk2);
  // In these tables Ranger shortens the attack interval and Berserker and Beast raise the damage:
  // the panel shows what the fight gives, whichever figure a synergy's skill carries.
  ASSERT_LT(ranger->BuffSpeedScale, 0);
  ASSERT_GT(berserk1->BuffDamageScale, 0);
  ASSERT_GT(beast->BuffDamageScale, 0);
  // The defaults repeat the base figures set in the row, so an empty Expect stands for a unit
  // without any bonus.
  struct Expect {
    float low = 10, high = 20, interval = 1;
  };
  // Damage raises are cut to whole numbers per skill before they are summed: a scale of 0.25 adds
  // 2 to the low figure of 10 and 5 to the high figure of 20, and two such skills add 4 to the low
  // figure, not 5. Scales of 10 or more are not counted as a raise. Interval changes multiply
  // instead: -0.2 and -0.5 give 0.8 * 0.5 = 0.4.
  const auto with = [](std::initializer_list<const TableSkillStruct*> skills) {
    Expect e;
    int low = 0, high = 0;
    for (const TableSkillStruct* k : skills) {
      if (k->BuffDamageScale > 0 && k->BuffDamageScale < 10) {
        low += static_cast<int>(10 * k->BuffDamageScale);
        high += static_cast<int>(20 * k->BuffDamageScale);
      }
      if (k->BuffSpeedScale < 0) e.interval *= 1 + k->BuffSpeedScale;
    }
    e.low += static_cast<float>(low);
    e.high += static_cast<float>(high);
    return e;
  };

  // unitSpecs are the synergies the unit itself belongs to, tiers are those its player has active.
  // Keeping them apart shows whom a bonus reaches: Berserker at tier 1 helps only a Berserker, at
  // tier 2 a Human as well.
  struct Case {
    const char* what;
    std::vector<eUnitSpec> unitSpecs;
    std::map<eUnitSpec, int> tiers;
    Expect expect;
  } cases[] = {
      {"no synergy", {eUnitSpec::Human}, {}, {}},
      {"a Ranger with Ranger", {eUnitSpec::Ranger}, {{eUnitSpec::Ranger, 1}}, with({ranger})},
      {"Ranger buffs only its own", {eUnitSpec::Human}, {{eUnitSpec::Ranger, 1}}, {}},
      {"Beast buffs everyone", {eUnitSpec::Human}, {{eUnitSpec::Beast, 1}}, with({beast})},
      {"Berserker 1 on a Berserker", {eUnitSpec::Berserker}, {{eUnitSpec::Berserker, 1}}, with({berserk1})},
      {"Berserker 1 on another", {eUnitSpec::Human}, {{eUnitSpec::Berserker, 1}}, {}},
      {"Berserker 2 on another", {eUnitSpec::Human}, {{eUnitSpec::Berserker, 2}}, with({berserk2})},
      {"a Ranger Beast with both", {eUnitSpec::Ranger, eUnitSpec::Beast}, {{eUnitSpec::Ranger, 1}, {eUnitSpec::Beast, 1}},
       with({ranger, beast})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<eUnitSpec, int> counts;
    for (const auto& [spec, tier] : c.tiers) counts[spec] = Needed(spec, tier);
    SetSynergies(counts);
    // Makes sure the written counts really give the wanted tiers. Without this, a threshold
    // missing from the tables would show up only as a puzzling difference in the stats.
    for (const auto& [spec, tier] : c.tiers) ASSERT_EQ(Me()->GetSynergyTier(spec), tier);
    row.m_UnitSpec = c.unitSpecs;
    const ChessInfoView::Stats st = ChessInfoView::StatsOf(*unit, row);
    EXPECT_FLOAT_EQ(st.m_Low, c.expect.low);
    EXPECT_FLOAT_EQ(st.m_High, c.expect.high);
    EXPECT_NEAR(st.m_Interval, c.expect.interval, 1e-5);
    EXPECT_EQ(st.m_IntervalImproved, c.expect.interval < 1);
    // The maximum health has to come from the live unit, not from the edited row.
    EXPECT_FLOAT_EQ(st.m_MaxHp, unit->GetMaxHp().floatValue());
  }

  // Items: their physical power joins both bonuses, their attack speed shortens the interval,
  // never below 0.
  SetSynergies({});
  row.m_UnitSpec = {eUnitSpec::Human};
  // -1 means not found yet. Each search takes the first item that has one of the two effects and
  // none of the other, so the damage and interval checks cannot influence each other.
  int power = -1, speed = -1;
  for (int id : ConfigLibInterface::Instance().GetAllItemIds()) {
    const auto& it = ConfigLibInterface::Instance().GetItemData(id)->Ref();
    if (power < 0 && it.AtkPhyPower > 0 && it.AtkSpeed == 0) power = id;
    if (speed < 0 && it.AtkSpeed > 0 && it.AtkPhyPower == 0) speed = id;
  }
  ASSERT_GE(power, 0);
  ASSERT_GE(speed, 0);
  ASSERT_GE(unit->EquipItemDirectly(power), 0);
  ASSERT_GE(unit->EquipItemDirectly(speed), 0);
  const int bonus = ConfigLibInterface::Instance().GetItemData(power)->Ref().AtkPhyPower;
  const float aspd = ConfigLibInterface::Instance().GetItemData(speed)->Ref().AtkSpeed;
  ChessInfoView::Stats st = ChessInfoView::StatsOf(*unit, row);
  // The item's power is a flat amount added to both ends: a bonus of 5 turns 10 to 20 into 15 to
  // 25.
  EXPECT_FLOAT_EQ(st.m_Low, 10.0f + bonus);
  EXPECT_FLOAT_EQ(st.m_High, 20.0f + bonus);
  // With a base interval of 1, an attack speed of 0.2 leaves 0.8, and a value above 1 is held at 0
  // so that the interval never turns negative.
  EXPECT_NEAR(st.m_Interval, std::max(1 - aspd, 0.0f), 1e-5);
  EXPECT_TRUE(st.m_IntervalImproved);
  row.m_AtkInterval = 0;  // an interval that cannot shrink further stays at 0
  st = ChessInfoView::StatsOf(*unit, row);
  EXPECT_FLOAT_EQ(st.m_Interval, 0);
}

TEST_F(QelBattlePanelRulesMatch, ANeutralsPanelIsNarrowWithoutEquipmentAndAnOwnUnitsShowsItsLines) {
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  QelBrainData_Unit* own = PlaceUnit(2, 2);
  ASSERT_NE(own, nullptr);
  // The first round's monsters come with its fight.
  QelBrainData_Unit* neutral = nullptr;
  // Steps the match until some unit brain has a table id above NEUTRAL_ID. The list is local to
  // each step, so brains from an earlier step are not looked at again.
  ASSERT_TRUE(RunUntil([&] {
    std::vector<QelBrainData*> brains;
    QelAILibInterface::GetBrains(*QelVornLibInterface::Instance().ContextObj(), eQelAIType::Unit, &brains);
    for (QelBrainData* b : brains)
      if (auto* u = dynamic_cast<QelBrainData_Unit*>(b); u && u->TableConfig() && u->TableConfig()->Ref().m_Id > QelConstants::NEUTRAL_ID)
        neutral = u;
    return neutral != nullptr;
  }, 0.05f, 2000));

  View()->ShowUnitInfo(neutral, neutral->TableConfig(), 10, true, true);
  Frame();
  ChessInfoView* panel = m_Mgr->GetUIViewInstance<ChessInfoView>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->RectWindow->SizeDelta(), (plat::Vec2{450, 220}));
  EXPECT_FALSE(panel->Items->ActiveSelf());
  EXPECT_FALSE(panel->AvatarParent->ActiveSelf());

  // The panel pointer is not fetched again, so the following checks need the same view to be
  // refilled. Everything the neutral unit hid or narrowed has to be restored.
  View()->ShowUnitInfo(own, own->TableConfig(), 10, true, true);
  Frame();
  EXPECT_EQ(panel->RectWindow->SizeDelta(), (plat::Vec2{520, 220}));
  EXPECT_TRUE(panel->Items->ActiveSelf());
  EXPECT_TRUE(panel->AvatarParent->ActiveSelf());
  const TableUnit::TableUnitStruct& row = own->TableConfig()->Ref();
  EXPECT_EQ(panel->TextStats[1]->GetText(), ChessInfoView::RangeLine(row.m_AtkRange));
  // The health line shows a whole number with the fraction cut off, so 650.9 would read 650.
  EXPECT_EQ(panel->TextStats[2]->GetText(), std::to_string(static_cast<int>(own->GetMaxHp().floatValue())));
  EXPECT_EQ(panel->UnitBrainId(), own->BrainId());
}

TEST_F(QelBattlePanelRulesMatch, TheBagShowsOneSlotPerKindItsCounterAndGreysWhenEmpty) {
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  BattleView& view = *View();
  const std::vector<int>& ids = ConfigLibInterface::Instance().GetAllItemIds();
  ASSERT_GE(ids.size(), 3u);
  const auto a = static_cast<std::int16_t>(ids[0]), b = static_cast<std::int16_t>(ids[1]), c = static_cast<std::int16_t>(ids[2]);
  auto& bag = Me()->m_DynamicStruct.m_ItemBagList;
  // Counts only the visible slots. The view keeps surplus slots in mItems and hides them, so the
  // size of that list does not tell how many kinds are shown.
  const auto activeSlots = [&] {
    int n = 0;
    for (const auto& s : view.mItems)
      if (s.Get() && s->GetGameObject().ActiveSelf()) ++n;
    return n;
  };
  const plat::GameObject& badge = view.ItemNumText->GetTransform().Parent()->GetGameObject();
  const plat::Image& button = *view.BtnItem->GetGameObject().GetComponent<plat::Image>();

  // The bag is an optional and has to hold a value before it can be assigned through the
  // dereference below.
  bag.emplace();
  *bag = {{a, 1}, {b, 3}, {c, 1}};
  for (int i = 0; i < 10; ++i) Frame();  // the counter follows every tenth frame
  EXPECT_TRUE(badge.ActiveSelf());
  // The counter is the total number of items, 1 + 3 + 1 = 5, not the 3 kinds.
  EXPECT_EQ(view.ItemNumText->GetText(), "5");
  EXPECT_EQ(button.GetColor(), plat::Color::White());
  view.OnClickItem();
  for (int i = 0; i < 9; ++i) Frame();
  ASSERT_TRUE(view.IsItemInventoryOpen());
  EXPECT_EQ(activeSlots(), 3);
  EXPECT_EQ(view.mItems[1]->ItemId, b);
  EXPECT_EQ(view.mItems[1]->TextNum->GetText(), "3");

  // Down to one kind: one slot, the others hidden and kept.
  *bag = {{c, 2}};
  view.UpdateItemInventory();
  EXPECT_EQ(activeSlots(), 1);
  EXPECT_EQ(view.mItems.size(), 3u);
  // The first slot was filled from the earlier bag and now has to show the one kind that is left.
  EXPECT_EQ(view.mItems[0]->ItemId, c);

  // Empty: the bag closes back to the shop strip, the badge goes and the button greys.
  bag->clear();
  view.UpdateItemInventory();
  // Ten frames are enough to reach the counter's next update, which the badge and the button
  // colour depend on.
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_FALSE(view.IsItemInventoryOpen());
  EXPECT_TRUE(view.CardTopParent->ActiveSelf());
  EXPECT_FALSE(badge.ActiveSelf());
  // White has a red value of 1, so anything lower shows that the button is no longer at full
  // brightness.
  EXPECT_LT(button.GetColor().r, 1);
}

TEST_F(QelBattlePanelRulesMatch, ThePickerListsTheBagTallFromFiveKindsAndEquipsThePanelsUnit) {
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  QelBrainData_Unit* own = PlaceUnit(2, 2);
  ASSERT_NE(own, nullptr);
  const std::vector<int>& ids = ConfigLibInterface::Instance().GetAllItemIds();
  ASSERT_GE(ids.size(), 5u);
  auto& bag = Me()->m_DynamicStruct.m_ItemBagList;
  bag.emplace();
  // Five different kinds with one item each: the window's height depends on the number of kinds,
  // and five is the smallest number that makes it tall.
  for (int k = 0; k < 5; ++k) (*bag)[static_cast<std::int16_t>(ids[static_cast<std::size_t>(k)])] = 1;

  View()->ShowUnitInfo(own, own->TableConfig(), 10, true, true);
  Frame();
  ChessInfoView* panel = m_Mgr->GetUIViewInstance<ChessInfoView>();
  ASSERT_NE(panel, nullptr);
  panel->ClickItemAdd();
  ChessInfoItemView& picker = *panel->ItemView;
  ASSERT_TRUE(picker.IsShowing);
  const auto shown = [&] {
    int n = 0;
    for (const auto& s : picker.mItems)
      if (s.Get() && s->GetGameObject().ActiveSelf()) ++n;
    return n;
  };
  EXPECT_EQ(shown(), 5);
  EXPECT_EQ(picker.RectWindow->SizeDelta(), ChessInfoItemView::kTallWindow);

  // Fewer kinds: the surplus slots hide, the window is short again.
  const auto item = static_cast<std::int16_t>(ids[3]);
  *bag = {{item, 1}, {static_cast<std::int16_t>(ids[4]), 2}};
  picker.Show(false);
  // Two kinds give two slots although the bag holds three items.
  EXPECT_EQ(shown(), 2);
  EXPECT_EQ(picker.RectWindow->SizeDelta(), ChessInfoItemView::kShortWindow);

  // A slot's equip button puts its item on the panel's unit.
  BattleViewItemSlot& slot = *picker.mItems[0];
  ASSERT_EQ(slot.ItemId, item);
  EXPECT_EQ(slot.fromUnit, own->BrainId());
  slot.OnClickEquip();
  // Equipping takes effect only as the match runs on, so the test steps until the unit's list is
  // filled. That list is optional, so its presence is checked before its contents.
  ASSERT_TRUE(RunUntil([&] { return own->m_DynamicStruct.ItemList() && !own->m_DynamicStruct.ItemList()->empty(); }, 0.05f, 60));
  EXPECT_EQ(own->m_DynamicStruct.ItemList()->front(), ConfigLibInterface::Instance().GetItemData(item));
  // The bag held a single one of this item, so equipping it must remove the key altogether and not
  // leave an entry behind.
  EXPECT_EQ(bag->count(item), 0u);
}

TEST_F(QelBattlePanelRulesMatch, ATapBesideThePanelOnItsBoardUnitKeepsItOpenOnEmptyGroundClosesIt) {
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  QelBrainData_Unit* own = PlaceUnit(2, 2);
  ASSERT_NE(own, nullptr);
  // Shows the unit's panel, runs a few frames and answers whether it is really up, so that the
  // taps below start from an open panel.
  const auto open = [&] {
    View()->ShowUnitInfo(own, own->TableConfig(), 10, true, true);
    for (int i = 0; i < 3; ++i) Frame();
    const ChessInfoView* panel = m_Mgr->GetUIViewInstance<ChessInfoView>();
    return panel && panel->Showing();
  };
  ASSERT_TRUE(open());
  // On the unit's body.
  auto* agent = dynamic_cast<QelAILibVornAgent_Unit*>(QelAILibVornAgent::FromAgentObject(own->m_ConstData->m_AgentObject));
  ASSERT_TRUE(agent && agent->Collider());
  const plat::Camera* cam = plat::Camera::Main(m_Engine);
  ASSERT_NE(cam, nullptr);
  // Projects the centre of the unit's collider to the screen, so the tap lands on its body
  // wherever the camera stands.
  const plat::Vec3 body = cam->WorldToScreenPoint(agent->Collider()->WorldCenter());
  Tap(0, {body.x, body.y});
  ChessInfoView* panel = m_Mgr->GetUIViewInstance<ChessInfoView>();
  ASSERT_NE(panel, nullptr) << "a tap on a board unit keeps the panel";
  EXPECT_TRUE(panel->Showing());
  // The only unit placed by this test stands at (2, 2), so this cell is empty ground.
  Tap(0, CellPoint(5, 1));
  // The view is looked up again after each tap instead of using the old pointer, because closing
  // may remove the instance. No instance and a hidden one both count as closed.
  panel = m_Mgr->GetUIViewInstance<ChessInfoView>();
  EXPECT_TRUE(!panel || !panel->Showing()) << "a tap on empty ground closes it";
}

// Follows one entry of activedSynergyDic, which holds the last tier noted for each synergy,
// through rise, repeat, fall and a second rise: 1, 1, 0, 1.
TEST_F(QelBattlePanelRulesMatch, ATierIsCelebratedOnceUntilAUnitsRemovalLowersIt) {
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  QelBrainData_Unit* own = PlaceUnit(2, 2);
  ASSERT_NE(own, nullptr);
  const TableUnit::TableUnitStruct& row = own->TableConfig()->Ref();
  ASSERT_FALSE(row.m_UnitSpec.empty());
  const eUnitSpec spec = row.m_UnitSpec[0];
  const int key = static_cast<int>(spec);
  BattleView& view = *View();
  // Placing the unit may already have noted a tier, so the record is emptied to give the first
  // call a known start.
  view.activedSynergyDic.clear();

  SetSynergies({{spec, Needed(spec, 1)}});
  view.ShowActiveSynergies(Me(), own);
  EXPECT_EQ(view.activedSynergyDic[key], 1) << "a new tier is noted (and flies)";
  view.ShowActiveSynergies(Me(), own);
  EXPECT_EQ(view.activedSynergyDic[key], 1);

  // The unit leaves the board: the tier drops and is lowered; coming back raises it again.
  SetSynergies({});
  // The synergies are cleared before this call because the noted tier is lowered to what the
  // player still has. The unit is named by its table id and level, as it is no longer on the
  // board.
  view.CheckSynergyWhenRemoveUnit(Me(), row.m_Id, row.m_Level);
  EXPECT_EQ(view.activedSynergyDic[key], 0);
  view.CheckSynergyWhenRemoveUnit(Me(), 0, row.m_Level);  // no card: nothing
  SetSynergies({{spec, Needed(spec, 1)}});
  view.ShowActiveSynergies(Me(), own);
  EXPECT_EQ(view.activedSynergyDic[key], 1);
  for (int i = 0; i < 30; ++i) Frame();  // the flights run out without trouble
}

}  // namespace
