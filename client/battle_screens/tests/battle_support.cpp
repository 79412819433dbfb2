// The battle screens' test kit: an offline match with the real views and handler.
#include "client/battle_screens/tests/battle_support.h"

#include <cstdlib>

#include "client/battle_screens/BattleScreenTypes.h"
#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/CardHandler.h"
#include "client/battle_screens/ChessBoardHomeDisplayer.h"
#include "client/effects/SkillEffects.h"
#include "client/session/BattleFlow.h"
#include "client/session/BattleGround.h"
#include "client/session/HpBar.h"
#include "client/session/events/QelEditorEventHandler.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/widgets/BattleViewSlots.h"
#include "client/ui/widgets/FloatingView.h"
#include "client/ui/widgets/WidgetTypes.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/battle/QelBattleScene.h"
#include "scene/battle/QelBattleWatch.h"
#include "scene/bridge/QelExtensions.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelInput.h"

namespace battletest {

namespace {
// Steps the bridge once a frame, as the battle flow does once a match runs.
class BridgeDriver : public plat::Component {
 protected:
  void Update() override { QelVornLibInterface::Instance().Update(); }
};
}  // namespace

// Builds a brain by hand for tests that need no running match. The spawn data goes into a const
// block of its own, and the name is the brain id in decimal. Wins and losses are narrowed to 16
// bits, so they must stay within -32768 to 32767, while the win streak keeps its full int.
std::shared_ptr<QelBrainData_Player> LoosePlayer(std::int64_t brainId, float life, int wins, int loses, int winStreak) {
  auto player = std::make_shared<QelBrainData_Player>();
  auto constData = std::make_shared<QelBrainConstData>();
  constData->m_SpawnStruct.m_BrainId = brainId;
  constData->m_SpawnStruct.m_TypeAI = eQelAIType::Player;
  constData->m_SpawnStruct.m_Name = std::to_string(brainId);
  player->SetConstData(constData);
  player->m_DynamicStruct.m_Life = QelFloat(life);
  player->m_DynamicStruct.m_Wins = static_cast<std::int16_t>(wins);
  player->m_DynamicStruct.m_Loses = static_cast<std::int16_t>(loses);
  player->m_DynamicStruct.m_WinStreak = winStreak;
  return player;
}

// Each setup step that fails leaves its reason in m_Error and ends the constructor early, so later
// members may still be unset, such as a null m_Mgr. A constructor cannot use the ASSERT macros, so
// StartMatch checks m_Error before it does anything else.
BattleFixture::BattleFixture() {
  plat::Log::SetEchoToStderr(false);
  const char* dir = std::getenv("QEL_DATA_DIR");
  if (!dir) {
    m_Error = "QEL_DATA_DIR is not set";
    return;
  }
  if (!QelBattleWatch::PrepareEngine(m_Engine, dir, m_Settings, m_Error)) return;
  // A play mode makes the tables readable for the stand-in pictures.
  QelVornLibInterface::Instance().Reset(std::make_shared<QelPlatform_SingleGamePlay>());
  TextManager::Instance().Clear();
  m_Mgr = InstallWidgetViews(m_Engine, dir, m_Error);
  if (!m_Mgr || !InstallBattleScreenViews(m_Engine, dir, m_Error)) return;
  HpBar::RegisterStandIns(m_Engine.Service<plat::Resources>());
  RegisterSkillEffectScripts(m_Engine.Service<plat::Resources>());
  m_Engine.Service<plat::UISystem>().SetScreenSize({kWidth, kHeight});
}

// The singletons outlive the fixture, so what this test put into them is taken out here. This body
// runs before the members are destroyed, which lets the messenger pointer be dropped while m_Rpc
// still exists; left set, it would dangle into the next test.
BattleFixture::~BattleFixture() {
  NetworkRPC::SetInstance(nullptr);
  QelExtensions::HandleEvent = nullptr;
  BattleViewSlots::Clear();
  QelVornLibInterface::Instance().Reset(nullptr);
  QelVornLibInterface::Instance().SetHost({});
  TextManager::Instance().Clear();
  MsgBox::Instance().lastTxt.reset();
  MsgBox::Instance().lastPopupTime = 0;
}

// An ASSERT that fails in here returns from StartMatch only, so the calling test body goes on
// unless it checks for a fatal failure itself.
void BattleFixture::StartMatch(int bots, eGameMode mode) {
  ASSERT_EQ(m_Error, "");
  std::vector<std::string> seats{"20001"};
  for (int i = 0; i < bots; ++i) {
    // Bot seats are negative numbers counted on from the local seat: with three bots the list is
    // "20001", "-2", "-3", "-4".
    std::string bot(1, '-');
    bot += std::to_string(i + 2);
    seats.push_back(std::move(bot));
  }
  // The battle scene's grounds, one per seat in brain id order.
  plat::GameObject& grounds = m_Engine.CreateObject("BattleGround");
  // The object stays inactive while InstanceList is filled and is switched on only once the list
  // is complete, so its activation finds every ground in place.
  grounds.SetActive(false);
  BattleGround& list = grounds.AddComponent<BattleGround>();
  for (int n = 1; n <= kQelBattleGrounds; ++n) list.InstanceList.emplace_back(QelBattleGround(m_Engine, n));
  grounds.SetActive(true);
  // The flow takes the deploys; the kit starts the game itself (in the mode a test asks for),
  // so the bridge is stepped every frame from here.
  m_Engine.CreateObject("BattleFlow").AddComponent<BattleFlow>();
  m_Engine.CreateObject("BridgeDriver").AddComponent<BridgeDriver>();
  m_Rpc.m_RoomPlayers = seats;
  // The messenger, the event handler and both views are in place before StartGame, so they are
  // there for whatever the starting match sends out.
  NetworkRPC::SetInstance(&m_Rpc);
  QelEditorEventHandler::Install();
  ASSERT_NE(m_Mgr->CreateUIViewInstance<BattleView>(), nullptr);
  ASSERT_NE(m_Mgr->CreateUIViewInstance<FloatingView>(), nullptr);
  QelVornLibInterface& bridge = QelVornLibInterface::Instance();
  // The constructor's play mode served the table reading; the match gets a newly made one, set
  // before StartGame.
  bridge.Reset(std::make_shared<QelPlatform_SingleGamePlay>());
  bridge.StartGame(seats, mode);
  // As the camera manager frames the own board in portrait: from the ground's anchor, wide enough
  // that the bench stands above the shop strip.
  if (plat::Camera* cam = plat::Camera::Main(m_Engine)) cam->SetFieldOfView(kFieldOfView);
  // Until the local board stands on its ground with its bench display (none in the gauntlet).
  ASSERT_TRUE(RunUntil([mode] {
    const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
    return me && me->m_GroundCollider.Get() && me->m_BenchAreaCollider.Get() &&
           (mode == eGameMode::Gacha || me->m_HomeDisplayer.Get());
  }));
}

// The error comes back as text, and a failed open whose app error is empty still gets a fixed
// message, so an empty answer means success and nothing else.
std::string OpenOffscreen(plat::SdlApp& app, plat::Engine& engine, int w, int h) {
  // SDL reads this variable when its audio starts, so it has to be set before Open.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  plat::SdlApp::Options o;
  o.m_Width = w;
  o.m_Height = h;
  o.m_Offscreen = true;
  o.m_Audio = false;
  if (!app.Open(engine, o)) return app.Error().empty() ? "the offscreen picture did not open" : app.Error();
  engine.Service<plat::UISystem>().SetScreenSize({static_cast<float>(w), static_cast<float>(h)});
  return {};
}

// The condition is tested before each step, so one that already holds costs no frame, and once
// more after the last step, so a result reached on the final frame counts. The defaults allow
// 20000 frames of 0.05 s, which is 1000 simulated seconds.
bool BattleFixture::RunUntil(const std::function<bool()>& done, float dt, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    m_Driver.Step(dt);
  }
  return done();
}

bool BattleFixture::InShop() const {
  const QelContext* ctx = QelVornLibInterface::Instance().ContextObj();
  const QelBrainData_Level* level = ctx ? QelBrainData_Level::GetLevelBrain(ctx) : nullptr;
  const QelBrainData_Player* me = Me();
  if (!level || !me || level->m_StaticStruct.m_InfoStruct.m_StateName != eQelAIState::Idle) return false;
  const auto& dealt = me->m_DynamicStruct.CardDealt();
  if (!dealt || dealt->size() < 5) return false;
  // A fresh deal: five cards, each shown on its slot.
  for (int i = 0; i < 5; ++i) {
    const CardHandler* card = Card(i);
    // Comparing the dealt id with the one on the card makes the wait last until the view has
    // caught up with the simulation. One slot without a positive id is enough to answer false.
    if ((*dealt)[i].m_Id <= 0 || !card || !card->UnitData || card->UnitData->Ref().m_Id != (*dealt)[i].m_Id) return false;
  }
  return true;
}

bool BattleFixture::RunToShopWith(int gold) {
  // The order of the test matters: InShop() is false without a local player, so Me() is
  // dereferenced only after it has been found. The limit is 4000 steps of 0.25 s, again 1000
  // simulated seconds.
  return RunUntil([this, gold] { return InShop() && Me()->m_DynamicStruct.Gold() >= gold; }, 0.25f, 4000);
}

plat::Vec2 BattleFixture::CardPoint(int slot) const {
  CardHandler* card = Card(slot);
  if (!card) return {};
  return plat::CanvasRectOf(plat::RectTransform::Of(card->GetGameObject())).Center();
}

plat::Vec2 BattleFixture::CellPoint(int x, int z) const {
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  const plat::Camera* cam = plat::Camera::Main(const_cast<plat::Engine&>(m_Engine));
  if (!me || !cam) return {};
  // Cells are one unit wide in the player's local space, and the half unit moves from corner to
  // centre: cell (2, 3) gives the local point (2.5, 0, 3.5).
  const plat::Vec3 world = me->MyTransform().TransformPoint({static_cast<float>(x) + 0.5f, 0, static_cast<float>(z) + 0.5f});
  const plat::Vec3 s = cam->WorldToScreenPoint(world);
  return {s.x, s.y};
}

plat::Vec2 BattleFixture::BenchPoint(int slot) const {
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  const plat::Camera* cam = plat::Camera::Main(const_cast<plat::Engine&>(m_Engine));
  if (!me || !cam) return {};
  // The hint stands at (3, 2.3, -2.65) over the bench, 8 wide.
  const plat::Vec3 world = me->MyTransform().TransformPoint({0.5f + static_cast<float>(slot), 2.3f, -2.65f});
  const plat::Vec3 s = cam->WorldToScreenPoint(world);
  return {s.x, s.y};
}

// Takes the slot's position from the display itself and aims 0.6 above it, to hit the model and
// not its base. Without a bench, a camera or a valid slot it answers a default point, which a
// caller cannot tell from a real one.
plat::Vec2 BattleFixture::BenchModelPoint(int slot) const {
  ChessBoardHomeDisplayer* bench = Bench();
  const plat::Camera* cam = plat::Camera::Main(const_cast<plat::Engine&>(m_Engine));
  if (!bench || !cam || slot < 0 || slot >= static_cast<int>(bench->Slots().size())) return {};
  const plat::Vec3 s = cam->WorldToScreenPoint(bench->GetPos(slot) + plat::Vec3{0, 0.6f, 0});
  return {s.x, s.y};
}

plat::Vec2 BattleFixture::UiPoint(const plat::Component* widget) const {
  return widget ? plat::CanvasRectOf(plat::RectTransform::Of(widget->GetGameObject())).Center() : plat::Vec2{};
}

void BattleFixture::Send(std::shared_ptr<QelInput> input) {
  m_Rpc.Input(std::move(input));
  // Five frames of 0.05 s make 0.25 s, which passes the input's delay with some room.
  for (int i = 0; i < 5; ++i) Frame(0.05f);
}

ChessBoardHomeDisplayer* BattleFixture::Bench() const {
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  return me ? dynamic_cast<ChessBoardHomeDisplayer*>(me->m_HomeDisplayer.Get()) : nullptr;
}

// Down and up are each followed by a frame, so the UI sees the press and the release as separate
// events.
void BattleFixture::Tap(int finger, plat::Vec2 at) {
  m_Driver.TouchDown(finger, at);
  Frame();
  m_Driver.TouchUp(finger, at);
  Frame();
}

void BattleFixture::Drag(int finger, plat::Vec2 from, plat::Vec2 to, int steps) {
  m_Driver.TouchDown(finger, from);
  Frame();
  // Counting starts at 1 because the finger is already at the start point; with 12 steps the first
  // move covers 1/12 of the way and the last lands exactly on the target.
  for (int i = 1; i <= steps; ++i) {
    m_Driver.TouchMove(finger, plat::Vec2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)));
    Frame();
  }
  m_Driver.TouchUp(finger, to);
  Frame();
}

// Answers null without a running context, and also when the brain found is not a player's.
QelBrainData_Player* BattleFixture::Player(std::int64_t brainId) const {
  QelContext* ctx = QelVornLibInterface::Instance().ContextObj();
  return ctx ? dynamic_cast<QelBrainData_Player*>(QelAILibInterface::GetBrainData(*ctx, brainId, eQelAIType::Player)) : nullptr;
}

QelBrainData_Player* BattleFixture::Me() const {
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  return me ? Player(me->BrainId()) : nullptr;
}

BattleView* BattleFixture::View() const { return BattleView::Instance(); }

// Null covers a missing view, a slot out of range and an empty reference, so callers need only one
// check.
CardHandler* BattleFixture::Card(int slot) const {
  BattleView* view = View();
  return view && slot >= 0 && slot < static_cast<int>(view->mCards.size()) ? view->mCards[slot].Get() : nullptr;
}

int BattleFixture::Round() const {
  const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(QelVornLibInterface::Instance().ContextObj());
  return level ? level->m_DynamicStruct.m_Round : 0;
}

}  // namespace battletest
