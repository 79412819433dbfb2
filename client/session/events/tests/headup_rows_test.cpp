// The handler's head-up, item and synergy rows: what they decide from their tables (the equip
// effect's suffix, the Homunculi tiers that mark a unit), the item drop's selection and its pick
// view in a running offline match, and a channel bar that hides once its time passed its
// duration.
#include <gtest/gtest.h>

#include <set>

#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/tests/battle_support.h"
#include "client/session/BattleFlow.h"
#include "client/session/HpBar.h"
#include "client/session/events/QelEditorEventHandler.h"
#include "client/session/events/QelEventRows.h"
#include "client/effects/FxSkill.h"
#include "client/effects/SkillEffects.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "platform/assets/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "scene/agents/QelAILibVornAgentFactory.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace {

using E = QelDelegateCenter::Event;

TEST(QelHeadUpRows, TheEquipEffectAndTheEternalMarksFollowTheirTables) {
  const struct {
    std::int16_t id;
    const char* name;
  } equips[] = {{0, "fx_OnEquipItem_1"},    {500, "fx_OnEquipItem_1"},  {1999, "fx_OnEquipItem_1"},
                {2500, "fx_OnEquipItem_2"}, {3000, "fx_OnEquipItem_3"}, {4999, "fx_OnEquipItem_4"},
                {9000, "fx_OnEquipItem_4"}, {-300, "fx_OnEquipItem_1"}};
  for (const auto& c : equips) EXPECT_EQ(qelrows::EquipEffectName(c.id), c.name) << c.id;

  const struct {
    int tier;
    bool homunculi, marked;
  } tiers[] = {{0, true, false}, {0, false, false}, {1, true, true},  {1, false, false},
               {2, true, true},  {2, false, true},  {3, true, false}, {-1, true, false}};
  for (const auto& c : tiers) EXPECT_EQ(qelrows::EternalMarks(c.tier, c.homunculi), c.marked) << c.tier << " " << c.homunculi;
}

class QelHeadUpRowsMatch : public battletest::BattleFixture {
 protected:
  std::int64_t Handle(E ev, std::any obj, std::int64_t p1 = 0, std::int64_t p2 = 0, std::int64_t p3 = 0) {
    return QelEditorEventHandler::HandleEvent(ev, std::move(obj), {}, p1, p2, p3);
  }
  int DropWidgetsShown() const {
    int n = 0;
    for (const auto& w : View()->droppingItems)
      if (const plat::RectTransform* rt = w.RtTrans.Get(); rt && rt->GetGameObject().ActiveSelf()) ++n;
    return n;
  }
  void TearDown() override {
    QelAILibVornAgentFactory::s_AgentCreatedCallback = nullptr;
    BattleFixture::TearDown();
  }
};

TEST_F(QelHeadUpRowsMatch, ADropSelectsAtMostThreeOfTheKilledNeutralsItemsAndShowsThemOnlyFromTwoDrops) {
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  QelBrainData_Player* me = Me();
  auto& d = me->m_DynamicStruct;
  const std::vector<std::int16_t> drops = {1001, 1002, 1003, 1004, 1005};
  struct Case {
    int killed;
    std::vector<std::int16_t> dropped;
    std::int64_t announced;
    std::vector<std::int16_t> selected;
    int shown;
  } cases[] = {
      {1, drops, 5, {1001, 1002, 1003}, 3},
      {2, drops, 2, {1001, 1002}, 2},
      {0, drops, 5, {0, 0, 0}, 0},        // no kill: zero ids, nothing to show
      {1, {1001}, 1, {1001}, 0},          // one drop: chosen without the pick view
      {1, {1001, 1002}, 0, {}, 0},        // nothing announced
      {1, {1001, 1002}, 3, {1001, 1002, 0}, 2},  // more announced than dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.killed << " kills, " << c.dropped.size() << " drops, " << c.announced << " announced");
    // The widgets of the case before have flown into the bag.
    ASSERT_TRUE(RunUntil([this] { return DropWidgetsShown() == 0; }, 0.1f, 40));
    d.m_KilledNeutralNum = static_cast<std::int16_t>(c.killed);
    d.m_NeutralDropItems = c.dropped;
    EXPECT_EQ(qelrows::DropItemSelection(*me, c.announced), c.selected);
    Handle(E::DropItems, std::any(static_cast<QelBrainData*>(me)), c.announced);
    EXPECT_EQ(DropWidgetsShown(), c.shown);
    // Side by side, 200 apart around the middle of the selection: -100, 100 for two, -200, 0,
    // 200 for three (also when its last id has no item).
    const int n = static_cast<int>(c.selected.size());
    for (int i = 0; i < c.shown; ++i)
      EXPECT_FLOAT_EQ(View()->droppingItems[static_cast<std::size_t>(i)].RtTrans->AnchoredPosition().x, 100.0f * (2 * i + 1 - n)) << i;
  }
}

TEST_F(QelHeadUpRowsMatch, AChannelWhoseTimePassedItsDurationHidesTheBarAndOtherBrainsChangeNoBar) {
  // Units carry the bar their template would bring.
  QelAILibVornAgentFactory::s_AgentCreatedCallback = [](QelAILibVornAgent& agent) {
    auto* unit = dynamic_cast<QelAILibVornAgent_Unit*>(&agent);
    auto tmpl = agent.GetEngine().Service<plat::Resources>().Load<plat::Template>(HpBar::kStandInTemplate);
    if (!unit || !tmpl) return;
    plat::GameObject& bar = plat::Instantiate(agent.GetEngine(), *tmpl, &agent.GetTransform());
    unit->HpBarController = bar.GetComponent<HpBar>();
  };
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  BattleFlow::Instance()->DeployUnit(0, 2, 2, false);
  QelBrainData_Unit* unit = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    for (const auto& u : *Me()->m_DynamicStruct.BoardUnitInfoList())
      unit = dynamic_cast<QelBrainData_Unit*>(u.m_BrainInfo.Get(QelVornLibInterface::Instance().ContextObj()));
    return unit != nullptr;
  }, 0.05f, 60));
  auto* agent = qelrows::AgentOf<QelAILibVornAgent_Unit>(unit);
  ASSERT_NE(agent, nullptr);
  auto* bar = dynamic_cast<HpBar*>(agent->HpBarController.Get());
  ASSERT_NE(bar, nullptr);
  plat::GameObject* channel = bar->ChannelObj.Get();
  ASSERT_NE(channel, nullptr);
  const std::any obj(static_cast<QelBrainData*>(unit));
  const auto raw = [](float v) { return QelFloat(v).i(); };

  Handle(E::Channel, obj, 0, raw(2), raw(1));
  EXPECT_TRUE(channel->ActiveSelf());
  Handle(E::Channel, obj, 0, raw(2), raw(2));  // exactly at the end: still full
  EXPECT_TRUE(channel->ActiveSelf());
  Handle(E::Channel, obj, 0, raw(2), raw(2.05f));
  EXPECT_FALSE(channel->ActiveSelf());

  // The same event for the player's brain (not a unit) leaves the bar alone.
  Handle(E::Channel, obj, 0, raw(2), raw(1));
  ASSERT_TRUE(channel->ActiveSelf());
  Handle(E::Channel, std::any(static_cast<QelBrainData*>(Me())), 0, raw(2), raw(3));
  EXPECT_TRUE(channel->ActiveSelf());
}

TEST_F(QelHeadUpRowsMatch, ACastSkillsEffectClassIsStartedOnItsPlacedEffectAndKept) {
  StartMatch();
  // Fights until a skill whose effect template carries a class is cast: its agent keeps the class
  // found on its effect object, and an area effect took the skill's radius.
  QelAILibVornAgent_Skill* found = nullptr;
  QelBrainData_Skill* skill = nullptr;
  std::set<int> seen;
  ASSERT_TRUE(RunUntil([&] {
    std::vector<QelBrainData*> brains;
    QelAILibInterface::GetBrains(*QelVornLibInterface::Instance().ContextObj(), eQelAIType::Skill, &brains);
    for (QelBrainData* b : brains) {
      auto* s = dynamic_cast<QelBrainData_Skill*>(b);
      auto* agent = s ? qelrows::AgentOf<QelAILibVornAgent_Skill>(s) : nullptr;
      if (!agent || !s->TableConfig()) continue;
      seen.insert(static_cast<int>(s->TableConfig()->Ref().SkillId));
      if (agent->m_FxSkill.Get()) {
        found = agent;
        skill = s;
      }
    }
    return found != nullptr;
  }, 0.1f, 6000)) << "skills cast: " << seen.size();
  plat::Transform* effect = found->GetEffectTransformByUId(found->m_EffectUid);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(found->m_FxSkill.Get(), effect->GetGameObject().GetComponent<FxSkill>());
  if (auto* size = dynamic_cast<FxSkillSize*>(found->m_FxSkill.Get())) {
    EXPECT_FLOAT_EQ(size->m_Radius, skill->TableConfig()->Ref().Radius);
    EXPECT_FLOAT_EQ(effect->LocalScale().x, size->m_Radius);
  }
}

}  // namespace
