// Offscreen pictures of the battle screens through the SDL backend, written beside the test: the
// battle view over the own board in the first preparation with its five shop cards (models,
// costs, synergy icons) (battle_shop.png); a card dragged up over the board, turned into its
// unit's model above the cell it points at (battle_drag.png); units fighting with their HP bars
// and crowns (battle_hpbars.png); the preparation with the HUD, the bench's units, the shop, the
// ranking and the feed (battle_prepare.png), the same while another board is watched
// (battle_watching.png), the experience odds (battle_expodds.png), the round's income
// (battle_goldinfo.png), the settings over the board (battle_settings.png) and the question
// before quitting (battle_quit.png). Each must show what it is about where it belongs.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "client/battle_screens/BattleSettingView.h"
#include "client/battle_screens/BattleTransLoading.h"
#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewDetailInfo.h"
#include "client/battle_screens/BattleViewPlayerRank.h"
#include "client/battle_screens/BattleViewPopupInfo.h"
#include "client/battle_screens/BattleViewRecord.h"
#include "client/battle_screens/CardHandler.h"
#include "client/battle_screens/ChessBoardHomeDisplayer.h"
#include "client/battle_screens/tests/battle_support.h"
#include "client/session/BattleFlow.h"
#include "client/session/HpBar.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/widgets/FloatingView.h"
#include "config/ConfigLibInterface.h"
#include "platform/assets/Asset.h"
#include "platform/assets/Resources.h"
#include "platform/render/Camera.h"
#include "platform/scene/RectTransform.h"
#include "platform/sdl/SdlApp.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/agents/QelAILibVornAgentFactory.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelInput.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "platform/ui/tests/text_fit_check.h"

namespace {

constexpr int kW = 540, kH = 960;

struct Rgb {
  int r, g, b;
};

class QelBattleScreensPictures : public battletest::BattleFixture {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_Error, "");
    ASSERT_EQ(battletest::OpenOffscreen(m_App, m_Engine, kW, kH), "");
  }
  void TearDown() override { QelAILibVornAgentFactory::s_AgentCreatedCallback = nullptr; }
  // The shop and the dragged card; then the bars in a fight unless `withBars` is false.
  void ShopPictures(bool withBars = true);
  void PreparationPictures();
  // Reads the frame just drawn (whichever renderer drew it).
  void ReadFrame() const { EXPECT_TRUE(m_App.ReadFrame(m_Frame, m_FrameW, m_FrameH)); }
  Rgb PixelAt(plat::Vec2 p) const {
    if (m_FrameW <= 0 || m_FrameH <= 0) return {0, 0, 0};
    const int x = std::clamp(static_cast<int>(p.x), 0, m_FrameW - 1);
    const int y = std::clamp(m_FrameH - 1 - static_cast<int>(p.y), 0, m_FrameH - 1);
    const auto* px = &m_Frame[(static_cast<std::size_t>(y) * m_FrameW + x) * 4];
    return {px[0], px[1], px[2]};
  }
  // Saves the frame just drawn; answers how many distinct colours it has (coarsely).
  std::size_t Shot(std::string file) {
    if (!m_Tag.empty()) file.insert(file.find('_') + 1, m_Tag + "_");
    plattest::ExpectTextsFit(m_Engine.Service<plat::UISystem>().BuildDrawList(), file);
    EXPECT_TRUE(m_App.SaveScreenshot(file));
    ReadFrame();
    std::set<int> colours;
    for (int y = 0; y < kH; y += 3)
      for (int x = 0; x < kW; x += 3) {
        const Rgb c = PixelAt({static_cast<float>(x), static_cast<float>(y)});
        colours.insert((c.r / 16) | (c.g / 16) << 4 | (c.b / 16) << 8);
      }
    return colours.size();
  }
  template <class F>
  int Count(plat::UIRect r, F want) const {
    ReadFrame();
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x)
        if (want(PixelAt({static_cast<float>(x), static_cast<float>(y)}))) ++n;
    return n;
  }
  mutable plat::SdlApp m_App;
  mutable std::vector<std::uint8_t> m_Frame;
  mutable int m_FrameW = 0, m_FrameH = 0;
  std::string m_Tag;  // the language of the pictures in their names; none for English
};

TEST_F(QelBattleScreensPictures, TheShopTheDraggedCardAndTheBars) { ShopPictures(); }

void QelBattleScreensPictures::ShopPictures(bool withBars) {
  // Units carry the bar their template would bring.
  QelAILibVornAgentFactory::s_AgentCreatedCallback = [](QelAILibVornAgent& agent) {
    auto* unit = dynamic_cast<QelAILibVornAgent_Unit*>(&agent);
    auto tmpl = agent.GetEngine().Service<plat::Resources>().Load<plat::Template>(HpBar::kStandInTemplate);
    if (!unit || !tmpl) return;
    const auto* row = std::any_cast<const TableUnit::TableUnitData*>(&agent.BrainConstData().m_InputStruct.m_ConfigData);
    const float height = row && *row ? std::max(1.0f, (*row)->Ref().m_Height) : 2.0f;
    plat::GameObject& bar = plat::Instantiate(agent.GetEngine(), *tmpl, &agent.GetTransform());
    bar.GetTransform().SetLocalPosition({0, height + 0.4f, 0});
    unit->HpBarController = bar.GetComponent<HpBar>();
  };
  StartMatch();
  ASSERT_TRUE(RunToShopWith(1));
  for (int i = 0; i < 3; ++i) Frame();

  // ---- The shop: five cards, each with its model, cost and synergy icons ----
  EXPECT_GE(Shot("battle_shop.png"), 12u);
  BattleView& view = *View();
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const CardHandler& card = *Card(i);
    const plat::UIRect r = plat::CanvasRectOf(plat::RectTransform::Of(card.GetGameObject()));
    const Rgb bg = PixelAt({r.x + r.width - 6, r.y + r.height * 0.6f});
    auto notBg = [&](Rgb c) { return std::abs(c.r - bg.r) + std::abs(c.g - bg.g) + std::abs(c.b - bg.b) > 60; };
    EXPECT_GT(Count({r.x + r.width * 0.25f, r.y + r.height * 0.2f, r.width * 0.5f, r.height * 0.5f}, notBg),
              static_cast<int>(r.width * r.height) / 20) << "the model stands in the card";
    const plat::UIRect icon = plat::CanvasRectOf(card.ImgSpecs[0]->Rect());
    EXPECT_GT(Count(icon, notBg), static_cast<int>(icon.width * icon.height) / 3) << "the first synergy icon";
    const plat::UIRect cost = plat::CanvasRectOf(card.TxtCost->Rect());
    auto gold = [](Rgb c) { return c.r > 180 && c.g > 150 && c.b < 140; };
    EXPECT_GT(Count(cost, gold), 4) << "the cost's digits";
  }

  // ---- A card dragged up over the board: its unit's model above the cell it points at ----
  const plat::Vec2 from = CardPoint(0);
  const plat::Vec2 to = CellPoint(2, 2);
  m_Driver.TouchDown(0, from);
  Frame();
  for (int i = 1; i <= 8; ++i) {
    m_Driver.TouchMove(0, plat::Vec2::Lerp(from, to, static_cast<float>(i) / 8));
    Frame();
  }
  ASSERT_EQ(view.mDragState(), BattleView::DEPLOY_STATE::DragUnit);
  ASSERT_NE(view.mSelUnit.Get(), nullptr);
  EXPECT_GE(Shot("battle_drag.png"), 12u);
  EXPECT_FALSE(Card(0)->GetGameObject().ActiveSelf());
  const plat::Vec3 model = plat::Camera::Main(m_Engine)->WorldToScreenPoint(view.mSelUnit->GetTransform().Position());
  EXPECT_NEAR(model.x, to.x, 25);
  EXPECT_NEAR(model.y, to.y, 40);
  m_Driver.TouchUp(0, to);
  Frame();
  if (!withBars) return;

  // ---- A fight: every unit with its bar, crowns over the upgraded ones ----
  // (the bars alone: no head-up widgets beside them). The local board is set up through the
  // simulation's own inputs: gold (offline), levels, three copies of one unit, a full board.
  m_Mgr->CloseUIViewInstance<FloatingView>();
  QelContext& ctx = *QelVornLibInterface::Instance().ContextObj();
  // An input is due 0.16 s after it is made.
  auto send = [&](std::shared_ptr<QelInput> input) {
    m_Rpc.Input(std::move(input));
    Frame(0.2f);
  };
  send(std::make_shared<QelInput_Cheat>(ctx, 1));
  for (int i = 0; i < 8; ++i) send(std::make_shared<QelInput_BuyExp>(ctx, 1));
  auto upgraded = [&] {
    for (const auto& slot : *Me()->m_DynamicStruct.HomeUnitInfoList())
      if (slot.m_CardInfo.m_Lv >= 2) return true;
    return false;
  };
  std::int16_t target = -1;
  for (int i = 0; i < 60 && !upgraded(); ++i) {
    const std::vector<CardInfo> dealt = *Me()->m_DynamicStruct.CardDealt();
    for (std::int16_t k = 0; k < 5; ++k) {
      if (dealt[k].m_Id <= 0) continue;
      if (target < 0) target = dealt[k].m_Id;
      if (dealt[k].m_Id == target) send(std::make_shared<QelInput_PickUpCard>(ctx, 1, k));
    }
    if (Me()->m_DynamicStruct.Gold() < 20) send(std::make_shared<QelInput_Cheat>(ctx, 1));
    if (!upgraded()) send(std::make_shared<QelInput_RefreshCards>(ctx, 1));
  }
  ASSERT_TRUE(upgraded());
  for (std::int16_t k = 0; k < 5; ++k) send(std::make_shared<QelInput_PickUpCard>(ctx, 1, k));
  for (int slot = 0, cell = 0; slot < 6; ++slot)
    if ((*Me()->m_DynamicStruct.HomeUnitInfoList())[slot].m_CardInfo.m_Id > 0) {
      BattleFlow::Instance()->DeployUnit(slot, cell % 6, 1 + cell / 6, true);
      Frame(0.2f);
      ++cell;
    }
  ASSERT_GE(Me()->m_DynamicStruct.BoardUnitInfoList()->size(), 3u);
  const QelBrainData_Player* shown = Me();
  ASSERT_TRUE(RunUntil([&] {
    const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj());
    return level && level->m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Run && level->m_StaticStruct.m_StateStruct.StateTime() > QelFloat(5.0f) &&
           !level->m_DynamicStruct.m_IsNeutral;
  }, 0.5f, 400));
  for (int i = 0; i < 3; ++i) Frame(0.02f);
  EXPECT_GE(Shot("battle_hpbars.png"), 12u);
  int bars = 0, crowns = 0;
  std::vector<QelBrainData*> units;
  QelAILibInterface::GetBrains(*QelVornLibInterface::Instance().ContextObj(), eQelAIType::Unit, &units);
  for (QelBrainData* b : units) {
    auto* unit = dynamic_cast<QelBrainData_Unit*>(b);
    auto* agent = unit ? dynamic_cast<QelAILibVornAgent_Unit*>(QelAILibVornAgent::FromAgentObject(unit->m_ConstData->m_AgentObject)) : nullptr;
    auto* bar = agent ? dynamic_cast<HpBar*>(agent->HpBarController.Get()) : nullptr;
    if (!bar || unit->PlayerBrain() != shown || unit->Hp() <= QelFloat()) continue;
    ++bars;
    EXPECT_EQ(bar->curStar, unit->m_ConstData->m_SpawnStruct.m_Level);
    if (bar->curStar >= 2) {
      ++crowns;
      EXPECT_NE(bar->HpCrown->ActiveSelf(), bar->OnlyCrown->ActiveSelf());
      EXPECT_EQ(bar->HpCrown->ActiveSelf(), bar->isShowingHp);
    }
  }
  EXPECT_GT(bars, 3);
  EXPECT_GE(crowns, 1);
}

}  // namespace

namespace {

// The preparation of round 2 with the HUD, the bench with units, the shop, the ranking and the
// feed of round 1's fights (battle_prepare.png); the same while another player's board is
// watched (battle_watching.png); the experience odds over the own board (battle_expodds.png).
TEST_F(QelBattleScreensPictures, ThePreparationWhileWatchingAndTheExperienceOdds) { PreparationPictures(); }

void QelBattleScreensPictures::PreparationPictures() {
  StartMatch();
  QelContext& ctx = *QelVornLibInterface::Instance().ContextObj();
  ASSERT_TRUE(RunToShopWith(1));
  Send(std::make_shared<QelInput_Cheat>(ctx, 1));
  for (std::int16_t k = 0; k < 5; ++k) Send(std::make_shared<QelInput_PickUpCard>(ctx, 1, k));
  BattleFlow::Instance()->DeployUnit(0, 2, 1, true);
  Frame(0.2f);
  for (int i = 0; i < 3; ++i) Send(std::make_shared<QelInput_BuyExp>(ctx, 1));
  // Round 2's preparation with its cards dealt, while round 1's results are still in the feed.
  const auto level = [] { return QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj()); };
  ASSERT_TRUE(RunUntil([&] {
    return level() && level()->m_DynamicStruct.m_Round == 2 && level()->m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Idle &&
           level()->m_DynamicStruct.m_LevelIdleInited && InShop();
  }, 0.5f, 400));
  for (std::int16_t k = 0; k < 2; ++k) Send(std::make_shared<QelInput_PickUpCard>(ctx, 1, k));
  for (int i = 0; i < 6; ++i) Frame(0.2f);
  BattleView& view = *View();
  BattleViewDetailInfo& hud = *view.DetailInfo;
  BattleViewPlayerRank& rank = *view.PlayerRank;
  EXPECT_GE(Shot("battle_prepare.png"), 12u);
  int rows = 0;
  for (const auto& row : rank.PlayerSlots) rows += row->GetGameObject().ActiveSelf() ? 1 : 0;
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(hud.TextPlayerGold->GetText(), std::to_string(Me()->m_DynamicStruct.Gold()));
  EXPECT_FALSE(view.RecordView->RecordSlots.empty()) << "round 1's fights";
  int models = 0, units = 0;
  for (std::size_t i = 0; i < Bench()->Slots().size(); ++i) {
    models += Bench()->GetCardModel(static_cast<int>(i)) ? 1 : 0;
    units += (*Me()->m_DynamicStruct.HomeUnitInfoList())[i].m_CardInfo.m_Id > 0 ? 1 : 0;
  }
  EXPECT_EQ(models, units);
  EXPECT_GE(units, 4);
  // The ranking's rows are drawn where they stand: not the background.
  const plat::UIRect first = plat::CanvasRectOf(plat::RectTransform::Of(rank.PlayerSlots[0]->GetGameObject()));
  const Rgb bg = PixelAt({kW / 2.0f, kH - 4.0f});
  auto notBg = [&](Rgb c) { return std::abs(c.r - bg.r) + std::abs(c.g - bg.g) + std::abs(c.b - bg.b) > 40; };
  EXPECT_GT(Count(first, notBg), static_cast<int>(first.width * first.height) / 5);

  // A gold gain and bought experience float up under their panels (battle_gains.png): all the
  // way through, the two numbers keep clear of each other, of the bar's buttons, of the exit
  // button and of the watching screen's back button and caption.
  Send(std::make_shared<QelInput_Cheat>(ctx, 1));
  Frame(0.2f);
  Send(std::make_shared<QelInput_BuyExp>(ctx, 1));
  Frame(0.1f);
  ASSERT_TRUE(hud.AnimAddGold->GetGameObject().ActiveSelf());
  ASSERT_TRUE(hud.TextAnimAddExp->Enabled());
  ASSERT_TRUE(hud.AnimLvUp->GetGameObject().ActiveSelf());
  plat::Transform* caption = view.WatchingBg->GetTransform().Find("Text");
  ASSERT_NE(caption, nullptr);
  const auto rectOf = [](plat::GameObject& go) { return plat::CanvasRectOf(plat::RectTransform::Of(go)); };
  const std::vector<std::pair<const char*, plat::UIRect>> keepClear = {
      {"exit", rectOf(view.BtnExit->GetGameObject())},          {"back", rectOf(view.BtnBackToSelf->GetGameObject())},
      {"watching caption", rectOf(caption->GetGameObject())},  {"gold", rectOf(hud.BtnGold->GetGameObject())},
      {"buy exp", rectOf(hud.BtnAddExp->GetGameObject())},      {"exp", rectOf(hud.BtnExp->GetGameObject())},
      {"refresh", rectOf(hud.BtnRefreshCards->GetGameObject())}, {"lock", rectOf(hud.BtnLockCards->GetGameObject())}};
  const auto overlap = [](const plat::UIRect& a, const plat::UIRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  for (int step = 0; step < 5; ++step) {
    const plat::UIRect gold = rectOf(hud.TextAnimAddGold->GetGameObject()), exp = rectOf(hud.TextAnimAddExp->GetGameObject());
    EXPECT_FALSE(overlap(gold, exp)) << "at step " << step;
    // The level-up flash covers its own panel, never its neighbours.
    const plat::UIRect flash = rectOf(hud.AnimLvUp->GetGameObject()), panel = keepClear[5].second;
    EXPECT_TRUE(flash.x >= panel.x - 0.5f && flash.y >= panel.y - 0.5f && flash.x + flash.width <= panel.x + panel.width + 0.5f &&
                flash.y + flash.height <= panel.y + panel.height + 0.5f)
        << "at step " << step;
    for (const auto& [name, r] : keepClear) {
      EXPECT_FALSE(overlap(gold, r)) << "the gold gain over the " << name << " at step " << step;
      EXPECT_FALSE(overlap(exp, r)) << "the experience gain over the " << name << " at step " << step;
    }
    if (step == 1) {
      EXPECT_GE(Shot("battle_gains.png"), 12u);
    }
    Frame(0.2f);
  }

  // Another player's board, watched through its row.
  BattleViewPlayerSlot* other = rank.FindPlayerSlot(3);
  ASSERT_NE(other, nullptr);
  Tap(0, UiPoint(other->BtnClick.Get()));
  // The camera moves 0.3 s after the tap, under the wipe, which is gone after 0.7 s.
  for (int i = 0; i < 8; ++i) Frame(0.1f);
  ASSERT_EQ(rank.WatchingPlayerId, 3);
  ASSERT_FALSE(view.TransLoading->GetGameObject().ActiveSelf());
  const auto* watched = dynamic_cast<QelAILibVornAgent_Player*>(QelAILibVornAgent::FromAgentObject(Player(3)->m_ConstData->m_AgentObject));
  ASSERT_NE(watched, nullptr);
  EXPECT_LT((plat::Camera::Main(m_Engine)->GetTransform().Position() - watched->m_CamAnchorPortrait->Position()).Length(), 0.01f);
  EXPECT_TRUE(view.BtnBackToSelf->GetGameObject().ActiveSelf());
  EXPECT_GE(Shot("battle_watching.png"), 12u);
  Tap(0, UiPoint(view.BtnBackToSelf.Get()));
  for (int i = 0; i < 8; ++i) Frame(0.1f);
  EXPECT_EQ(rank.WatchingPlayerId, 1);
  ASSERT_FALSE(view.TransLoading->GetGameObject().ActiveSelf());

  // The odds of the own level, over the own board.
  Tap(0, UiPoint(hud.BtnExp.Get()));
  Frame(0.1f);
  ASSERT_TRUE(view.PopupInfo->GetGameObject().ActiveSelf());
  ASSERT_TRUE(view.PopupInfo->ExpWindow->ActiveSelf());
  EXPECT_EQ(view.PopupInfo->TextExpInfo->GetText(),
            BattleViewPopupInfo::ExpOddsLine(ConfigLibInterface::Instance().GetLvDataByExp(Me()->m_DynamicStruct.m_Exp).Ref()));
  EXPECT_GE(Shot("battle_expodds.png"), 12u);
  view.PopupInfo->OnClickClose();
  // The income of the round: base, streak and interest.
  Tap(0, UiPoint(hud.BtnGold.Get()));
  Frame(0.1f);
  ASSERT_TRUE(view.PopupInfo->GoldWindow->ActiveSelf());
  EXPECT_FALSE(view.PopupInfo->TextGoldInfo1->GetText().empty());
  EXPECT_GE(Shot("battle_goldinfo.png"), 12u);
  // Each value stands beside its caption: one line each, at the same height.
  const std::vector<plat::LineInfo> captions = view.PopupInfo->TextGoldInfo1->Lines(), values = view.PopupInfo->TextGoldInfo2->Lines();
  ASSERT_EQ(captions.size(), values.size());
  for (std::size_t i = 0; i < captions.size(); ++i)
    EXPECT_NEAR(captions[i].m_Top - captions[i].m_Height / 2, values[i].m_Top - values[i].m_Height / 2, 2.0f) << "line " << i;
  view.PopupInfo->OnClickClose();

  // The settings, opened by the view's exit button, and the question before quitting.
  Tap(0, UiPoint(view.BtnExit.Get()));
  for (int i = 0; i < 3; ++i) Frame(0.1f);
  BattleSettingView* settings = m_Mgr->GetUIViewInstance<BattleSettingView>();
  ASSERT_NE(settings, nullptr);
  EXPECT_GE(Shot("battle_settings.png"), 12u);
  Tap(0, UiPoint(settings->m_btnQuitGame.Get()));
  for (int i = 0; i < 3; ++i) Frame(0.1f);
  MessageBoxView* box = m_Mgr->GetUIViewInstance<MessageBoxView>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Text_Content->GetText(), TextManager::Instance().GetText(TextIdx::Battle_Quit_Desc));
  EXPECT_GE(Shot("battle_quit.png"), 12u);
}

// The same in Japanese, Russian and Thai (battle_<language>_<picture>.png).
class QelBattleScreensPicturesIn : public QelBattleScreensPictures,
                                   public ::testing::WithParamInterface<std::pair<TextManager::eLANGUAGE, const char*>> {
 protected:
  void SetUp() override {
    if (plattest::kSanitizerBuild) GTEST_SKIP() << "the release build checks the texts in this language";
    QelBattleScreensPictures::SetUp();
    ASSERT_TRUE(TextManager::Instance().LoadLanguage(GetParam().first));
    m_Tag = GetParam().second;
  }
};

// The bars' picture has no texts of its own beyond the HUD's, which the preparation's pictures
// check in each language.
TEST_P(QelBattleScreensPicturesIn, TheShopAndTheDraggedCard) { ShopPictures(false); }
TEST_P(QelBattleScreensPicturesIn, ThePreparationWhileWatchingAndTheExperienceOdds) { PreparationPictures(); }

INSTANTIATE_TEST_SUITE_P(Languages, QelBattleScreensPicturesIn,
                         ::testing::Values(std::pair{TextManager::JP, "jp"}, std::pair{TextManager::RU, "ru"},
                                           std::pair{TextManager::THAI, "thai"}),
                         [](const auto& i) { return std::string(i.param.second); });

}  // namespace
