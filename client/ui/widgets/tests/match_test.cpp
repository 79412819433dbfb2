// The head-up bars of a bot match watched through the scene layer in the battle scene: on
// sampled frames every shown living unit has exactly one widget, on the pane of the board it
// stands on, whose HP fill is its brain's HP over its maximum; widgets go with their units; a
// neutral round's drops open the item choice, which the phase's timer closes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "client/ui/framework/TextManager.h"
#include "client/ui/widgets/ChooseItemView.h"
#include "client/ui/widgets/FloatingView.h"
#include "client/ui/widgets/HeadUpEvents.h"
#include "client/ui/widgets/tests/widgets_support.h"
#include "platform/render/Camera.h"
#include "platform/storage/Settings.h"
#include "platform/ui/Graphic.h"
#include "scene/agents/QelAILibVornAgentModelRoot.h"
#include "scene/battle/QelBattleWatch.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace {

TEST(QelUiWidgetsMatch, EveryShownUnitHasOneBarThatFollowsItsHitPoints) {
  plat::Log::SetEchoToStderr(false);
  plat::Engine engine;
  plat::MemorySettings settings;
  std::string error;
  const char* dir = std::getenv("QEL_DATA_DIR");
  ASSERT_TRUE(dir && QelBattleWatch::PrepareEngine(engine, dir, settings, error)) << error;
  QelWatchUnitMarker::s_HealthBar = false;
  UIMgr* mgr = widgettest::PrepareUi(engine);
  HeadUpPanes& panes = engine.CreateObject("HeadUp").AddComponent<HeadUpPanes>();
  QelExtensions::HandleEvent = [&panes](QelDelegateCenter::Event ev, std::any o1, std::any o2, std::int64_t p1, std::int64_t p2,
                                        std::int64_t p3) -> std::int64_t {
    panes.Handle(ev, o1, o2, p1, p2, p3);
    return -1000;
  };
  const int seats = 2;
  QelBattleWatch& watch = QelBattleWatch::Start(engine, {"-1", "-2"});
  watch.FrameBoards();
  std::vector<plat::Camera*> cameras;
  for (int s = 1; s <= seats; ++s) cameras.push_back(engine.Find("WatchCamera" + std::to_string(s))->GetComponent<plat::Camera>());
  panes.SetPanes(cameras);
  ASSERT_EQ(panes.Views().size(), 2u);

  int sampled = 0, checkedWidgets = 0, fills = 0, deaths = 0;
  bool choiceSeen = false;
  const QelContext* ctx = nullptr;
  std::set<std::int64_t> everShown;
  // Frames of 0.2 s: four ticks each.
  for (int frame = 0; frame < 20000 && !watch.Ended(); ++frame) {
    engine.Step(0.2f);
    if (mgr->GetUIViewInstance<ChooseItemView>()) choiceSeen = true;
    ctx = QelVornLibInterface::Instance().ContextObj();
    const QelBrainData_Level* level = ctx ? QelBrainData_Level::GetLevelBrain(ctx) : nullptr;
    // Once the item choice of the first neutral round came and enough bars were seen.
    if (level && level->m_DynamicStruct.m_Round >= 2 && choiceSeen && checkedWidgets > 200) break;
    if (frame % 5 != 0 || !ctx) continue;
    ++sampled;
    std::vector<QelBrainData*> brains;
    QelAILibInterface::GetBrains(*ctx, eQelAIType::Unit, &brains);
    std::set<std::int64_t> living;
    for (QelBrainData* b : brains) {
      auto* unit = dynamic_cast<QelBrainData_Unit*>(b);
      auto* agent = unit ? dynamic_cast<QelAILibVornAgent_Unit*>(QelAILibVornAgent::FromAgentObject(unit->m_ConstData->m_AgentObject)) : nullptr;
      if (!agent || unit->Hp() <= QelFloat()) continue;
      living.insert(unit->BrainId());
      // A summoned enemy gets its bar once its presentation shows it.
      const QelAILibVornAgentModelRoot* root = agent->ModelRoot();
      if (!root || !root->GetGameObject().ActiveInHierarchy()) continue;
      int found = 0;
      const FloatingView::BoardStatus* widget = nullptr;
      for (std::size_t v = 0; v < panes.Views().size(); ++v)
        if (auto* w = panes.Views()[v]->BoardWidget(unit->BrainId())) {
          ++found;
          widget = w;
          EXPECT_EQ(static_cast<std::int64_t>(v + 1), unit->PlayerBrain()->BrainId()) << "the widget is on its board's pane";
        }
      ASSERT_EQ(found, 1) << "unit " << unit->BrainId() << " at frame " << frame;
      EXPECT_EQ(widget->Bound(), &agent->GetTransform());
      const float want = (unit->Hp() / unit->GetMaxHp()).floatValue();
      EXPECT_NEAR(widget->m_imgHp->FillAmount(), std::min(want, 1.0f), 1e-3f) << "unit " << unit->BrainId();
      if (want < 0.999f) ++fills;
      everShown.insert(unit->BrainId());
      ++checkedWidgets;
    }
    // No widget outlives its unit.
    for (auto& view : panes.Views())
      for (const auto& [id, w] : view->BoardWidgets()) {
        if (!living.count(id)) ++deaths;
        EXPECT_TRUE(living.count(id)) << "a widget stayed for unit " << id << " at frame " << frame;
      }
  }
  EXPECT_GT(sampled, 20);
  EXPECT_GT(checkedWidgets, 200);
  EXPECT_GT(fills, 10) << "some bars were seen part-filled";
  EXPECT_GT(everShown.size(), 6u);
  EXPECT_TRUE(choiceSeen) << "a neutral round's drops opened the item choice";
  EXPECT_EQ(deaths, 0);
  QelExtensions::HandleEvent = nullptr;
  QelWatchUnitMarker::s_HealthBar = true;
  engine.Destroy(&watch.GetGameObject());
  engine.Step(0);
  QelVornLibInterface::Instance().Reset(nullptr);
  QelVornLibInterface::Instance().SetHost({});
  TextManager::Instance().Clear();
}

}  // namespace
