// The battle windows with every row of the game data in each of the thirteen languages: the
// tooltip of each synergy (with its tier lines), skill and item, and the detail and unit-info
// windows of each unit. Each text must sit inside its widget's rect and be drawn with glyphs of
// its fonts, as in the screens' pictures; these go through all the names and descriptions a
// picture cannot show at once.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "client/services/data/CommonManager.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/widgets/CardDetailView.h"
#include "client/ui/widgets/EnemySynergyView.h"
#include "client/ui/widgets/InfoPopUpView.h"
#include "client/ui/widgets/tests/widgets_support.h"
#include "config/ConfigLibInterface.h"
#include "config/TableItem.h"
#include "config/TableSkill.h"
#include "config/TableSynergy.h"
#include "config/TableUnit.h"
#include "platform/assets/Resources.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/tests/text_fit_check.h"

namespace {

constexpr const char* kLanguageTags[] = {"EN", "SP", "PT", "THAI", "VN", "KR", "RU", "JP", "FR", "IT", "GM", "CN", "TCN"};
static_assert(std::size(kLanguageTags) == TextManager::NA);

class QelUiWidgetsTexts : public widgettest::WidgetFixture {
 protected:
  void SetUp() override {
    if (plattest::kSanitizerBuild) GTEST_SKIP() << "the release build lays every row out";
  }
  // Lays the open windows out and checks their texts; `what` names the language and the row. A
  // fault of a label that every row shows is told once.
  void Check(const std::string& what) {
    m_Driver.Step(0.5f);
    for (const std::string& fault : plattest::TextFaults(m_Engine.Service<plat::UISystem>().BuildDrawList()))
      if (m_Told.insert(fault).second) ADD_FAILURE() << what << ": " << fault;
  }
  template <class F>
  void InEveryLanguage(F each) {
    for (int lang = TextManager::EN; lang < TextManager::NA; ++lang) {
      ASSERT_TRUE(TextManager::Instance().LoadLanguage(static_cast<TextManager::eLANGUAGE>(lang)));
      each(std::string(kLanguageTags[lang]));
      if (HasFatalFailure()) return;
    }
  }
  std::set<std::string> m_Told;
};

TEST_F(QelUiWidgetsTexts, EveryTooltipFitsItsWindow) {
  ConfigLibInterface& config = ConfigLibInterface::Instance();
  InEveryLanguage([&](const std::string& lang) {
    InfoPopUpView* tip = m_Mgr->CreateUIViewInstance<InfoPopUpView>();
    ASSERT_NE(tip, nullptr);
    int synergies = 0;
    for (int s = 0; s < 256; ++s)
      if (const TableSynergyData* synergy = config.GetTableSynergy().GetSynergyData(static_cast<eUnitSpec>(s))) {
        tip->ShowFixed(nullptr, *synergy, nullptr, 0);
        Check(lang + " synergy " + std::to_string(s));
        ++synergies;
      }
    EXPECT_GT(synergies, 10);
    for (const auto& [id, levels] : config.GetSkillIds())
      for (const auto& [level, skill] : levels) {
        tip->ShowFixed(*skill, nullptr, 0);
        Check(lang + " skill " + std::to_string(static_cast<int>(id)) + " level " + std::to_string(level));
      }
    for (int id : config.GetTableItem().GetAllItems())
      if (const TableItemData* item = config.GetTableItem().GetItemData(id)) {
        tip->ShowFixed(*item, nullptr, 0);
        Check(lang + " item " + std::to_string(id));
      }
    m_Mgr->CloseUIViewInstance<InfoPopUpView>();
  });
}

TEST_F(QelUiWidgetsTexts, EveryUnitFitsTheDetailAndUnitInfoWindows) {
  const TableUnit& units = ConfigLibInterface::Instance().GetTableUnit();
  auto tmpl = m_Engine.Service<plat::Resources>().Load<plat::Template>("Prefab/View/UnitInfoView");
  ASSERT_NE(tmpl, nullptr);
  UnitInfoView* info = plat::Instantiate(m_Engine, *tmpl, &m_Mgr->GetTransform()).GetComponent<UnitInfoView>();
  ASSERT_NE(info, nullptr);
  CardDetailView::s_Home = {};
  CardDetailView::IsHomeViewShow = true;
  InEveryLanguage([&](const std::string& lang) {
    CardDetailView* detail = m_Mgr->CreateUIViewInstance<CardDetailView>();
    ASSERT_NE(detail, nullptr);
    for (int id : units.GetUnitIdList()) {
      const TableUnit::TableUnitData* row = units.GetUnitData(id, 1);
      if (!row) continue;
      info->GetGameObject().SetActive(false);
      detail->GetGameObject().SetActive(true);
      detail->SetUnitData(*row, nullptr);
      Check(lang + " detail of unit " + std::to_string(id));
      detail->GetGameObject().SetActive(false);
      info->GetGameObject().SetActive(true);
      info->SetData(*row, nullptr);
      Check(lang + " unit info of unit " + std::to_string(id));
    }
    m_Mgr->CloseUIViewInstance<CardDetailView>();
  });
  CardDetailView::IsHomeViewShow = false;
}

}  // namespace
