// The battle widgets' test kit.
#include "client/ui/widgets/tests/widgets_support.h"

#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/ViewTypes.h"
#include "client/ui/framework/tests/ui_framework_support.h"
#include "client/ui/widgets/BattleViewSlots.h"
#include "client/ui/widgets/ChooseItemView.h"
#include "client/ui/widgets/InfoPopUpView.h"
#include "config/ConfigLibInterface.h"
#include "config/TableSynergy.h"
#include "scene/bridge/QelExtensions.h"
#include "client/ui/widgets/WidgetTypes.h"
#include "platform/assets/AssetData.h"
#include "platform/assets/Resources.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Events.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UITypes.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Player.h"

namespace widgettest {

// Clears the shared text manager before the views are installed. Without QEL_DATA_DIR the data
// directory falls back to "data". A failed install is recorded but does not stop the test, so the
// caller can still get a null manager back.
UIMgr* PrepareUi(plat::Engine& engine) {
  const char* dir = std::getenv("QEL_DATA_DIR");
  TextManager::Instance().Clear();
  std::string error;
  UIMgr* mgr = InstallWidgetViews(engine, dir ? dir : "data", error);
  EXPECT_NE(mgr, nullptr) << error;
  engine.Service<plat::UISystem>().SetScreenSize({1080, 1920});
  return mgr;
}

// Builds a small object tree and points the BattleViewSlots hooks at it. Several hooks capture
// this and one captures the engine, so Close must run while both are still alive.
FakeBattleView::FakeBattleView(plat::Engine& engine) : m_Engine(engine) {
  m_Object = &engine.CreateObject("BattleView");
  // Under every view, as the battle view is.
  m_Object->AddComponent<plat::Canvas>().SetSortingOrder(-100);
  m_Object->AddComponent<plat::GraphicRaycaster>();
  plat::RectTransform::Of(*m_Object);
  plat::GameObject& panel = engine.CreateObject("SynergyPanel");
  panel.GetTransform().SetParent(&m_Object->GetTransform(), false);
  plat::RectTransform& p = plat::RectTransform::Of(panel);
  // Anchors on opposite corners with a zero size delta stretch the panel over its whole parent.
  p.SetAnchors({0, 0}, {1, 1});
  p.SetSizeDelta({0, 0});
  plat::GameObject& cell = engine.CreateObject("Cell");
  cell.GetTransform().SetParent(&panel.GetTransform(), false);
  plat::RectTransform& r = plat::RectTransform::Of(cell);
  r.SetAnchors({0, 0}, {0, 0});
  r.SetSizeDelta({300, 90});
  r.SetAnchoredPosition({180, 715});  // left of the tooltip window
  cell.AddComponent<plat::Image>();
  cell.AddComponent<FakeSynergyCell>();
  plat::GameObject& button = engine.CreateObject("SynergyButton");
  button.GetTransform().SetParent(&cell.GetTransform(), false);
  plat::RectTransform& b = plat::RectTransform::Of(button);
  b.SetAnchors({0, 0}, {1, 1});
  b.SetSizeDelta({0, 0});
  button.AddComponent<plat::Image>();
  // The cell starts hidden. AddSynergyCell builds fresh objects and does not copy this one.
  cell.SetActive(false);
  plat::Ref<plat::GameObject> object(m_Object);
  BattleViewSlots::ViewObject = [object] { return object.Get(); };
  BattleViewSlots::SynergyShowHighlights = [this](const TableUnit::TableUnitData& unit) { m_Highlighted = unit.Ref().m_UnitSpec; };
  BattleViewSlots::SynergyCloseHighlights = [this] { m_Highlighted.clear(); };
  // Answers true only when the object itself carries a FakeSynergyCell, which is then clicked; for
  // other objects nothing happens and the answer is false.
  BattleViewSlots::ClickSynergyCell = [](plat::GameObject& o) {
    FakeSynergyCell* cell = o.GetComponent<FakeSynergyCell>();
    if (cell) cell->OnClick();
    return cell != nullptr;
  };
  BattleViewSlots::AddSynergyCell = [&engine](plat::Transform& parent, eUnitSpec spec, int count, int tier, std::int64_t player) {
    plat::GameObject& o = engine.CreateObject("Cell");
    o.GetTransform().SetParent(&parent, false);
    plat::RectTransform::Of(o).SetSizeDelta({300, 90});
    FakeSynergyCell& cell = o.AddComponent<FakeSynergyCell>();
    cell.m_Synergy = spec;
    cell.m_Count = count;
    cell.m_Tier = tier;
    cell.m_PlayerBrainId = player;
    return &o;
  };
  // Item ids are appended in call order, so a repeated offer appears twice.
  BattleViewSlots::ShowFloatChooseItem = [this](const ChooseItemHandler& offer) { m_FlownItems.push_back(offer.itemId); };
  // A null player is recorded as brain id 0.
  BattleViewSlots::ShowPrepareAnimation = [this](const QelBrainData_Player* player, int round, bool preparing) {
    m_Banners.push_back({player ? player->BrainId() : 0, round, preparing});
  };
}

FakeBattleView::~FakeBattleView() { Close(); }

// Does nothing when the synergy has no table row or no UIMgr exists. The event is still sent when
// the tooltip view could not be created.
void FakeSynergyCell::OnClick() {
  const TableSynergyData* row = ConfigLibInterface::Instance().GetSynergyData(m_Synergy);
  UIMgr* mgr = UIMgr::Instance();
  if (!row || !mgr) return;
  if (InfoPopUpView* tip = mgr->CreateUIViewInstance<InfoPopUpView>()) tip->ShowFixed(nullptr, *row, nullptr, 0);
  // The std::any holds a const TableSynergyData pointer, so a handler must cast to exactly that
  // type.
  if (QelExtensions::HandleEvent)
    QelExtensions::HandleEvent(QelDelegateCenter::Event::ShowingSynergies, std::any(row), std::any(), m_PlayerBrainId, 0, 0);
}

// The hooks go first, so none can reach the object once it is destroyed. Nulling the pointer lets
// the destructor call this again after an explicit Close.
void FakeBattleView::Close() {
  BattleViewSlots::Clear();
  if (m_Object) m_Engine.Destroy(m_Object);
  m_Object = nullptr;
}

WidgetFixture::WidgetFixture() {
  // EXPECT is used because googletest's ASSERT macros cannot be used in a constructor; setup goes
  // on after a data error.
  EXPECT_EQ(m_World.m_DataError, "");
  m_World.Install<QelPlatform_SingleGamePlay>();
  m_World.RegisterStandIns();
  m_Mgr = PrepareUi(m_Engine);
}

// The text manager outlives the fixture, so it is emptied to keep one test's language from
// reaching the next.
WidgetFixture::~WidgetFixture() { TextManager::Instance().Clear(); }

void WidgetFixture::Tap(const plat::GameObject& object) { uitest::TapObject(m_Engine, m_Driver, object); }

void WidgetFixture::BackKey() { uitest::PressBackKey(m_Driver); }

// Runs up to 200 frames of 0.1 s, 20 s of game time, until the local player's agent exists. The
// ASSERT leaves only this method, so a caller must check HasFatalFailure to stop too.
void WidgetFixture::StartBotMatch(int seats) {
  m_World.StartGame(QelBotSeats(seats), eGameMode::Pve);
  for (int i = 0; i < 200 && !QelAILibVornAgent_Player::Me(); ++i) m_World.Frame(0.1f);
  ASSERT_NE(QelAILibVornAgent_Player::Me(), nullptr);
}

// Returns true without stepping if the round is already reached, and false after 20000 frames
// without it; with dt 0.1 that is 2000 s of game time.
bool WidgetFixture::RunToRound(int round, float dt) {
  for (int i = 0; i < 20000 && m_World.Round() < round; ++i) m_World.Frame(dt);
  return m_World.Round() >= round;
}

// Null when there is no running context, or when the brain found is missing or not a player's.
QelBrainData_Player* WidgetFixture::Player(std::int64_t brainId) const {
  QelContext* ctx = QelVornLibInterface::Instance().ContextObj();
  return ctx ? dynamic_cast<QelBrainData_Player*>(QelAILibInterface::GetBrainData(*ctx, brainId, eQelAIType::Player)) : nullptr;
}

}  // namespace widgettest
