// The stand-in rows of the simulation-event handler.
#include "client/session/BattleEventsStandIn.h"

#include <string>

#include "client/effects/QelCameraMgr.h"
#include "client/effects/RenderSetting.h"
#include "client/services/diagnostics/AnalyticsManager.h"
#include "client/session/BattleFlow.h"
#include "client/session/BattleGround.h"
#include "client/session/BattleResultManager.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/widgets/BattleView.h"
#include "client/ui/widgets/FloatingView.h"
#include "client/ui/widgets/HeadUpEvents.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/room/RoomService.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/audio/AudioManager.h"
#include "scene/battle/QelBattleWatch.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"

namespace {

using Event = QelDelegateCenter::Event;

// Turns simulation events into scene work through BattleEventsStandIn, which switches on the event
// and hands the larger rows to helpers. Events carry their subject as std::any, so BrainIn and
// AgentIn unpack the brain and the scene agent, giving null when the content is of another type.
// Rows that return inside the switch end there; a unit's spawn and the unlisted events go on to
// the head-up widgets of the floating view. Managers reached by pointer are tested before use, so
// a step is skipped while its manager is missing.
QelBrainData* BrainIn(const std::any& object) {
  const auto* brain = std::any_cast<QelBrainData*>(&object);
  return brain ? *brain : nullptr;
}

// Accepts two kinds of event object: a brain, whose m_ConstData leads to the agent object, or the
// agent object itself. The result is null for a brain without m_ConstData and for an agent that is
// not a T.
template <class T>
T* AgentIn(const std::any& object) {
  if (QelBrainData* brain = BrainIn(object))
    return brain->m_ConstData ? dynamic_cast<T*>(QelAILibVornAgent::FromAgentObject(brain->m_ConstData->m_AgentObject)) : nullptr;
  return dynamic_cast<T*>(QelAILibVornAgent::FromAgentObject(object));
}

void PlaceBoard(QelAILibVornAgent_Player& player) {
  BattleGround* grounds = BattleGround::Instance();
  if (plat::GameObject* ground = grounds ? grounds->Get(player) : nullptr) {
    // The ground is on while its anchors and collider are looked up; if it is not the local
    // player's, it goes off again at the end of this block.
    ground->SetActive(true);
    plat::Transform& t = ground->GetTransform();
    player.m_Ground = &t;
    player.m_CamAnchorPortrait = t.FindDeep("CamAnchorPortrait");
    player.m_CamLookAtPt = t.FindDeep("CamLookAtPt");
    player.m_CamPosBoundary_1 = t.FindDeep("CamPosBoundary_1");
    player.m_CamPosBoundary_2 = t.FindDeep("CamPosBoundary_2");
    player.m_GroundCollider = ground->GetComponentInChildren<plat::BoxCollider>();
    if (player.IsMe()) player.InitBenchAreaHint();
    else ground->SetActive(false);
  }
  // The player object is moved to its offset even when it has no ground. Only the local player
  // passes the next line, so the other players never change which ground is shown or where the
  // camera looks.
  player.MyTransform().SetPosition({player.XOffset(), 0, 0});
  if (!grounds || !player.IsMe()) return;
  grounds->EnableOnlyThisOne(player);
  if (QelCameraMgr* cameras = QelCameraMgr::Instance()) cameras->ActiveCam().Setup(player.m_CamAnchorPortrait.Get(), player.m_CamLookAtPt.Get());
}

void ShowUnit(const std::any& obj, std::int64_t benchSlot, std::int64_t bornFx) {
  const auto* unit = dynamic_cast<const QelBrainData_Unit*>(BrainIn(obj));
  auto* agent = AgentIn<QelAILibVornAgent_Unit>(obj);
  if (!unit || !agent) return;
  const TableUnit::TableUnitData* row = unit->TableConfig();
  // m_ConstData needs no test here, because AgentIn has just found the agent through it. A unit of
  // another side with a table id up to 9999 gets the enemy summon; one that fails this test hops
  // from the bench if its slot is 0 to 5, so a slot of -1 means no hop.
  if (unit->m_ConstData->m_SpawnStruct.m_Side != eSide::Player && row && row->Ref().m_Id <= 9999) agent->OnEnemySummon(unit);
  else if (benchSlot >= 0 && benchSlot < 6) agent->JumpFromBench(QelBattleWatch::BenchSlotPosition(static_cast<int>(benchSlot)));
  if (bornFx >= 1)
    agent->PlayEffect("fx_BornOnBoard", "root", {}, plat::Quat::Identity(), false, 2, false, true, eQelAIState::None, 5, 0, {}, nullptr,
                      nullptr);
}

// Empty without a room service or outside a room, so callers also use it as the test for being in
// a room.
std::optional<AnalyticsRoom> CurrentRoom() {
  const plat::RoomService* service = BattleRoomService();
  if (!service || !service->InRoom()) return std::nullopt;
  return AnalyticsRoom{service->CurrentRoomName(), service->CurrentRoomPlayerCount()};
}

void GameStart() {
  RenderSetting::SetOutlineBattle();
  // The battle view's opening sets the battle shadow; the stand-in view does not.
  RenderSetting::ShowBattleShadow();
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayBgm("Map_Music_Final", true);
  BattleResultManager& results = BattleResultManager::Instance();
  const std::optional<AnalyticsRoom> room = CurrentRoom();
  // Offline is tested first, so the room name counts only online. Its first letter then picks the
  // type, for example Pvp for "p12". With another letter, or without a room, the type set earlier
  // stays.
  if (BattleIsOffline()) results.m_BattleType = BattleType::Pve;
  else if (room && !room->m_Name.empty() && room->m_Name[0] == 'p') results.m_BattleType = BattleType::Pvp;
  else if (room && !room->m_Name.empty() && room->m_Name[0] == 'f') results.m_BattleType = BattleType::FriendAttack;
  // The pointer leads to a local value, so it is good only until this function returns.
  AnalyticsManager::instance().StartBattle(results.m_BattleType, room ? &*room : nullptr);
}

void GameEnd() {
  if (QelPlatform* mode = QelVornLibInterface::Instance().Platform()) mode->SetPause(true);
  QelContext* context = QelVornLibInterface::Instance().ContextObj();
  BattleResultManager& results = BattleResultManager::Instance();
  results.Reset();
  if (context && !BattleIsOffline() && CurrentRoom() && results.m_BattleType != BattleType::Pve) {
    const std::vector<QelBrainData_Player*> ranking = QelAILibInterface::GetCurRankList(*context);
    // The place in the ranking counts from 0. A null entry is skipped but still uses up its place,
    // so the players after it keep their rank.
    for (std::size_t i = 0; i < ranking.size(); ++i)
      if (ranking[i]) results.addPlayerBattleResult(*ranking[i], static_cast<int>(i));
  }
  if (BattleFlow* flow = BattleFlow::Instance()) {
    // The flow may be destroyed during the wait, so the delayed call holds a Ref and tests it
    // before quitting.
    const plat::Ref<BattleFlow> self(flow);
    flow->Invoke("QuitGame", kStandInEndSeconds, [self] {
      if (self) self->QuitGame(true);
    });
  }
}

void AcknowledgeIdle(const std::any& obj) {
  UIMgr* mgr = UIMgr::Instance();
  if (!QelAILibVornAgent_Player::Me() || !mgr || !mgr->GetUIViewInstance<BattleView>()) return;
  // An object that holds no level brain gives null here and is ignored.
  if (auto* level = dynamic_cast<QelBrainData_Level*>(BrainIn(obj))) level->ResetLevelIdleInited();
}

}  // namespace

std::int64_t BattleEventsStandIn(Event ev, std::any obj, std::any obj2, std::int64_t p1, std::int64_t p2, std::int64_t p3) {
  switch (ev) {
    case Event::PlayerAgentStart:
      if (auto* player = AgentIn<QelAILibVornAgent_Player>(obj)) PlaceBoard(*player);
      return -1000;
    case Event::UnitSpawn:
      ShowUnit(obj, p1, p3);
      // Leaving by break and not by return lets the spawn reach the head-up widgets below as well.
      break;
    case Event::GameStart:
      GameStart();
      return -1000;
    case Event::GameEnd:
      GameEnd();
      return -1000;
    case Event::LevelIdleInited:
      AcknowledgeIdle(obj);
      return -1000;
    case Event::ReportError:
      // Given a pointer, any_cast answers null instead of throwing, so an event without a text is
      // passed over.
      if (const auto* text = std::any_cast<std::string>(&obj)) plat::Log::Error(*text);
      return -1000;
    case Event::UnitTouchEnd:
      return 0;
    default:
      break;
  }
  if (UIMgr* mgr = UIMgr::Instance())
    if (FloatingView* view = mgr->GetUIViewInstance<FloatingView>()) RouteHeadUpEvent(*view, ev, obj, obj2, p1, p2, p3);
  return -1000;
}
