// The battle event feed: the streak entry at exactly 5 and 10 wins, the HP-lost share in its
// colour and bold form, one entry per key while it shows and a new one after it went, the 60 px
// layout, the own entry marked by brain id, and names shown as typed.
#include <gtest/gtest.h>

#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewRecord.h"
#include "client/battle_screens/tests/battle_support.h"
#include "client/services/data/CommonManager.h"
#include "client/ui/framework/UIUtils.h"
#include "platform/ui/Canvas.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"

namespace {

using battletest::LoosePlayer;
using Feed = BattleViewRecord;

class QelBattleScreensFeed : public battletest::BattleFixture {
 protected:
  void SetUp() override {
    StartMatch();
    const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj());
    ASSERT_NE(level, nullptr);
    // The first round is fought against monsters: an entry needs no opponent.
    ASSERT_TRUE(level->m_DynamicStruct.m_IsNeutral);
  }
  Feed& Record() const { return *View()->RecordView; }
  std::size_t Entries() const { return Record().RecordSlots.size(); }
  static bool Marked(const plat::Ref<plat::GameObject>& layout) {
    return layout->GetTransform().Find("ImageB")->GetGameObject().GetComponent<plat::Image>()->Enabled();
  }
};

TEST_F(QelBattleScreensFeed, AStreakEntryComesAtExactlyFiveAndTenWins) {
  struct Case {
    int m_Streak;
    std::size_t m_Entries;
  };
  std::int64_t id = 100;
  for (const Case& c : {Case{4, 1}, Case{5, 2}, Case{6, 1}, Case{10, 2}, Case{11, 1}, Case{-5, 1}}) {
    SCOPED_TRACE(c.m_Streak);
    const std::size_t before = Entries();
    const auto player = LoosePlayer(++id, 300, 0, 0, c.m_Streak);
    Record().ShowBattleResult(*player, true, 0);
    ASSERT_EQ(Entries() - before, c.m_Entries);
    if (c.m_Entries == 2) {
      const BattleViewRecordSlot& streak = *Record().RecordSlots.back();
      EXPECT_TRUE(streak.ObjWinStreak->ActiveSelf());
      EXPECT_FALSE(streak.ObjPlayerBattle->ActiveSelf());
      EXPECT_EQ(streak.KeyStr, "Player" + std::to_string(id) + "_" + std::to_string(c.m_Streak));
      EXPECT_EQ(streak.ObjWinStreak->GetTransform().Find("Won")->GetGameObject().GetComponent<plat::Text>()->GetText(),
                UIUtils::GetText("Battle_" + std::to_string(c.m_Streak) + "Streak"));
    }
  }
}

TEST_F(QelBattleScreensFeed, TheHpLostShowsItsShareInRedAndBoldFromTwentyPercent) {
  struct Case {
    int m_Lost;
    float m_Full;
    const char* m_Text;
    bool m_Bold;
  };
  for (const Case& c : {Case{21, 300, " <color=#FF0000>(-7)</color>", false}, Case{27, 300, " <color=#FF0000>(-9)</color>", false},
                        Case{30, 300, " <color=#b30000>(-10)</color>", false}, Case{45, 300, " <color=#b30000>(-15)</color>", false},
                        Case{57, 300, " <color=#b30000>(-19)</color>", false}, Case{60, 300, " <color=#b30000>(-20!)</color>", true},
                        Case{90, 450, " <color=#b30000>(-20!)</color>", true}, Case{44, 450, " <color=#b30000>(-10)</color>", false}}) {
    SCOPED_TRACE(std::to_string(c.m_Lost) + " of " + std::to_string(c.m_Full));
    const Feed::HpLostLook look = Feed::HpLostLookOf(c.m_Lost, c.m_Full);
    EXPECT_EQ(look.m_Text, c.m_Text);
    EXPECT_EQ(look.m_Bold, c.m_Bold);
  }
  // On an entry: offline 90 HP of 450 is the bold form; a won fight shows no loss.
  const auto player = LoosePlayer(7, 200);
  Record().ShowBattleResult(*player, false, 90);
  const BattleViewRecordSlot& lost = *Record().RecordSlots.back();
  EXPECT_EQ(lost.TxtHpLost->GetText(), " <color=#b30000>(-20!)</color>");
  EXPECT_TRUE(lost.TxtHpLost->m_Bold);
  EXPECT_TRUE(lost.ImgBattleLose->GetGameObject().ActiveSelf());
  EXPECT_FALSE(lost.ImgBattleWin->GetGameObject().ActiveSelf());
  const auto winner = LoosePlayer(8, 200);
  Record().ShowBattleResult(*winner, true, 0);
  EXPECT_EQ(Record().RecordSlots.back()->TxtHpLost->GetText(), "");
  // The neutral round's name as the enemy.
  EXPECT_EQ(Record().RecordSlots.back()->TextBattleEnemyName->GetText(), UIUtils::GetText("NeutralRound_1"));
}

TEST_F(QelBattleScreensFeed, AnEntryShowsOncePerKeyLivesEightSecondsAndTheEntriesStandSixtyPixelsApart) {
  const auto player = LoosePlayer(9, 300);
  Record().ShowBattleResult(*player, false, 30);
  Record().ShowBattleResult(*player, false, 30);
  EXPECT_EQ(Entries(), 1u) << "the same result while it shows";
  Record().ShowBattleResult(*player, false, 31);
  EXPECT_EQ(Entries(), 2u) << "another loss is another key";
  for (int i = 0; i < 2; ++i) Record().ShowBattleResult(*LoosePlayer(20 + i, 300), true, 0);
  ASSERT_EQ(Entries(), 4u);
  // Oldest on top, each newer 60 px lower, whatever the count; the container at -420.
  const plat::RectTransform& parent = *Record().Parent;
  EXPECT_FLOAT_EQ(parent.AnchoredPosition().y, -420);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_FLOAT_EQ(parent.AnchoredPosition().y + Record().RecordSlots[i]->RectT->AnchoredPosition().y, -300.0f - 60.0f * static_cast<float>(i));
  // 7 s shown, then up and out in 1 s, gone 1.1 s after the fade began.
  for (int i = 0; i < 70; ++i) Frame(0.1f);
  EXPECT_EQ(Entries(), 4u);
  const float y = Record().RecordSlots[0]->RectT->AnchoredPosition().y;
  Frame(0.5f);
  Frame(0.05f);
  EXPECT_GT(Record().RecordSlots[0]->RectT->AnchoredPosition().y, y);
  EXPECT_LT(Record().RecordSlots[0]->CanvasGroup->Alpha(), 1);
  for (int i = 0; i < 8; ++i) Frame(0.1f);
  EXPECT_EQ(Entries(), 0u);
  Record().ShowBattleResult(*player, false, 30);
  EXPECT_EQ(Entries(), 1u) << "after it went, the same result makes a new entry";
}

TEST_F(QelBattleScreensFeed, TheOwnEntryIsMarkedByBrainIdAndNamesAreShownAsTyped) {
  // A bot that drew the player's own nickname, with markup in it.
  const std::string nick = "<b>Rook</b>";
  CommonManager::Instance().NickName = nick;
  RoomnetLogic::LinkorPlayerDetail detail;
  detail.userId = "30";
  detail.nickName = nick;
  m_Rpc.m_PlayerDetailList.push_back(detail);
  const auto bot = LoosePlayer(30, 300);
  Record().ShowBattleResult(*bot, true, 0);
  const BattleViewRecordSlot& botEntry = *Record().RecordSlots.back();
  EXPECT_FALSE(Marked(botEntry.ObjPlayerBattle));
  EXPECT_EQ(botEntry.TextBattlePlayerName->VisibleText(), nick);
  const auto own = LoosePlayer(1, 300);  // the local player's brain id
  Record().ShowBattleResult(*own, true, 0);
  const BattleViewRecordSlot& ownEntry = *Record().RecordSlots.back();
  EXPECT_TRUE(Marked(ownEntry.ObjPlayerBattle));
}

}  // namespace
