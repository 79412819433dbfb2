// Offscreen pictures of the battle view's panels through the SDL backend, written beside the
// test: the synergy panel with its tiers while a placed unit raises one (battle_synergies.png),
// the damage meter after a fight (battle_dps.png), the item bag strip flipped open in the shop
// strip's place (battle_bag.png), and the unit panel of a board unit carrying two items
// (battle_unitpanel.png).
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewDpsRank.h"
#include "client/battle_screens/BattleViewItemSlot.h"
#include "client/battle_screens/BattleViewSynergy.h"
#include "client/battle_screens/CardHandler.h"
#include "client/battle_screens/ChessInfoView.h"
#include "client/battle_screens/tests/battle_support.h"
#include "client/session/BattleFlow.h"
#include "client/ui/framework/UIMgr.h"
#include "config/ConfigLibInterface.h"
#include "platform/scene/RectTransform.h"
#include "platform/sdl/SdlApp.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelInput.h"
#include "client/ui/framework/TextManager.h"
#include "platform/ui/tests/text_fit_check.h"

namespace {

constexpr int kW = 540, kH = 960;

class QelBattleScreensPanelPictures : public battletest::BattleFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_Error, "");
    ASSERT_EQ(battletest::OpenOffscreen(m_App, m_Engine, kW, kH), "");
  }
  void PanelPictures();
  // Saves the frame just drawn; answers how many distinct colours it has (coarsely).
  std::size_t Shot(std::string file) {
    if (!m_Tag.empty()) file.insert(file.find('_') + 1, m_Tag + "_");
    plattest::ExpectTextsFit(m_Engine.Service<plat::UISystem>().BuildDrawList(), file);
    EXPECT_TRUE(m_App.SaveScreenshot(file));
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(m_App.ReadFrame(px, w, h));
    std::set<int> colours;
    for (std::size_t i = 0; i + 3 < px.size(); i += 4 * 7) colours.insert((px[i] / 16) | (px[i + 1] / 16) << 4 | (px[i + 2] / 16) << 8);
    return colours.size();
  }
  void Send(std::shared_ptr<QelInput> input) {
    m_Rpc.Input(std::move(input));
    Frame(0.2f);
  }
  const QelBrainData_Level* Level() const { return QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj()); }
  eQelAIState LevelState() const { return Level()->m_StaticStruct.m_InfoStruct.m_StateName; }
  int BagCount() const {
    int n = 0;
    if (const auto& bag = Me()->m_DynamicStruct.m_ItemBagList)
      for (const auto& [id, count] : *bag) n += count;
    return n;
  }
  int TierSum() const {
    int n = 0;
    for (const auto& [spec, tier] : Me()->GetAllActiveSynergyInfo()) n += tier;
    return n;
  }
  mutable plat::SdlApp m_App;
  std::string m_Tag;  // the language of the pictures in their names; none for English
};

TEST_F(QelBattleScreensPanelPictures, SynergiesDamageBagAndUnitPanel) { PanelPictures(); }

void QelBattleScreensPanelPictures::PanelPictures() {
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  QelContext& ctx = *QelVornLibInterface::Instance().ContextObj();
  BattleView& view = *View();
  // Gold (offline) and levels for a full board.
  Send(std::make_shared<QelInput_Cheat>(ctx, 1));
  for (int i = 0; i < 6; ++i) Send(std::make_shared<QelInput_BuyExp>(ctx, 1));
  // Units placed one by one from the shop (refreshed as needed); the one that raises a tier is
  // pictured while its cell celebrates.
  bool pictured = false;
  int placed = 0;
  for (int round = 0; round < 12 && placed < 6; ++round) {
    const std::vector<CardInfo> dealt = *Me()->m_DynamicStruct.CardDealt();
    for (std::int16_t k = 0; k < 5 && placed < 6; ++k) {
      if (dealt[static_cast<std::size_t>(k)].m_Id <= 0) continue;
      const int before = TierSum();
      BattleFlow::Instance()->DeployUnit(k, placed % 6, 1 + placed / 6 * 2, false);
      Frame(0.25f);
      ++placed;
      if (Me()->m_DynamicStruct.Gold() < 10) Send(std::make_shared<QelInput_Cheat>(ctx, 1));
      if (!pictured && placed >= 3 && TierSum() > before) {
        // The bar fills for a second after a second's wait, then the tier-up stars play.
        for (int i = 0; i < 20; ++i) Frame(0.1f);
        EXPECT_GE(Shot("battle_synergies.png"), 12u);
        pictured = true;
      }
    }
    Send(std::make_shared<QelInput_RefreshCards>(ctx, 1));
  }
  EXPECT_TRUE(pictured) << "no placement raised a tier";
  const BattleViewSynergySlot* first = view.SynergyView->SpecSynergySlots.at(0).Get();
  ASSERT_TRUE(first && first->SynergyData());

  // The fight: the damage meter in the ranking's place, pictured at the fight's end.
  ASSERT_TRUE(RunUntil([&] { return LevelState() == eQelAIState::Run; }, 0.25f, 400));
  view.ClickTopSwitch1();
  ASSERT_TRUE(RunUntil([&] { return LevelState() != eQelAIState::Run; }, 0.1f, 1200));
  ASSERT_FALSE(view.DpsRank->DpsUnitSlots.empty());
  for (int i = 0; i < 3; ++i) Frame(0.05f);
  EXPECT_GE(Shot("battle_dps.png"), 12u);
  view.ClickTopSwitch2();

  // Two neutral rounds' drops in the bag: the strip flipped open.
  ASSERT_TRUE(RunUntil([&] { return BagCount() >= 2 && InShop(); }, 0.25f, 2000)) << "round " << Round() << " bag " << BagCount();
  view.OnClickItem();
  for (int i = 0; i < 8; ++i) Frame(0.05f);
  ASSERT_TRUE(view.IsItemInventoryOpen());
  EXPECT_GE(Shot("battle_bag.png"), 12u);
  view.OnClickItem();
  for (int i = 0; i < 8; ++i) Frame(0.05f);

  // Both onto the first board unit: its panel with the two items.
  const auto& front = Me()->m_DynamicStruct.BoardUnitInfoList()->front();
  const std::int64_t unitId = front.m_BrainInfo.BrainId();
  std::vector<std::int16_t> items;
  for (const auto& [id, count] : *Me()->m_DynamicStruct.m_ItemBagList)
    for (int i = 0; i < count; ++i) items.push_back(id);
  for (std::size_t i = 0; i < 2 && i < items.size(); ++i)
    Send(std::make_shared<QelInput_EquipUnitItem>(ctx, 1, std::int16_t{-1}, unitId, items[i]));
  for (int i = 0; i < 6; ++i) Frame(0.05f);
  const auto* unit = dynamic_cast<const QelBrainData_Unit*>(QelAILibInterface::GetBrainData(ctx, unitId, eQelAIType::Unit));
  ASSERT_NE(unit, nullptr);
  ASSERT_EQ(unit->m_DynamicStruct.ItemList()->size(), 2u);
  view.ShowUnitInfo(unit, unit->TableConfig(), 10, true, true);
  for (int i = 0; i < 8; ++i) Frame(0.05f);
  const ChessInfoView* panel = m_Mgr->GetUIViewInstance<ChessInfoView>();
  ASSERT_NE(panel, nullptr);
  EXPECT_GT(panel->EquipItems[0]->itemId, 0);
  EXPECT_GT(panel->EquipItems[1]->itemId, 0);
  EXPECT_GE(Shot("battle_unitpanel.png"), 12u);
}

// The same in Japanese, Russian and Thai (battle_<language>_<picture>.png).
class QelBattleScreensPanelPicturesIn : public QelBattleScreensPanelPictures,
                                        public ::testing::WithParamInterface<std::pair<TextManager::eLANGUAGE, const char*>> {
 protected:
  void SetUp() override {
    if (plattest::kSanitizerBuild) GTEST_SKIP() << "the release build checks the texts in this language";
    QelBattleScreensPanelPictures::SetUp();
    ASSERT_TRUE(TextManager::Instance().LoadLanguage(GetParam().first));
    m_Tag = GetParam().second;
  }
};

TEST_P(QelBattleScreensPanelPicturesIn, SynergiesDamageBagAndUnitPanel) { PanelPictures(); }

INSTANTIATE_TEST_SUITE_P(Languages, QelBattleScreensPanelPicturesIn,
                         ::testing::Values(std::pair{TextManager::JP, "jp"}, std::pair{TextManager::RU, "ru"},
                                           std::pair{TextManager::THAI, "thai"}),
                         [](const auto& i) { return std::string(i.param.second); });

}  // namespace
