// The battle view without touches: the shop strip's slots, the combine hint, the price colours,
// the sell overlay, the back key, player names, and the slots it fills for the widgets.
#include <gtest/gtest.h>

#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewSynergy.h"
#include "client/battle_screens/CardHandler.h"
#include "client/battle_screens/tests/battle_support.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/widgets/BattleViewSlots.h"
#include "config/ConfigLibInterface.h"
#include "platform/assets/Asset.h"
#include "platform/assets/Resources.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "simulation/state/QelBrainData_Player.h"

namespace {

using Slot = QelDynamicBrainStruct_Player::HomeSlotInfo;
using Board = QelDynamicBrainStruct_Player::UnitInfo;

// The tests call the view's methods directly and read back what its widgets then show: active
// flags, texts, colours and positions. SetUp first puts five simple idle effects into the
// resources and then creates the view, so each test starts with a new view and an undealt strip.
// The strip tests fill it through SetCards with the hand from Deal(), where the slot index is
// shared by mCards, CardCosts and CardSynergies. The combine test builds its player data by hand,
// while the name test starts a real match to have players to ask about.
class QelBattleScreensView : public battletest::BattleFixture {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so no test works on a half-built
    // view.
    ASSERT_EQ(m_Error, "");
    // Idle effects with the two marks, as the game's effects have them.
    plat::Resources& resources = m_Engine.Service<plat::Resources>();
    // The names end in 1 to 5, and the combine test finds the effect of quality q at IdleFx[q -
    // 1].
    for (int q = 1; q <= 5; ++q)
      resources.Add("fx_BenchUnit_" + std::to_string(q), std::make_shared<plat::Template>("fx_BenchUnit", [](plat::GameObject& root) {
                      // The root's first child; the combine test reaches it as Child(0), so
                      // nothing may be parented before it.
                      plat::GameObject& marks = root.GetEngine().CreateObject("Marks");
                      marks.GetTransform().SetParent(&root.GetTransform(), false);
                      // The order is relied on by index: "Owned" becomes child 0 and "Combine"
                      // child 1.
                      for (const char* name : {"Owned", "Combine"})
                        root.GetEngine().CreateObject(name).GetTransform().SetParent(&marks.GetTransform(), false);
                    }));
    m_View = m_Mgr->CreateUIViewInstance<BattleView>();
    ASSERT_NE(m_View, nullptr);
    ASSERT_EQ(m_View->mCards.size(), 5u);
  }
  // Pairs of unit id and level. The combine test counts copies of 1001 in slot 0, so the first
  // entry must stay that unit.
  static std::vector<CardInfo> Deal() { return {{1001, 1}, {1017, 1}, {1033, 1}, {2011, 1}, {2024, 1}}; }
  // An unset reference counts as inactive. It reads the object's own flag, so a hidden parent does
  // not matter.
  bool Active(const plat::Ref<plat::RectTransform>& r) const { return r.Get() && r->GetGameObject().ActiveSelf(); }
  BattleView* m_View = nullptr;
};

// Covers the strip before a deal, after a deal with a gap, and after a refill.
TEST_F(QelBattleScreensView, TheStripIsBuiltOnceFromTheCandidateAndADealtCardOfIdMinusOneHidesItsSlot) {
  // Five slots side by side, named after the candidate.
  const float w = m_View->CandidateCard->Rect().width;
  for (int i = 0; i < 5; ++i) {
    CardHandler* card = m_View->mCards[i].Get();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetGameObject().Name(), i == 0 ? "Card1" : "Card" + std::to_string(i + 1));
    EXPECT_FLOAT_EQ(plat::RectTransform::Of(card->GetGameObject()).AnchoredPosition().x,
                    m_View->CandidateCard->AnchoredPosition().x + (w + 6) * static_cast<float>(i));
    // Before the first deal no price label may show.
    EXPECT_FALSE(Active(m_View->CardCosts[i]));
  }
  std::vector<CardInfo> cards = Deal();
  // A gap in the middle of the hand: slot 1 is hidden with its labels, and the cards after it keep
  // their own slots instead of moving up.
  cards[1] = CardInfo::Empty();
  m_View->SetCards(cards, nullptr, false, false);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    CardHandler& card = *m_View->mCards[i];
    EXPECT_EQ(card.GetGameObject().ActiveSelf(), i != 1);
    EXPECT_EQ(Active(m_View->CardCosts[i]), i != 1);
    EXPECT_EQ(Active(m_View->CardSynergies[i]), i != 1);
    if (i == 1) continue;
    EXPECT_FLOAT_EQ(card.m_3DRootRect->AnchoredPosition().x, CardHandler::xOffsets[i]);
    const TableUnit::TableUnitStruct& row = card.UnitData->Ref();
    EXPECT_EQ(row.m_Id, cards[i].m_Id);
    EXPECT_NE(card.m_3DModel.Get(), nullptr) << "the unit's model";
    EXPECT_EQ(card.TxtCost->GetText(), std::to_string(row.m_Cost));
    // Of the three icons, as many are shown as the unit has synergies: with two, icons 0 and 1 are
    // on and icon 2 is off.
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_EQ(card.ImgSpecs[k]->GetGameObject().ActiveSelf(), k < row.m_UnitSpec.size()) << "synergy icon " << k;
    const TableSynergyData* first = ConfigLibInterface::Instance().GetSynergyData(row.m_UnitSpec[0]);
    EXPECT_EQ(card.ImgSpecs[0]->GetSprite()->Name(), first->Ref().m_Icon);
  }
  // A refill of the same slots reuses them; with the bag open the labels stay hidden.
  m_View->ItemTopParent->SetActive(true);
  // A full hand this time, so slot 1, hidden by the gap before, must come back although its labels
  // stay off.
  m_View->SetCards(Deal(), nullptr, false, true);
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(m_View->mCards[i]->GetGameObject().ActiveSelf());
    EXPECT_FALSE(Active(m_View->CardCosts[i]));
    EXPECT_FALSE(Active(m_View->CardSynergies[i]));
  }
  EXPECT_EQ(m_View->mCards.size(), 5u);
}

// A unit counts as three to the power of its level less one, times its stack. Two stacked level-2
// units make 6, and two level-1 units on the board bring that to 8. The hint marks the counts
// where one more copy completes a group of three.
TEST_F(QelBattleScreensView, TheCombineHintShowsForTwoFiveOrEightCopiesAndTheOwnedMarkOtherwise) {
  // Copies counted as level-1 copies: bench stacks by level, board units by level.
  struct Case {
    std::vector<Slot> m_Bench;
    std::vector<Board> m_Board;
    int m_Copies;
    // Not simply opposites: with no copies, or with a single level-3 unit, both are false.
    bool m_Hint, m_Owned;
  };
  // A bench slot carries a stack, so one slot can stand for several copies.
  auto slot = [](std::int16_t id, std::int16_t lv, std::int16_t stack) {
    Slot s;
    s.m_CardInfo = {id, lv};
    s.m_StackCount = stack;
    return s;
  };
  // A board unit has no stack and counts once at its level.
  auto unit = [](std::int16_t id, std::int16_t lv) { return Board({}, {id, lv}, 0, 0); };
  const Case cases[] = {
      {{}, {}, 0, false, false},
      {{slot(1001, 1, 1)}, {}, 1, false, true},
      {{slot(1001, 1, 2)}, {}, 2, true, false},
      {{slot(1001, 1, 1)}, {unit(1001, 1)}, 2, true, false},
      {{slot(1001, 2, 1)}, {}, 3, false, true},
      {{slot(1001, 1, 2)}, {unit(1001, 2)}, 5, true, false},
      {{slot(1001, 2, 2)}, {unit(1001, 1), unit(1001, 1)}, 8, true, false},
      {{}, {unit(1001, 3)}, 9, false, false},
      {{slot(1001, 1, 2)}, {unit(1001, 3)}, 11, true, false},
      {{slot(1017, 1, 2)}, {unit(1033, 1)}, 0, false, false},  // other units do not count
  };
  m_View->SetCards(Deal(), nullptr, false, false);
  CardHandler& card = *m_View->mCards[0];
  for (const Case& c : cases) {
    // Two pairs of cases share a count, 0 and 2, so the trace alone does not always tell them
    // apart.
    SCOPED_TRACE(c.m_Copies);
    // A new player for each case, but the same card throughout, so marks left on by the case
    // before would be caught.
    QelBrainData_Player player;
    player.m_DynamicStruct.m_HomeSlots = c.m_Bench;
    player.m_DynamicStruct.m_BoardUnitInfoList = c.m_Board;
    EXPECT_EQ(CardHandler::OwnedCopies(player, 1001), c.m_Copies);
    card.SetFx({1001, 1}, &player, false);
    const int quality = card.cardQuality;
    // Quality counts from 1; a 0 would turn the index below into a huge unsigned number.
    ASSERT_GE(quality, 1);
    // The "Marks" object made in SetUp, whose two children are read by index below.
    plat::Transform* marks = card.IdleFx[static_cast<std::size_t>(quality - 1)]->GetTransform().Child(0);
    EXPECT_TRUE(card.IdleFx[static_cast<std::size_t>(quality - 1)]->ActiveSelf());
    EXPECT_EQ(marks->Child(1)->GetGameObject().ActiveSelf(), c.m_Hint);
    EXPECT_EQ(marks->Child(0)->GetGameObject().ActiveSelf(), c.m_Owned);
  }
}

// Tests both sides of the boundary: for a cost of 3, holding 3 gold keeps the first colour and
// holding 2 gives the second.
TEST_F(QelBattleScreensView, ThePriceTurnsToTheSecondColourOneGoldShortOfTheCost) {
  m_View->SetCards(Deal(), nullptr, false, false);
  CardHandler& card = *m_View->mCards[2];
  const int cost = card.cardCost;
  ASSERT_GT(cost, 0);
  m_View->UpdateCoinColor(cost);
  EXPECT_EQ(card.TxtCost->GetColor(), m_View->CoinColors[0]);
  m_View->UpdateCoinColor(cost - 1);
  EXPECT_EQ(card.TxtCost->GetColor(), m_View->CoinColors[1]);
  // Without this, two equal colours would let both checks above pass and prove nothing.
  EXPECT_NE(m_View->CoinColors[0], m_View->CoinColors[1]);
}

TEST_F(QelBattleScreensView, TheSellOverlayTakesTheStripsPlaceAndOnlyItsUpperEdgeBoundsIt) {
  plat::Image& area = *m_View->ImgSellArea;
  EXPECT_FALSE(area.GetGameObject().ActiveSelf());
  // The second argument is the price shown, the third the unit whose name goes into the label.
  m_View->ShowSellArea(true, 3, 1001);
  EXPECT_TRUE(area.GetGameObject().ActiveSelf());
  // The strip, its price labels and the item button all give way to the overlay.
  EXPECT_FALSE(m_View->CardParent->GetGameObject().ActiveSelf());
  EXPECT_FALSE(m_View->CardCostParent->ActiveSelf());
  EXPECT_FALSE(m_View->BtnItem->GetGameObject().ActiveSelf());
  EXPECT_EQ(m_View->TextSellPrice->GetText(), "3");
  const std::string label = area.GetTransform().Find("Text")->GetGameObject().GetComponent<plat::Text>()->GetText();
  EXPECT_NE(label.find(UIUtils::GetText("Unit_Name_1001")), std::string::npos) << label;
  m_View->ShowSellArea(true, 9, 1017);  // already shown: the price stays
  EXPECT_EQ(m_View->TextSellPrice->GetText(), "3");

  m_Engine.Service<plat::UISystem>().Update();
  // Taken once while the overlay is shown; the points tested below, and the one after BattleStart,
  // derive from it.
  const plat::UIRect r = plat::CanvasRectOf(area.Rect());
  struct Case {
    float m_Y;
    bool m_Inside;
  };
  // Y grows upwards. For a rect from 0 to 100 the points are 50, 98, 104 and -40, and just 104 is
  // outside, so a card dragged below the overlay still counts as over it.
  for (const Case& c : {Case{r.y + r.height * 0.5f, true}, Case{r.y + r.height - 2, true}, Case{r.y + r.height + 4, false},
                        Case{r.y - 40, true} /* below the lower edge */}) {
    SCOPED_TRACE(c.m_Y);
    EXPECT_EQ(m_View->IsInsideSellArea({r.x + r.width * 0.5f, c.m_Y}), c.m_Inside);
    // Read after the query because asking also tints the overlay: colour 1 inside, colour 0
    // outside.
    EXPECT_EQ(area.GetColor(), m_View->SellAreaColors[c.m_Inside ? 1 : 0]);
  }
  m_View->BattleStart();
  EXPECT_FALSE(area.GetGameObject().ActiveSelf());
  EXPECT_TRUE(m_View->CardParent->GetGameObject().ActiveSelf());
  // The same centre point was inside while the overlay was shown; hidden, it takes nothing.
  EXPECT_FALSE(m_View->IsInsideSellArea({r.x + r.width * 0.5f, r.y + r.height * 0.5f})) << "hidden";
}

TEST_F(QelBattleScreensView, TheBackKeyFirstLeavesTheWatchedBoardThenClosesTheBagAndOtherwiseIsNotTaken) {
  // With nothing open the key is refused, which leaves it to the caller.
  EXPECT_FALSE(m_View->HandleEscape());
  m_View->ItemTopParent->SetActive(true);
  EXPECT_TRUE(m_View->HandleEscape());
  // The bag closes with its flip: the shop strip is back 0.2 s later.
  for (int i = 0; i < 8; ++i) Frame(0.05f);
  // The eight frames add up to 0.4 s, twice the length of the flip.
  EXPECT_FALSE(m_View->ItemTopParent->ActiveSelf());
  EXPECT_TRUE(m_View->CardTopParent->ActiveSelf());
  // The visible back button is what tells the view that another board is being watched.
  m_View->BtnBackToSelf->GetGameObject().SetActive(true);
  m_View->ItemTopParent->SetActive(true);
  EXPECT_TRUE(m_View->HandleEscape());
  // One press undoes one layer, so the bag needs a second press.
  EXPECT_TRUE(m_View->ItemTopParent->ActiveSelf()) << "the watched board first";
}

TEST_F(QelBattleScreensView, TheTopButtonsSwitchBetweenTheRankingAndTheDamageMeter) {
  // The view opens on the ranking; each button is visible while the other's panel is showing.
  EXPECT_TRUE(m_View->BtnTopLeft->GetGameObject().ActiveSelf());
  EXPECT_FALSE(m_View->BtnTopRight->GetGameObject().ActiveSelf());
  EXPECT_EQ(m_View->BtnTopRight->GetTransform().Find("Text")->GetGameObject().GetComponent<plat::Text>()->GetText(), UIUtils::GetText(138));
  m_View->ClickTopSwitch1();
  EXPECT_TRUE(m_View->GODps->ActiveSelf());
  EXPECT_FALSE(m_View->BtnTopLeft->GetGameObject().ActiveSelf());
  EXPECT_TRUE(m_View->BtnTopRight->GetGameObject().ActiveSelf());
  m_View->ClickTopSwitch2();
  EXPECT_FALSE(m_View->GODps->ActiveSelf());
  EXPECT_TRUE(m_View->BtnTopLeft->GetGameObject().ActiveSelf());
}

TEST_F(QelBattleScreensView, NamesComeFromTheRoomsPlayersAndTheWidgetsReachTheViewWhileItIsOpen) {
  StartMatch();
  const QelBrainData_Player* me = Me();
  const QelBrainData_Player* bot = Player(2);
  // GetPlayerName accepts null and returns an empty name, so a missing player is ruled out here
  // first.
  ASSERT_TRUE(me && bot);
  EXPECT_EQ(BattleView::GetPlayerName(nullptr), "");
  // With the room's messenger: the seat's nickname, else "Player" and the brain id.
  m_Rpc.m_PlayerDetailList = {RoomnetLogic::LinkorPlayerDetail("20001", "Rook#3#120#4")};
  // The nickname is the part of the detail text before the first '#'.
  EXPECT_EQ(BattleView::GetPlayerName(me), "Rook");
  // Player 2 has no entry in the detail list, so the fallback name is built from its brain id.
  EXPECT_EQ(BattleView::GetPlayerName(bot), "Player2");
  EXPECT_EQ(BattleViewSlots::GetPlayerName(me), "Rook");
  // Without it: the name the player was started with.
  NetworkRPC::SetInstance(nullptr);
  EXPECT_EQ(BattleView::GetPlayerName(me), "20001");

  // Widgets reach the view through these slots; the rest of the test follows them from filled to
  // empty.
  EXPECT_EQ(BattleViewSlots::View(), &m_View->GetGameObject());
  const TableUnit::TableUnitData& unit = *ConfigLibInterface::Instance().GetTableUnit().GetUnitData(1001, 1);
  // (What the highlights do to the panel's cells: the synergy panel's tests.)
  BattleViewSlots::SynergyShowHighlights(unit);
  BattleViewSlots::SynergyCloseHighlights();
  EXPECT_TRUE(BattleViewSlots::AddSynergyCell && BattleViewSlots::ClickSynergyCell);
  m_Mgr->CloseUIViewInstance<BattleView>();
  // The frame lets the close take effect before the slots are checked.
  Frame();
  EXPECT_EQ(BattleView::Instance(), nullptr);
  EXPECT_EQ(BattleViewSlots::View(), nullptr);
  // A closed view leaves its slots empty, so a widget can test one before calling it.
  EXPECT_FALSE(BattleViewSlots::SynergyShowHighlights);
}

}  // namespace
