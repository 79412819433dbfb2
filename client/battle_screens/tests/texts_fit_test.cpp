// The battle panels that show a unit's name, with every unit of the game data in each of the
// thirteen languages: the unit panel of each unit as a bench card, and the damage meter with a
// row for each unit. Each text must sit inside its widget's rect and be drawn with glyphs of its
// fonts, as in the pictures; these go through the names a picture cannot show at once.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewDpsRank.h"
#include "client/battle_screens/ChessInfoView.h"
#include "client/battle_screens/tests/battle_support.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIMgr.h"
#include "config/ConfigLibInterface.h"
#include "config/TableUnit.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/tests/text_fit_check.h"
#include "scene/agents/QelAILibVornAgent_Player.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"

namespace {

constexpr const char* kLanguageTags[] = {"EN", "SP", "PT", "THAI", "VN", "KR", "RU", "JP", "FR", "IT", "GM", "CN", "TCN"};
static_assert(std::size(kLanguageTags) == TextManager::NA);

class QelBattleScreensTexts : public battletest::BattleFixture {
 protected:
  void SetUp() override {
    if (plattest::kSanitizerBuild) GTEST_SKIP() << "the release build lays every row out";
  }
  // Lays the screen out and checks its texts; `what` names the language and the row. A fault
  // of a text that every row shows is told once.
  void Check(const std::string& what) {
    Frame(0.01f);
    for (const std::string& fault : plattest::TextFaults(m_Engine.Service<plat::UISystem>().BuildDrawList()))
      if (m_Told.insert(fault).second) ADD_FAILURE() << what << ": " << fault;
  }
  std::set<std::string> m_Told;
};

TEST_F(QelBattleScreensTexts, EveryUnitFitsTheUnitPanelAndTheDamageMeter) {
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  BattleView& view = *View();
  QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  ASSERT_NE(me, nullptr);
  const TableUnit& units = ConfigLibInterface::Instance().GetTableUnit();
  std::vector<const TableUnit::TableUnitData*> rows;
  for (int id : units.GetUnitIdList())
    if (const TableUnit::TableUnitData* row = units.GetUnitData(id, 1)) rows.push_back(row);
  ASSERT_GT(rows.size(), 20u);
  // The match waits while the panels are looked at.
  if (QelPlatform* mode = QelVornLibInterface::Instance().Platform()) mode->SetPause(true);
  for (int lang = TextManager::EN; lang < TextManager::NA; ++lang) {
    ASSERT_TRUE(TextManager::Instance().LoadLanguage(static_cast<TextManager::eLANGUAGE>(lang)));
    const std::string tag = kLanguageTags[lang];
    for (const TableUnit::TableUnitData* row : rows) {
      view.ShowUnitInfo(nullptr, row, 0, true, true);
      ASSERT_NE(m_Mgr->GetUIViewInstance<ChessInfoView>(), nullptr);
      Check(tag + " unit panel of unit " + std::to_string(row->Ref().m_Id));
    }
    view.CloseChessInfo(true, false);

    // A meter row per unit, the biggest damage first.
    view.ClickTopSwitch1();
    me->m_UnitsDamage.clear();
    for (std::size_t i = 0; i < rows.size(); ++i)
      me->m_UnitsDamage.push_back({rows[i]->Ref().m_Id, 1, static_cast<std::int64_t>(1000 + i), QelFloat(static_cast<float>(5000 - i))});
    view.DpsRank->Refresh();
    ASSERT_EQ(view.DpsRank->DpsUnitSlots.size(), rows.size());
    Check(tag + " damage meter");
    view.ClickTopSwitch2();
  }
}

}  // namespace
