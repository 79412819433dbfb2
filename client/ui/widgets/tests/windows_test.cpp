// The battle's small windows: the item choice (unlocking by kill ratio, taps, the phase timer),
// the tooltip (tier lines, placement, closing, background taps) and its link text, the unit
// detail window (texts, mastery bar, stars and lights, tabs, closing, the back key) and the enemy
// synergy list.
#include <gtest/gtest.h>

#include "client/services/data/CommonManager.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/widgets/BattleViewSlots.h"
#include "client/ui/widgets/CardDetailView.h"
#include "client/ui/widgets/ChooseItemView.h"
#include "client/ui/widgets/EnemySynergyView.h"
#include "client/ui/widgets/InfoPopUpView.h"
#include "client/ui/widgets/tests/widgets_support.h"
#include "config/ConfigLibInterface.h"
#include "config/TableItem.h"
#include "config/TableSynergy.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Widgets.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelExtensions.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"

namespace {

using widgettest::WidgetFixture;

// Drives the battle's small windows in a headless scene and reads their public widgets back. A
// test creates a window through m_Mgr, hands it table rows or edited player data, then taps it or
// calls its handlers and compares texts, active flags and recorded requests. Tests that read the
// local player or the level start a bot match first, because the agents and brain data come from
// it. The event handler, the home screen hooks and the mastery map outlive a test, so tests that
// set them clear them again, the hooks and handler also because they capture locals by reference.
class QelUiWidgetsWindows : public WidgetFixture {
 protected:
  // Dereferences the lookup directly, so the synergy passed in must have a row in the table.
  static const TableSynergyData& Synergy(eUnitSpec s) { return *ConfigLibInterface::Instance().GetSynergyData(s); }
};

// ---- Item choice ----

TEST_F(QelUiWidgetsWindows, KillRatiosUnlockOneToThreeOffers) {
  struct Case {
    int m_Killed, m_Total, m_Offers;
  };
  // One kill of 3 gives one offer but 1 of 2 already gives two, so the second offer unlocks above
  // a third and at or below a half. The third is still locked at 2 of 3. A total of 0 or below
  // gives no offers, whatever the kill count.
  const Case cases[] = {{0, 3, 0}, {1, 3, 1}, {1, 2, 2}, {2, 3, 2}, {3, 3, 3}, {5, 0, 0}, {2, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.m_Killed) + " of " + std::to_string(c.m_Total));
    EXPECT_EQ(ChooseItemView::RewardItemNum(ChooseItemView::KillRatio(c.m_Killed, c.m_Total)), c.m_Offers);
  }
  ChooseItemView* view = m_Mgr->CreateUIViewInstance<ChooseItemView>();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->ItemHandlers.size(), 3u);
  // 2 of 3 killed unlocks two offers, so indices 0 and 1 are open and index 2 shows its lock.
  view->SetInfo({1001, 1002, 1003}, 2, 3);
  const TableItemData* item = ConfigLibInterface::Instance().GetItemData(1002);
  // The middle offer is checked because it proves that ids and handlers are paired by position:
  // 1002 has to land at index 1.
  ChooseItemHandler& second = *view->ItemHandlers[1];
  EXPECT_EQ(second.TextTitle->GetText(), UIUtils::GetText(item->Ref().m_NameId));
  EXPECT_EQ(second.ImgIcon->GetSprite()->Name(), item->Ref().m_Icon);
  EXPECT_EQ(second.ItemQuality, item->Ref().m_Tier);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(view->ItemHandlers[i]->isUnlocked, i < 2);
    EXPECT_EQ(view->ItemHandlers[i]->LockObj->ActiveSelf(), i >= 2);
  }
  EXPECT_EQ(view->TextTitle->GetText(), "Choose your reward");
  // With at least one offer unlocked the close button is off, which leaves a choice or the timer
  // as the way out.
  EXPECT_FALSE(view->BtnClose->Enabled());
  // The default is the index the phase timer takes when nobody taps, here the first offer.
  EXPECT_EQ(view->defIdx, 0);
}

TEST_F(QelUiWidgetsWindows, AnOfferIsChosenByATapOnAnUnlockedOneOrByTheTimer) {
  // The banner check needs the local player's agent and the timer needs the level brain; both
  // exist only once a match runs.
  StartBotMatch();
  widgettest::FakeBattleView fake(m_Engine);
  widgettest::FakeBattleView* battle = &fake;
  ChooseItemView* view = m_Mgr->CreateUIViewInstance<ChooseItemView>();
  // 1 of 3 killed opens index 0 alone, so index 2 serves as the locked offer.
  view->SetInfo({1001, 1002, 1003}, 1, 3);
  // A tap on a locked offer does nothing; on the unlocked one it flies into the bag and closes.
  Tap(view->ItemHandlers[2]->GetGameObject());
  EXPECT_TRUE(battle->m_FlownItems.empty());
  EXPECT_EQ(m_Mgr->GetUIViewInstance<ChooseItemView>(), view);
  Tap(view->ItemHandlers[0]->GetGameObject());
  EXPECT_EQ(battle->m_FlownItems, std::vector<int>{1001});
  EXPECT_EQ(m_Mgr->GetUIViewInstance<ChooseItemView>(), nullptr);
  // Choosing also asks for a banner: exactly one, in its preparing form, for the local player.
  ASSERT_EQ(battle->m_Banners.size(), 1u);
  EXPECT_TRUE(battle->m_Banners[0].m_Preparing);
  EXPECT_EQ(battle->m_Banners[0].m_Player, QelAILibVornAgent_Player::Me()->BrainId());

  // The timer counts the phase down in whole seconds and takes the default offer at 0.
  const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelAILibVornAgent::ContextObj());
  ASSERT_NE(level, nullptr);
  view = m_Mgr->CreateUIViewInstance<ChooseItemView>();
  // All three are unlocked, so the default is the first one, 1004.
  view->SetInfo({1004, 1005, 1006}, 3, 3);
  // Refreshed by hand so that the text and the state time read below belong to the same moment,
  // with no frame in between.
  view->RefreshTimer();
  // The cast drops the fraction: 2.7 seconds spent counts as 2, and the text then reads 13.
  const int spent = static_cast<int>(level->m_StaticStruct.m_StateStruct.StateTime().floatValue());
  EXPECT_EQ(view->TxtPhaseTimer->GetText(), std::to_string(15 - spent));
  // Forgets the earlier tap's item, so what is recorded from here on is the timer's own choice.
  battle->m_FlownItems.clear();
  // Stops as soon as the window is gone. The bound of 400 frames at 0.1 is 40 seconds, well past
  // the 15 second count, so a timer that never fires fails the test instead of hanging it.
  for (int i = 0; i < 400 && m_Mgr->GetUIViewInstance<ChooseItemView>(); ++i) m_World.Frame(0.1f);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<ChooseItemView>(), nullptr);
  EXPECT_EQ(battle->m_FlownItems, std::vector<int>{1004});

  // Nothing killed: every offer locked, no offer chosen; the close button ends it without a fly-in.
  view = m_Mgr->CreateUIViewInstance<ChooseItemView>();
  view->SetInfo({1001, 1002, 1003}, 0, 3);
  // -1 stands for no default; 0 would name the first offer, which is locked here.
  EXPECT_EQ(view->defIdx, -1);
  EXPECT_TRUE(view->NoItemTip->ActiveSelf());
  EXPECT_EQ(view->TextTitle->GetText(), "You didn't kill any monsters.\nNo rewards");
  for (auto& h : view->ItemHandlers) EXPECT_FALSE(h->isUnlocked);
  battle->m_FlownItems.clear();
  Tap(view->BtnClose->GetGameObject());
  EXPECT_TRUE(battle->m_FlownItems.empty());
  EXPECT_EQ(m_Mgr->GetUIViewInstance<ChooseItemView>(), nullptr);
}

// ---- Tooltip ----

TEST_F(QelUiWidgetsWindows, SynergyTooltipsListTheTiersAndColourThoseTheLocalPlayerReached) {
  // Rogue needs 2, 4 and 6; Warlock 2, 4 and 0.
  const TableSynergyData& rogue = Synergy(eUnitSpec::Rogue);
  // The text keys are the description key plus a digit: 0 is the general line, 1 to 3 are the
  // tiers.
  const std::string d = rogue.Ref().m_Desc;
  auto line = [&](int i) { return UIUtils::GetText(d + std::to_string(i)); };
  EXPECT_EQ(SynergyTierLines(rogue, 2), line(0) + "\n<color=#FFDD99>" + line(1) + "</color>\n<color=#FFDD99>" + line(2) +
                                            "</color>\n" + line(3));
  EXPECT_EQ(SynergyTierLines(rogue, 0), line(0) + "\n" + line(1) + "\n" + line(2) + "\n" + line(3));
  const TableSynergyData& warlock = Synergy(eUnitSpec::Warlock);
  const std::string warlockLines = SynergyTierLines(warlock, 0);
  // The requirement of 0 drops the third tier's line, leaving the general line and two tiers,
  // joined by two line breaks.
  EXPECT_EQ(std::count(warlockLines.begin(), warlockLines.end(), '\n'), 2);
  // A copy of the row, so zeroing the requirements leaves the shared table as it was.
  TableSynergyStruct none = warlock.Ref();
  none.m_TierRequiredNum = {0, 0, 0};
  // With no tier required only the general line remains, even though tier 3 is passed in.
  EXPECT_EQ(SynergyTierLines(TableSynergyData(none), 3), UIUtils::GetText(none.m_Desc + "0"));

  // Through the window: the local player with four rogues (tier 2) gets coloured lines, the
  // opponent with the same count none.
  StartBotMatch();
  QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  QelBrainData_Player* mine = Player(me->BrainId());
  // Picks some player other than the local one: 2 when the local id is 1, otherwise 1.
  QelBrainData_Player* other = Player(me->BrainId() == 1 ? 2 : 1);
  ASSERT_TRUE(mine && other);
  // Four entries under Rogue meet the requirement of 4 but not that of 6, hence tier 2. Both
  // players get the same map, so a difference in the tooltip can only come from whose it is.
  for (QelBrainData_Player* p : {mine, other}) p->m_DynamicStruct.m_SynergyInfo = QelDynamicBrainStruct_Player::SynergyMap{
      {eUnitSpec::Rogue, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}}};
  InfoPopUpView* tip = m_Mgr->CreateUIViewInstance<InfoPopUpView>();
  ASSERT_NE(tip, nullptr);
  plat::GameObject& highlight = m_Engine.CreateObject("Highlight");
  // Starts hidden, so finding it active later proves that showing the tooltip switched it on.
  highlight.SetActive(false);
  tip->ShowFixed(mine, rogue, &highlight, 0);
  EXPECT_EQ(tip->TextTitle->GetText(), UIUtils::GetText(rogue.Ref().m_Name));
  EXPECT_EQ(tip->TextContent->GetText(), SynergyTierLines(rogue, 2));
  EXPECT_TRUE(highlight.ActiveSelf());
  EXPECT_EQ(tip->RectWindow->AnchoredPosition(), tip->FixedPosition);
  EXPECT_EQ(tip->RectWindow->Pivot(), (plat::Vec2{0.5f, 1}));
  tip->ShowFixed(other, rogue, nullptr, 0);
  EXPECT_EQ(tip->TextContent->GetText(), SynergyTierLines(rogue, 0));
  EXPECT_FALSE(highlight.ActiveSelf());  // the new show replaced the highlight
}

TEST_F(QelUiWidgetsWindows, BackgroundTapsSwitchToAnotherSynergyCellOrCloseAndCloseTheSynergyRows) {
  StartBotMatch();
  std::vector<QelDelegateCenter::Event> heard;
  std::vector<std::int64_t> ids;
  // Notes the two synergy events and their first number, and ignores other events. It captures
  // this test's vectors by reference, so it has to be removed before they go out of scope.
  QelExtensions::HandleEvent = [&](QelDelegateCenter::Event ev, std::any, std::any, std::int64_t p1, std::int64_t, std::int64_t) {
    if (ev != QelDelegateCenter::Event::ShowingSynergies && ev != QelDelegateCenter::Event::CloseSynergies) return std::int64_t{-1000};
    heard.push_back(ev);
    ids.push_back(p1);
    return std::int64_t{-1000};
  };
  widgettest::FakeBattleView battle(m_Engine);
  plat::GameObject& cell = battle.Object().GetTransform().Find("SynergyPanel/Cell")->GetGameObject();
  // The fake view keeps its cell hidden; it has to be active to receive the tap.
  cell.SetActive(true);
  widgettest::FakeSynergyCell& shown = *cell.GetComponent<widgettest::FakeSynergyCell>();
  shown.m_Synergy = eUnitSpec::Warlock;
  shown.m_PlayerBrainId = QelAILibVornAgent_Player::Me()->BrainId();
  InfoPopUpView* tip = m_Mgr->CreateUIViewInstance<InfoPopUpView>();
  tip->ShowFixed(nullptr, Synergy(eUnitSpec::Rogue), nullptr, 0);
  // A tap on another synergy cell switches the tooltip to that synergy without closing it.
  Tap(cell);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<InfoPopUpView>(), tip);
  EXPECT_EQ(tip->TextTitle->GetText(), UIUtils::GetText(Synergy(eUnitSpec::Warlock).Ref().m_Name));
  // Exactly one event: switching must not also ask for the rows to close. The check further down
  // relies on this being entry 0.
  ASSERT_EQ(heard, std::vector<QelDelegateCenter::Event>{QelDelegateCenter::Event::ShowingSynergies});
  // A tap anywhere else closes it and asks for the watched board's synergy rows to close.
  m_Engine.Service<plat::UISystem>().Update();
  // A raw touch at a screen point, since no object is the target. Press and release each get a
  // step of their own, so they arrive as separate frames.
  m_Driver.TouchDown(0, {540, 200});
  m_Driver.Step();
  m_Driver.TouchUp(0, {540, 200});
  m_Driver.Step();
  EXPECT_EQ(m_Mgr->GetUIViewInstance<InfoPopUpView>(), nullptr);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1], QelDelegateCenter::Event::CloseSynergies);
  // The event's first number names the player whose board is being watched.
  EXPECT_EQ(ids[1], QelAILibVornAgent_Level::Instance()->CurWatchingPlayerBrainId());
  QelExtensions::HandleEvent = nullptr;
  // Without a battle view a background tap leaves the tooltip.
  battle.Close();
  m_Driver.Step();
  tip = m_Mgr->CreateUIViewInstance<InfoPopUpView>();
  tip->ShowFixed("Title", "Body", nullptr, 0);
  plat::PointerEventData tap;
  // Called directly with blank pointer data, so the outcome rests on the missing battle view and
  // not on what a touch would hit.
  tip->ClickBg(tap);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<InfoPopUpView>(), tip);
}

TEST_F(QelUiWidgetsWindows, TargetPlacedTooltipsOpenUpOrDownByTheirHeight) {
  InfoPopUpView* tip = m_Mgr->CreateUIViewInstance<InfoPopUpView>();
  // 1920 / 1080 / 1.77777 is just about 1, so the limit comes to roughly 0.73 * 1920 = 1401.6.
  EXPECT_NEAR(tip->topDownHeight, 0.73f * (1920.0f / 1080 / 1.77777f * 1920), 0.1f);
  tip->Show("Title", "Body", plat::Vec3{0, 0, 0}, nullptr, 30);
  EXPECT_EQ(tip->TextContent->GetText(), "Body");
  // The pivot is read only after two frames, which give the layout time to settle the window's
  // height.
  m_Driver.Steps(2, 0.02f);
  const plat::Vec2 pivot = tip->RectWindow->Pivot();
  // A pivot of -0.3 lies below the window's bottom edge, so the window stands above its target;
  // 1.3 lies above the top edge, so it hangs below. Either is accepted here.
  EXPECT_TRUE(pivot == (plat::Vec2{0.5f, -0.3f}) || pivot == (plat::Vec2{0.5f, 1.3f}));
}

TEST_F(QelUiWidgetsWindows, InfoTextHidesBracketsAndKeepsItsLinkNearTheEnd) {
  plat::GameObject& canvas = m_Engine.CreateObject("Canvas");
  canvas.AddComponent<plat::Canvas>();
  plat::GameObject& o = m_Engine.CreateObject("Info");
  o.GetTransform().SetParent(&canvas.GetTransform(), false);
  plat::RectTransform::Of(o).SetSizeDelta({800, 200});
  InfoText& text = o.AddComponent<InfoText>();
  text.m_FontSize = 30;
  text.SetText("Follow us on [our page] for news");
  EXPECT_EQ(text.LaidOutText(), "Follow us on our page for news");
  struct Screen {
    plat::Vec2 m_Size;
    float m_Ratio;
  };
  // In each of these cases the expected ratio equals the screen height over 1920, so 2048 gives
  // about 1.067. The last size stays in force for the checks after the loop.
  for (const Screen& s : {Screen{{1080, 1920}, 1.0f}, Screen{{1440, 1920}, 1.0f}, Screen{{1536, 2048}, 2048.0f / 1920}}) {
    m_Engine.Service<plat::UISystem>().SetScreenSize(s.m_Size);
    // Reset so that one case's ratio cannot pass for the next one's result.
    text.ratio = 1;
    text.RebuildLinks();
    EXPECT_FLOAT_EQ(text.ratio, s.m_Ratio) << s.m_Size.x << "x" << s.m_Size.y;
  }
  const std::vector<plat::CharInfo> chars = text.Characters();
  ASSERT_EQ(text.bounds.size(), 1u);
  // The tenth character from the end anchors the link area. The line height is scaled by the ratio
  // left by the last screen, about 1.067.
  const float y = chars[chars.size() - 10].m_Position.y, h = text.LineHeight() * text.ratio;
  // The area reaches two scaled lines below the anchor and three above it, five lines in height.
  EXPECT_FLOAT_EQ(text.bounds[0].min.y, y - 2 * h);
  EXPECT_FLOAT_EQ(text.bounds[0].max.y, y + 3 * h);
  EXPECT_FLOAT_EQ(text.bounds[0].min.x, -500);
  // Under ten characters the first one places the link; no glyphs leave the area as it was.
  text.SetText("[Hi]");
  text.RebuildLinks();
  // "Hi" has two characters, so counting back ten would run off the front; the first character is
  // the anchor instead.
  EXPECT_FLOAT_EQ(text.bounds[0].min.y, text.Characters()[0].m_Position.y - 2 * text.LineHeight() * text.ratio);
  // Taken by value, so the next rebuild cannot change what it is compared with.
  const InfoText::Bounds2D before = text.bounds[0];
  text.SetText("[]");
  text.RebuildLinks();
  EXPECT_FLOAT_EQ(text.bounds[0].min.y, before.min.y);
  // At mid height x = 0 is inside and x = 300 is not, so the right edge lies between the two.
  EXPECT_TRUE(before.Inside({0, (before.min.y + before.max.y) / 2}));
  EXPECT_FALSE(before.Inside({300, (before.min.y + before.max.y) / 2}));

  // Drawing rebuilds the area only when the layout changed: the text, or the screen.
  auto draw = [&] {
    std::vector<plat::UIDrawItem> items;
    text.Draw(items, 1);
  };
  text.SetText("Follow us on [our page] for news");
  // The first draw after a new text may rebuild, so the mark is set only after it.
  draw();
  text.bounds[0].min.y = -12345;  // a mark a rebuild would overwrite
  draw();
  draw();
  EXPECT_EQ(text.bounds[0].min.y, -12345) << "drawn again unchanged: not rebuilt";
  text.SetText("Follow us on [our page] for all the news");
  draw();
  EXPECT_NE(text.bounds[0].min.y, -12345);
  // Marked again so that the screen change alone has to trigger the next rebuild; the text stays
  // the same.
  text.bounds[0].min.y = -12345;
  m_Engine.Service<plat::UISystem>().SetScreenSize({1080, 1920});
  draw();
  EXPECT_NE(text.bounds[0].min.y, -12345);
}

// ---- Unit detail ----

TEST_F(QelUiWidgetsWindows, MasteryLevelsGiveTheirBar) {
  struct Case {
    int m_Mastery;
    bool m_Hardcore;
    const char* m_Text;
    float m_Value;
  };
  // Up to mastery 3 the bar counts out of 3. Beyond it the first 3 are taken off and the rest
  // counts out of 6: 5 gives 2 / 6, 9 gives 6 / 6, and 12 stays full. Mastery 3 sits on the
  // border, where the hardcore flag turns 3 / 3 into 0 / 6.
  const Case cases[] = {{0, false, "0 / 3", 0},      {2, false, "2 / 3", 2.0f / 3}, {3, false, "3 / 3", 1},
                        {3, true, "0 / 6", 0},       {5, false, "2 / 6", 2.0f / 6}, {9, false, "6 / 6", 1},
                        {12, false, "6 / 6", 1}};
  for (const Case& c : cases) {
    const MasteryProgress p = MasteryBar(c.m_Mastery, c.m_Hardcore);
    EXPECT_EQ(p.m_Text, c.m_Text) << c.m_Mastery;
    EXPECT_FLOAT_EQ(p.m_Value, c.m_Value) << c.m_Mastery;
  }
  EXPECT_EQ(GeneralNumber(25), "25");
  EXPECT_EQ(GeneralNumber(0.3f), "0.3");
  EXPECT_EQ(GeneralNumber(1.25f), "1.25");
  // 0.15f has no exact binary form, yet the product has to print as a plain 15.
  EXPECT_EQ(GeneralNumber(0.15f * 100), "15");
}

TEST_F(QelUiWidgetsWindows, TheDetailWindowShowsAUnitAndLightsOnlyTheStarsItsMasteryReached) {
  CardDetailView* view = m_Mgr->CreateUIViewInstance<CardDetailView>();
  ASSERT_NE(view, nullptr);
  std::vector<bool> lights;
  CardDetailView::s_Home = {};
  CardDetailView::s_Home.m_EnableLights = [&](bool on) { lights.push_back(on); };
  bool homeEscape = false, bars = false;
  // The assignment's value is also the hook's answer, so the hook reports true, and HandleEscape
  // is expected to be true further down.
  CardDetailView::s_Home.m_HomeEscape = [&] { return homeEscape = true; };
  CardDetailView::s_Home.m_SwitchHomeView = [&](bool on) { bars = on; };
  CommonManager::Instance().m_ChampionMasteryLevel[1001] = 5;  // mastery star 2
  const auto* row = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(1001, 1);
  CardDetailView::IsHomeViewShow = true;
  // The row handed over is star 1 and no encyclopaedia row comes with it.
  view->SetUnitData(*row, nullptr);
  EXPECT_EQ(view->TxtTitle->GetText(), UIUtils::GetText("Unit_Name_1001"));
  EXPECT_EQ(view->TxtHeroTitle->GetText(), UIUtils::GetText("Unit_Title_1001"));
  EXPECT_EQ(view->TxtCoinNum->GetText(), std::to_string(row->Ref().m_Cost));
  EXPECT_EQ(view->SliderStarText->GetText(), "2 / 6");
  // Three figures from one star 1 row: the window also has to gather the values of the unit's
  // other stars.
  EXPECT_EQ(view->TxtHp->GetText(), "650/1170/2210");
  EXPECT_EQ(view->TxtDamagePower->GetText(), "37-51/67-91/127-172");
  EXPECT_EQ(view->TxtMagBlock->GetText(), "15");
  EXPECT_EQ(view->TxtPhyBlock->GetText(), "25");
  EXPECT_FALSE(view->BtnLeft->GetGameObject().ActiveSelf());  // opened from the home screen
  // Two synergies fill tabs 2 and 3; the skill tab is selected.
  EXPECT_FALSE(view->BtnDesc[1]->GetGameObject().ActiveSelf());
  EXPECT_EQ(view->specInfos[2], eUnitSpec::Troll);
  EXPECT_EQ(view->specInfos[3], eUnitSpec::Berserker);
  EXPECT_TRUE(view->BtnArrows[4]->ActiveSelf());
  EXPECT_TRUE(view->CardInfos->ActiveSelf());
  // The window opens on the star that the mastery has reached, not on the star of the row it was
  // given.
  EXPECT_EQ(view->m_Star, 2);
  EXPECT_TRUE(view->LightsOn());
  ASSERT_NE(view->Model(), nullptr);
  // Star 3 is beyond the mastery: unlit, black ambient, the unlock hint; star 2 lights it again.
  view->OnTglStar(3);
  EXPECT_FALSE(view->LightsOn());
  EXPECT_EQ(CardDetailView::s_Ambient[0].r, 0);
  EXPECT_TRUE(view->BtnUnlock->GetGameObject().ActiveSelf());
  // The labels count from 0, so index 2 belongs to star 3.
  EXPECT_EQ(view->TxtLv[2]->GetColor().r, 0);
  view->OnTglStar(2);
  EXPECT_TRUE(view->LightsOn());
  EXPECT_GT(CardDetailView::s_Ambient[0].r, 0);
  EXPECT_FALSE(view->BtnUnlock->GetGameObject().ActiveSelf());
  // Guards the index below, which would wrap around with fewer than two entries. The entry before
  // the last is the switch-off by star 3, ahead of star 2 lighting it again.
  ASSERT_GE(lights.size(), 2u);
  EXPECT_FALSE(lights[lights.size() - 2]);
  // A synergy tab: its general line and one line per tier.
  view->OnClickBtnDesc(3);
  EXPECT_TRUE(view->BtnArrows[3]->ActiveSelf());
  EXPECT_FALSE(view->BtnArrows[4]->ActiveSelf());
  // Built with tier 0, so no tier is coloured in this window.
  EXPECT_EQ(view->TxtDescDetail->GetText(), SynergyTierLines(Synergy(eUnitSpec::Berserker), 0));
  view->OnClickBtnDesc(0);
  EXPECT_TRUE(view->CardStats->ActiveSelf());
  EXPECT_FALSE(view->CardInfos->ActiveSelf());

  // Closed from the home showcase: the home bars return, the model goes back to the pool.
  const int unitBefore = CommonManager::Instance().CurrentUintId;
  BackKey();
  EXPECT_FALSE(view->GetGameObject().ActiveSelf());
  EXPECT_EQ(view->Model(), nullptr);
  EXPECT_TRUE(bars);
  EXPECT_EQ(CommonManager::Instance().CurrentUintId, unitBefore - 1);
  EXPECT_FALSE(CardDetailView::IsHomeViewShow);
  EXPECT_EQ(m_Mgr->GetUIViewInstance<CardDetailView>(), view);  // hidden, still tracked
  // The back key while it is hidden reaches the home screen.
  EXPECT_TRUE(view->HandleEscape());
  EXPECT_TRUE(homeEscape);
  CardDetailView::s_Home = {};
  // The mastery map belongs to a singleton, so the entry would otherwise reach later tests.
  CommonManager::Instance().m_ChampionMasteryLevel.erase(1001);
}

TEST_F(QelUiWidgetsWindows, TheDetailWindowStepsThroughTheEncyclopaedia) {
  // The encyclopaedia's order as the home screen hands it over: 1001, 1002, 1003 in two rows.
  TableUnit& table = ConfigLibInterface::Instance().GetTableUnit();
  const std::vector<const TableUnit::TableUnitData*> order = {table.GetUnitData(1001, 1), table.GetUnitData(1002, 1),
                                                              table.GetUnitData(1003, 1)};
  // Made-up addresses with no object behind them. They serve only to be stored and compared, so
  // code on this path must not dereference them.
  auto* rowA = reinterpret_cast<CyclopediaViewEmptyCard*>(0x10);
  auto* rowB = reinterpret_cast<CyclopediaViewEmptyCard*>(0x20);
  const std::vector<CyclopediaViewEmptyCard*> rows = {rowA, rowA, rowB};
  bool shown = false;
  // Finds the entry where both unit and row match and returns its neighbour: from 1002 in rowA,
  // next gives 1003 in rowB. At either end the result stays empty.
  CardDetailView::s_Home.m_NeighbourUnit = [&](CyclopediaViewEmptyCard* row, const TableUnit::TableUnitData& unit, bool next) {
    CardDetailView::Neighbour to;
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (order[i] != &unit || rows[i] != row) continue;
      // For i = 0 going back, the subtraction wraps around, but the i > 0 test below keeps that
      // index from being used.
      const std::size_t j = next ? i + 1 : i - 1;
      if ((next && j < order.size()) || (!next && i > 0)) to = {order[j], rows[j]};
    }
    return to;
  };
  CardDetailView::s_Home.m_ShowEncyclopaediaModels = [&](bool show) { shown = show; };
  CardDetailView* view = m_Mgr->CreateUIViewInstance<CardDetailView>();
  view->SetUnitData(*order[0], rowA);
  EXPECT_TRUE(view->BtnRight->GetGameObject().ActiveSelf());
  Tap(view->BtnRight->GetGameObject());
  EXPECT_EQ(view->m_UnitData->Ref().m_Id, 1002);
  Tap(view->BtnRight->GetGameObject());
  EXPECT_EQ(view->m_UnitData->Ref().m_Id, 1003);
  EXPECT_EQ(view->m_Parent, rowB);  // the next unit's own row
  Tap(view->BtnRight->GetGameObject());  // the last unit: nothing after it
  EXPECT_EQ(view->m_UnitData->Ref().m_Id, 1003);
  Tap(view->BtnLeft->GetGameObject());
  Tap(view->BtnLeft->GetGameObject());
  Tap(view->BtnLeft->GetGameObject());  // the first unit: nothing before it
  EXPECT_EQ(view->m_UnitData->Ref().m_Id, 1001);
  view->OnClickBtnClose();
  EXPECT_TRUE(shown);
  // The hooks refer to this test's order, rows and shown flag, so they are dropped before those go
  // away.
  CardDetailView::s_Home = {};
}

// ---- Enemy synergies ----

TEST_F(QelUiWidgetsWindows, EnemySynergiesShowTheWatchedPlayerOrTheOwnOpponent) {
  StartBotMatch();
  ASSERT_TRUE(RunToRound(2));
  widgettest::FakeBattleView battle(m_Engine);  // whose synergy cells the list shows
  EnemySynergyView* view = m_Mgr->CreateUIViewInstance<EnemySynergyView>();
  ASSERT_NE(view, nullptr);
  QelAILibVornAgent_Level* levelAgent = QelAILibVornAgent_Level::Instance();
  QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelAILibVornAgent::ContextObj());
  const std::int64_t me = QelAILibVornAgent_Player::Me()->BrainId();
  const std::int64_t other = me == 1 ? 2 : 1;
  QelBrainData_Player* mine = Player(me);
  QelBrainData_Player* theirs = Player(other);
  // Three synergies of two entries each: this yields three cells, and a count of 2 on the first.
  const QelDynamicBrainStruct_Player::SynergyMap three{{eUnitSpec::Rogue, {{1, 1}, {2, 1}}},
                                                       {eUnitSpec::Warlock, {{3, 1}, {4, 1}}},
                                                       {eUnitSpec::Troll, {{5, 1}, {6, 1}}}};
  theirs->m_DynamicStruct.m_SynergyInfo = three;

  // Watching another player: its synergies whatever the round kind; cells 95 high plus 25.
  levelAgent->SetCurWatchingPlayerBrainId(other);
  // Neutral is set on purpose: it would hide one's own board, so a visible list shows that it does
  // not matter for a watched player.
  level->m_DynamicStruct.m_IsNeutral = true;
  view->SetData();
  EXPECT_TRUE(view->GetGameObject().ActiveSelf());
  EXPECT_EQ(view->TxtName->GetText(), BattleViewSlots::GetPlayerName(theirs));
  EXPECT_FALSE(view->TxtName->m_RichText);  // a player's id as the match was given it, never markup
  ASSERT_EQ(view->itemList.size(), 3u);
  // Three cells of 95 make 285; the background adds 25 and comes to 310.
  EXPECT_FLOAT_EQ(view->SynergyContent->SizeDelta().y, 285);
  EXPECT_FLOAT_EQ(view->RtBg->SizeDelta().y, 310);
  EXPECT_EQ(view->itemList[0]->GetComponent<widgettest::FakeSynergyCell>()->m_Count, 2);

  // One's own board in a neutral round: hidden, no name.
  levelAgent->SetCurWatchingPlayerBrainId(me);
  view->SetData();
  EXPECT_FALSE(view->GetGameObject().ActiveSelf());
  EXPECT_EQ(view->TxtName->GetText(), "");
  EXPECT_TRUE(view->itemList.empty());
  // Against a player: the opponent's synergies.
  level->m_DynamicStruct.m_IsNeutral = false;
  // With one's own board watched, the list takes its player from this link.
  mine->m_DynamicStruct.m_EnemyPlayer.Set(theirs);
  view->SetData();
  EXPECT_TRUE(view->GetGameObject().ActiveSelf());
  EXPECT_EQ(view->itemList.size(), 3u);
  // An opponent without synergies hides it, its name set.
  theirs->m_DynamicStruct.m_SynergyInfo.reset();
  view->SetData();
  EXPECT_FALSE(view->GetGameObject().ActiveSelf());
  EXPECT_EQ(view->TxtName->GetText(), BattleViewSlots::GetPlayerName(theirs));
  // One's life gone: hidden.
  theirs->m_DynamicStruct.m_SynergyInfo = three;
  // The opponent's synergies were put back just before, so only the lost life can explain the
  // hidden list.
  mine->m_DynamicStruct.m_Life = QelFloat();
  view->SetData();
  EXPECT_FALSE(view->GetGameObject().ActiveSelf());
  EXPECT_FALSE(view->HandleEscape());
}

}  // namespace

// ---- Unit info ----

namespace {
TEST_F(QelUiWidgetsWindows, UnitInfoShowsACardsUnitAndClosesItself) {
  auto tmpl = m_Engine.Service<plat::Resources>().Load<plat::Template>("Prefab/View/UnitInfoView");
  ASSERT_NE(tmpl, nullptr) << "the window has a template";
  // Built straight from its template under the manager's transform, not through
  // CreateUIViewInstance as the other windows are.
  plat::GameObject& copy = plat::Instantiate(m_Engine, *tmpl, &m_Mgr->GetTransform());
  UnitInfoView* view = copy.GetComponent<UnitInfoView>();
  ASSERT_NE(view, nullptr);
  // One frame lets the new copy start up; errors about fields without a widget would be in the log
  // by then.
  m_Driver.Step();
  EXPECT_EQ(m_Driver.Log().Count(plat::LogLevel::Error), 0) << "every field finds its widget";
  ASSERT_EQ(view->Stars.size(), 3u);
  ASSERT_EQ(view->Features.size(), 5u);
  const TableUnit& units = ConfigLibInterface::Instance().GetTableUnit();
  const TableUnit::TableUnitData* row = nullptr;
  // There is no break, so the last unit whose star 2 row has exactly two synergies is used. Both
  // numbers matter to the star and feature counts below.
  for (int id : units.GetUnitIdList())
    if (const auto* r = units.GetUnitData(id, 2); r != nullptr && r->Ref().m_UnitSpec.size() == 2) row = r;
  ASSERT_NE(row, nullptr);
  view->SetData(*row, nullptr);
  const auto& r = row->Ref();
  EXPECT_EQ(view->TxtName->GetText(), r.m_Name) << "the row's name as it is";
  auto shown = [](const std::vector<plat::Ref<plat::GameObject>>& list) {
    int n = 0;
    for (const auto& o : list) n += o->ActiveSelf() ? 1 : 0;
    return n;
  };
  EXPECT_EQ(shown(view->Stars), 2);
  EXPECT_EQ(shown(view->Features), 4) << "two synergies and two more frames";
  EXPECT_NE(view->ImgIcon->GetTexture(), nullptr);
  // Both casts cut off the fraction, so a power of 37.9 would be expected as 37.
  EXPECT_EQ(view->TxtDamage->GetText(), std::to_string(static_cast<int>(r.m_PhysicPower_Low)) + "-" +
                                            std::to_string(static_cast<int>(r.m_PhysicPower_High)));
  const std::string hp = std::to_string(static_cast<int>(r.m_HP));
  EXPECT_EQ(view->TxtHp->GetText(), hp + "/" + hp);
  EXPECT_EQ(view->TxtMp->GetText(), "100/100");
  EXPECT_EQ(view->ImgHp->FillAmount(), 1.0f);
  // The second button hides the feature detail; the close button closes the window.
  Tap(view->BtnHideDetail->GetGameObject());
  EXPECT_FALSE(view->FeatureDetail->ActiveSelf());
  // The reference turns false once the window is destroyed. After the tap it is the thing to ask,
  // since the raw pointer may dangle.
  plat::Ref<UnitInfoView> ref(view);
  Tap(view->BtnClose->GetGameObject());
  m_Driver.Step();
  EXPECT_FALSE(ref);
}
}  // namespace
