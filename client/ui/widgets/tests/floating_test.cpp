// The head-up layer: board widgets by side and id through the status events, their pools,
// following by the main camera, bench widgets, the momentary synergy row and critical numbers.
#include <gtest/gtest.h>

#include "client/ui/widgets/BattleViewSlots.h"
#include "client/ui/widgets/FloatingView.h"
#include "client/ui/widgets/tests/widgets_support.h"
#include "config/ConfigLibInterface.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"

namespace {

using E = QelDelegateCenter::Event;
using Board = FloatingView::BoardStatus;

class QelUiWidgetsFloating : public widgettest::WidgetFixture {
 protected:
  QelUiWidgetsFloating() {
    plat::GameObject& cam = m_Engine.CreateObject("MainCamera");
    cam.SetTag("MainCamera");
    cam.AddComponent<plat::Camera>().SetFieldOfView(45);
    cam.GetTransform().SetPosition({0, 8, -10});
    cam.GetTransform().LookAt({0, 0, 0});
    m_View = m_Mgr->CreateUIViewInstance<FloatingView>();
  }
  // The table's row, or one made here for an id the table lacks (a neutral 10000).
  const TableUnit::TableUnitData& Row(int id, int level) {
    if (const TableUnit::TableUnitData* row = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(id, level)) return *row;
    TableUnit::TableUnitStruct s;
    s.m_Id = static_cast<std::int16_t>(id);
    s.m_Level = static_cast<std::int16_t>(level);
    s.m_Height = 1.5f;
    m_MadeRows.push_back(std::make_unique<TableUnit::TableUnitData>(s));
    return *m_MadeRows.back();
  }
  std::vector<std::unique_ptr<TableUnit::TableUnitData>> m_MadeRows;
  // A unit stand-in at a place on the board.
  plat::Transform& Unit(plat::Vec3 at) {
    plat::GameObject& o = m_Engine.CreateObject("Unit");
    o.GetTransform().SetPosition(at);
    return o.GetTransform();
  }
  static bool Shown(plat::Component* c) { return c && c->GetGameObject().ActiveInHierarchy(); }
  static bool ParentShown(plat::Component* c) {
    return c && c->GetTransform().Parent()->GetGameObject().ActiveSelf() && c->GetGameObject().ActiveSelf();
  }
  FloatingView* m_View = nullptr;
};

TEST_F(QelUiWidgetsFloating, BoardWidgetsShowByIdAndSideUntilTheFightAndEndWithTheirUnits) {
  ASSERT_NE(m_View, nullptr);
  struct Case {
    const char* m_What;
    int m_Id, m_Level;
    bool m_SidePlayer;
    bool m_VisibleBefore, m_BarsBefore, m_StarsBefore;  // before BattleStart
    bool m_Mana;                                         // after BattleStart
    bool m_LevelBg;
  };
  const Case cases[] = {
      {"own level 2 before the fight: stars only", 1001, 2, true, true, false, true, true, true},
      {"own level 1: neither stars nor background", 1001, 1, true, true, false, false, true, false},
      {"enemy card unit: bars at once", 1001, 3, false, true, true, false, true, true},
      {"neutral 10000: HP but never mana", 10000, 1, false, true, true, false, false, false},
      {"monster 10001 and above: hidden until the fight", 10001, 1, false, false, true, false, false, false},
  };
  std::int64_t brain = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_What);
    const TableUnit::TableUnitData& row = Row(c.m_Id, c.m_Level);
    m_View->CreateUnitStatus(Unit({0, 0, 0}), ++brain, c.m_SidePlayer, row);
    Board* w = m_View->BoardWidget(brain);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->m_imgHp.Get() && w->m_imgMp.Get() && w->m_imgChannel.Get() && w->m_imgLevelbg.Get() && w->m_imgStar1.Get() &&
                w->m_imgStar2.Get() && w->m_imgStar3.Get());
    EXPECT_EQ(w->Root().ActiveSelf(), c.m_VisibleBefore);
    EXPECT_EQ(ParentShown(w->m_imgHp.Get()), c.m_BarsBefore);
    EXPECT_EQ(Shown(c.m_Level == 3 ? w->m_imgStar3.Get() : w->m_imgStar2.Get()), c.m_StarsBefore && w->Root().ActiveSelf());
    EXPECT_FALSE(w->m_imgStar1->GetGameObject().ActiveSelf());
    EXPECT_EQ(w->m_imgHp->GetSprite(), c.m_SidePlayer ? m_View->m_SpeALlyHpBar : m_View->m_SpeEnemyHpBar);
    m_View->HandleStatusEvt(E::BattleStart, 0, 0, brain);
    EXPECT_TRUE(w->Root().ActiveSelf());
    EXPECT_TRUE(ParentShown(w->m_imgHp.Get()));
    EXPECT_EQ(ParentShown(w->m_imgMp.Get()), c.m_Mana);
    EXPECT_FALSE(w->m_imgStar2->GetGameObject().ActiveSelf());
    EXPECT_FALSE(w->m_imgStar3->GetGameObject().ActiveSelf());
    EXPECT_EQ(w->m_imgLevelbg->Enabled(), c.m_LevelBg);
    // Fresh bars: full HP, no mana, the channel bar hidden.
    EXPECT_FLOAT_EQ(w->m_imgHp->FillAmount(), 1);
    EXPECT_FLOAT_EQ(w->m_imgMp->FillAmount(), 0);
    EXPECT_FALSE(ParentShown(w->m_imgChannel.Get()));
  }
}

TEST_F(QelUiWidgetsFloating, StatusEventsFillBarsAndAnHpOfZeroOrADestroyedAgentGivesTheWidgetBack) {
  m_View->CreateUnitStatus(Unit({1, 0, 1}), 7, true, Row(1001, 1));
  Board* w = m_View->BoardWidget(7);
  ASSERT_NE(w, nullptr);
  m_View->HandleStatusEvt(E::HpChange, 300, 400, 7);
  EXPECT_FLOAT_EQ(w->m_imgHp->FillAmount(), 0.75f);
  m_View->HandleStatusEvt(E::MpChange, 25, 100, 7);
  EXPECT_FLOAT_EQ(w->m_imgMp->FillAmount(), 0.25f);
  // A channel shows while it runs and goes when the time spent reaches its length.
  m_View->HandleStatusEvt(E::Channel, 1, 4, 7);
  EXPECT_TRUE(ParentShown(w->m_imgChannel.Get()));
  EXPECT_FLOAT_EQ(w->m_imgChannel->FillAmount(), 0.25f);
  m_View->HandleStatusEvt(E::Channel, 4.5f, 4, 7);
  EXPECT_FALSE(ParentShown(w->m_imgChannel.Get()));
  // A maximum of 0 empties the bar instead of dividing by it.
  m_View->HandleStatusEvt(E::MpChange, 10, 0, 7);
  EXPECT_FLOAT_EQ(w->m_imgMp->FillAmount(), 0);
  m_View->HandleStatusEvt(E::ShowUILevelStar, 0, 0, 7, nullptr, nullptr, 3);
  EXPECT_TRUE(w->m_imgStar3->GetGameObject().ActiveSelf());
  EXPECT_FALSE(w->m_imgLevelbg->Enabled());
  // Events for units without a widget and other events change nothing.
  m_View->HandleStatusEvt(E::HpChange, 0, 100, 999);
  m_View->HandleStatusEvt(E::GameEnd, 0, 100, 7);
  EXPECT_EQ(m_View->BoardWidget(7), w);

  // HP exactly 0: the widget goes back to the pool, later events for the id do nothing.
  m_View->HandleStatusEvt(E::HpChange, 0, 400, 7);
  EXPECT_EQ(m_View->BoardWidget(7), nullptr);
  EXPECT_FALSE(w->Root().ActiveSelf());
  EXPECT_EQ(m_View->PooledCount(FloatingView::eBoardStatus), 1u);
  m_View->HandleStatusEvt(E::MpChange, 50, 100, 7);
  EXPECT_FLOAT_EQ(w->m_imgMp->FillAmount(), 0);

  // The pooled widget serves the next unit; a second creation for one id gives the first back
  // to the pool (last in, first out: it is taken again at once) and keeps one registered.
  m_View->CreateUnitStatus(Unit({0, 0, 0}), 8, false, Row(1001, 1));
  EXPECT_EQ(m_View->BoardWidget(8), w);
  EXPECT_EQ(m_View->PooledCount(FloatingView::eBoardStatus), 0u);
  m_View->HandleStatusEvt(E::HpChange, 100, 400, 8);
  m_View->CreateUnitStatus(Unit({0, 0, 0}), 8, false, Row(1001, 2));
  EXPECT_EQ(m_View->BoardWidget(8), w);
  EXPECT_FLOAT_EQ(w->m_imgHp->FillAmount(), 1);  // initialised afresh
  EXPECT_EQ(m_View->BoardWidgets().size(), 1u);
  EXPECT_EQ(m_View->PooledCount(FloatingView::eBoardStatus), 0u);
  m_View->HandleStatusEvt(E::AgentDestroy, 0, 0, 8);
  EXPECT_TRUE(m_View->BoardWidgets().empty());
  EXPECT_EQ(m_View->PooledCount(FloatingView::eBoardStatus), 1u);
}

TEST_F(QelUiWidgetsFloating, WidgetsFollowTheirUnitThroughTheMainCamera) {
  plat::Transform& unit = Unit({2, 0, 1});
  const TableUnit::TableUnitData& row = Row(1001, 1);
  m_View->CreateUnitStatus(unit, 5, true, row);
  m_Driver.Step();
  Board* w = m_View->BoardWidget(5);
  const plat::Vec2 size = plat::RectTransform::Of(m_View->GetGameObject()).Size();
  ASSERT_GT(size.x, 0);
  auto expected = [&] {
    const plat::Vec3 v = plat::Camera::Main(m_Engine)->WorldToViewportPoint(unit.Position() + plat::Vec3{0, row.Ref().m_Height, 0});
    return plat::Vec3{(v.x - 0.5f) * size.x, (v.y - 0.5f) * size.y, v.z};
  };
  auto near = [](plat::Vec3 a, plat::Vec3 b) { return (a - b).Length() < 0.01f; };
  EXPECT_TRUE(near(w->Root().GetTransform().LocalPosition(), expected()));
  unit.SetPosition({-3, 0, 4});
  m_Driver.Step();
  EXPECT_TRUE(near(w->Root().GetTransform().LocalPosition(), expected()));
  // A unit that went away leaves its widget where it stood.
  const plat::Vec3 last = w->Root().GetTransform().LocalPosition();
  m_Engine.Destroy(&unit.GetGameObject());
  m_Driver.Steps(2, 0.1f);
  EXPECT_TRUE(near(w->Root().GetTransform().LocalPosition(), last));
}

TEST_F(QelUiWidgetsFloating, BenchWidgetsShowStarsStackMarkersAndSynergyRows) {
  plat::Transform& model = Unit({0, 0, -1});
  m_View->CreateBenchStatus({1001, 2}, model, 0, 1);
  auto* bench = m_View->BenchWidget(0);
  ASSERT_NE(bench, nullptr);
  EXPECT_TRUE(bench->m_tranStar_2->GetGameObject().ActiveSelf());
  EXPECT_FALSE(bench->m_tranStar_3->GetGameObject().ActiveSelf());
  EXPECT_FALSE(bench->m_tranStacking->GetGameObject().ActiveSelf());  // a stack of 1
  m_View->RefreshBenchNum(0, 2);
  EXPECT_TRUE(bench->m_tranStacking->GetGameObject().ActiveSelf());
  m_View->RefreshBenchNum(0, 1);
  EXPECT_FALSE(bench->m_tranStacking->GetGameObject().ActiveSelf());
  m_View->RefreshBenchNum(9, 3);  // no widget there: nothing

  // The synergy rows of every bench widget, lit for the target only.
  const TableUnit::TableUnitData& row = Row(1001, 2);
  const TableSynergyData* target = ConfigLibInterface::Instance().GetSynergyData(row.Ref().m_UnitSpec.back());
  m_View->SwitchBenchSynergies(true, target);
  const std::size_t n = row.Ref().m_UnitSpec.size();
  for (std::size_t i = 0; i < 3; ++i) {
    plat::Image* icon = bench->GetSynergyIcon(static_cast<int>(i));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->GetGameObject().ActiveSelf(), i < n);
    if (i >= n) continue;
    EXPECT_EQ(icon->GetSprite()->Name(), ConfigLibInterface::Instance().GetSynergyData(row.Ref().m_UnitSpec[i])->Ref().m_Icon);
    EXPECT_EQ(icon->GetColor().r, i == n - 1 ? 1.0f : 0.5f);
  }
  m_View->SwitchBenchSynergies(false, nullptr);
  EXPECT_FALSE(bench->GetSynergyIcon(0)->GetTransform().Parent()->GetGameObject().ActiveSelf());

  // A card whose unit row is missing stands at height 0; a new card in the slot replaces the widget.
  m_View->CreateBenchStatus({9999, 1}, model, 1, 1);
  ASSERT_NE(m_View->BenchWidget(1), nullptr);
  m_View->CreateBenchStatus({1001, 1}, model, 0, 1);
  EXPECT_EQ(m_View->PooledCount(FloatingView::eBenchStatus), 0u);  // the old one was reused at once
  m_View->RemoveBenchStatus(0);
  m_View->RemoveBenchStatus(0);
  EXPECT_EQ(m_View->BenchWidget(0), nullptr);
  EXPECT_EQ(m_View->PooledCount(FloatingView::eBenchStatus), 1u);
}

TEST_F(QelUiWidgetsFloating, MomentarySynergyRowsFadeAfterFiveSecondsUnlessTheRowIsShownMeanwhile) {
  widgettest::FakeBattleView battle(m_Engine);
  const TableUnit::TableUnitData& row = Row(1001, 1);
  m_View->CreateUnitStatus(Unit({0, 0, 0}), 3, true, row);
  m_View->CreateUnitStatus(Unit({1, 0, 0}), 4, true, row);
  Board* a = m_View->BoardWidget(3);
  Board* b = m_View->BoardWidget(4);
  auto rowShown = [](Board* w) { return w->GetSynergyIcon(0)->GetTransform().Parent()->GetGameObject().ActiveSelf(); };
  m_View->ShowSynergyMomentarily(3, &row);
  m_View->ShowSynergyMomentarily(4, &row);
  m_View->ShowSynergyMomentarily(99, &row);  // no widget: nothing
  EXPECT_TRUE(rowShown(a));
  EXPECT_TRUE(a->IsShowingMomentarily());
  EXPECT_EQ(battle.m_Highlighted, row.Ref().m_UnitSpec);
  EXPECT_EQ(m_View->GetSynergyIcon(3, 0), a->GetSynergyIcon(0));
  EXPECT_EQ(m_View->GetSynergyIcon(99, 0), nullptr);
  // Shown for the board's synergy panel meanwhile: the momentary fade-out is cancelled.
  m_View->HandleStatusEvt(E::ShowingSynergies, 0, 0, 4, nullptr, &row);
  m_Driver.Steps(60, 0.1f);  // 6 s
  EXPECT_FALSE(rowShown(a));
  EXPECT_TRUE(rowShown(b));
  EXPECT_TRUE(battle.m_Highlighted.empty());
  m_View->HandleStatusEvt(E::CloseSynergies, 0, 0, 4);
  EXPECT_FALSE(rowShown(b));
}

TEST_F(QelUiWidgetsFloating, CriticalNumbersShowTheWholeDamageJumpAndGoBackToThePoolAfterASecond) {
  plat::Transform& unit = Unit({0, 0, 0});
  m_View->ShowCriticalPopup(unit, 99.9f, 1.5f);
  m_View->ShowCriticalPopup(unit, -3.7f, 1.5f);
  ASSERT_EQ(m_View->Popups().size(), 2u);
  EXPECT_EQ(m_View->Popups()[0]->m_txtPopup->GetText(), "99");
  EXPECT_EQ(m_View->Popups()[1]->m_txtPopup->GetText(), "-3");
  plat::Text* text = m_View->Popups()[0]->m_txtPopup.Get();
  m_Driver.Steps(6, 0.1f);  // the jump ended: the text stands at one of the destinations, fading
  EXPECT_GT(text->GetTransform().LocalPosition().y, 80);
  EXPECT_LT(text->GetColor().a, 1);
  m_Driver.Steps(6, 0.1f);
  EXPECT_TRUE(m_View->Popups().empty());
  EXPECT_EQ(m_View->PooledCount(FloatingView::eCriticalPopup), 2u);
  // A reused number starts opaque at the unit again.
  m_View->ShowCriticalPopup(unit, 12, 1);
  EXPECT_EQ(m_View->Popups()[0]->m_txtPopup->GetColor().a, 1);
  EXPECT_EQ(m_View->Popups()[0]->m_txtPopup->GetText(), "12");
  EXPECT_FALSE(m_View->HandleEscape());
}

}  // namespace
