// The event handler's rows for the round cycle, the players' results and the end of the match:
// the game's start sets the battle outlines and shadow, the music (the gauntlet's own in a
// gauntlet fight) and the battle type; what reaches the battle view's HUD, ranking and feed (the
// level's standby and fight, a fight's end, HP, experience and gold, the preparation's handshake,
// the idle shop refresh, a unit's star-up and the ranking at the match's end); a failed tick is
// logged; the game's end pauses the match and, in the gauntlet, hands the winning unit to the
// gauntlet flow; otherwise it keeps the online result rows and, standing in for the end screens,
// brings the player home 3 s later. The hash vote, the end screens and the defeat steps of a lost
// life are still to come.
#include <optional>
#include <string>

#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewDetailInfo.h"
#include "client/battle_screens/BattleViewPlayerRank.h"
#include "client/battle_screens/BattleViewRecord.h"
#include "client/effects/RenderSetting.h"
#include "client/services/diagnostics/AnalyticsManager.h"
#include "client/session/BattleFlow.h"
#include "client/session/BattleResultManager.h"
#include "client/session/GachaFlow.h"
#include "client/session/events/QelEditorEventHandler.h"
#include "client/session/events/QelEventRows.h"
#include "platform/core/Log.h"
#include "platform/room/RoomService.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/audio/AudioManager.h"
#include "scene/bridge/QelPlatform.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"

using Event = QelDelegateCenter::Event;

namespace qelrows {
namespace {

std::optional<AnalyticsRoom> CurrentRoom() {
  const plat::RoomService* service = BattleRoomService();
  if (!service || !service->InRoom()) return std::nullopt;
  return AnalyticsRoom{service->CurrentRoomName(), service->CurrentRoomPlayerCount()};
}

void GameStart() {
  RenderSetting::SetOutlineBattle();
  // The battle view's opening sets the battle shadow in the finished screens.
  RenderSetting::ShowBattleShadow();
  const QelContext* context = QelVornLibInterface::Instance().ContextObj();
  const bool gauntlet = context && QelAILibInterface::GetGameMode(*context) == eGameMode::Gacha;
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayBgm(gauntlet ? "Battle-Vanquisher_Loop" : "Map_Music_Final", true);
  BattleResultManager& results = BattleResultManager::Instance();
  const std::optional<AnalyticsRoom> room = CurrentRoom();
  if (BattleIsOffline()) results.m_BattleType = BattleType::Pve;
  else if (room && !room->m_Name.empty() && room->m_Name[0] == 'p') results.m_BattleType = BattleType::Pvp;
  else if (room && !room->m_Name.empty() && room->m_Name[0] == 'f') results.m_BattleType = BattleType::FriendAttack;
  AnalyticsManager::instance().StartBattle(results.m_BattleType, room ? &*room : nullptr);
}

void LeaveMatch() {
  if (QelPlatform* mode = QelVornLibInterface::Instance().Platform()) mode->SetPause(true);
  QelContext* context = QelVornLibInterface::Instance().ContextObj();
  BattleResultManager& results = BattleResultManager::Instance();
  results.Reset();
  if (context && !BattleIsOffline() && CurrentRoom() && results.m_BattleType != BattleType::Pve) {
    const std::vector<QelBrainData_Player*> ranking = QelAILibInterface::GetCurRankList(*context);
    for (std::size_t i = 0; i < ranking.size(); ++i)
      if (ranking[i]) results.addPlayerBattleResult(*ranking[i], static_cast<int>(i));
  }
  if (BattleFlow* flow = BattleFlow::Instance()) {
    const plat::Ref<BattleFlow> self(flow);
    flow->Invoke("QuitGame", kEndToHomeSeconds, [self] {
      if (self) self->QuitGame(true);
    });
  }
}

QelBrainData_Level* LevelOf(const std::any& obj) { return dynamic_cast<QelBrainData_Level*>(BrainOf(obj)); }

BattleViewDetailInfo* Hud(BattleView* battle) { return battle ? battle->DetailInfo.Get() : nullptr; }
BattleViewPlayerRank* Ranking(BattleView* battle) { return battle ? battle->PlayerRank.Get() : nullptr; }
BattleViewRecord* Feed(BattleView* battle) { return battle ? battle->RecordView.Get() : nullptr; }

void LevelBrainStateChange(const EventArgs& e) {
  QelBrainData_Level* level = LevelOf(e.m_Obj);
  BattleView* battle = QelEditorEventHandler::GetBattleView();
  if (!level || !battle) return;
  const auto state = static_cast<eQelAIState>(e.m_P1 & 0xFF);
  if (state == eQelAIState::Run) {
    battle->BattleStart();
    if (BattleViewPlayerRank* rank = Ranking(battle)) {
      rank->SetAllFightStates(true);
      rank->SwitchAllName(false);
    }
  } else if (state == eQelAIState::Standby) {
    battle->BattleReady(level->m_DynamicStruct.m_Round);
    if (BattleViewPlayerRank* rank = Ranking(battle)) rank->UpdateTeamInfo();
    // The HUD's timer otherwise follows the player's update every 10th frame, which a slow frame
    // rate can carry past the standby's first second, leaving the preparation's red area shown.
    if (BattleViewDetailInfo* hud = Hud(battle)) hud->RefreshRoundTime();
  }
}

void BattleEnd(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  if (!player) return;
  const bool won = e.m_P1 == 1;
  QelAILibVornAgent_Player* agent = PlayerAgentOf(player);
  const bool local = IsLocal(agent);
  BattleView* battle = QelEditorEventHandler::GetBattleView();
  if (local) {
    if (battle) {
      battle->BattleEnd(player->m_DynamicStruct.m_WinStreak, won, player->m_DynamicStruct.m_Life.floatValue());
      if (BattleViewPlayerRank* rank = Ranking(battle)) rank->OnPlayerMeDead();
    }
    UiSound(won ? "round win" : "round defeat");
  }
  if (BattleViewRecord* feed = Feed(battle)) feed->ShowBattleResult(*player, won, static_cast<int>(e.m_P2));
  const QelContext* ctx = player->Context();
  if (!ctx) return;
  std::vector<QelBrainData*> units;
  QelAILibInterface::GetBrains(*ctx, eQelAIType::Unit, &units);
  for (QelBrainData* b : units) {
    auto* unit = dynamic_cast<QelBrainData_Unit*>(b);
    auto* unitAgent = AgentOf<QelAILibVornAgent_Unit>(unit);
    if (!unit || !unitAgent || unit->Hp() <= QelFloat()) continue;
    QelBrainData_Player* owner = unit->PlayerBrain();
    if (owner && owner->BrainId() == player->BrainId()) unitAgent->PlayLvFx(unit);
    if (local && won && agent && IsLocal(PlayerAgentOf(owner)))
      Effect(*agent, "fx_Winner", 4, 16, unitAgent->MyTransform().LocalPosition());
  }
}

void GameEnd(const EventArgs& e) {
  QelVornLibInterface& bridge = QelVornLibInterface::Instance();
  const QelContext* context = bridge.ContextObj();
  if (context && QelAILibInterface::GetGameMode(*context) == eGameMode::Gacha) {
    if (QelPlatform* mode = bridge.Platform()) mode->SetPause(true);
    if (GachaFlow* flow = GachaFlow::Instance()) flow->BattleResult(UnitOf(e.m_Obj2));
    return;
  }
  if (BattleView* battle = QelEditorEventHandler::GetBattleView()) {
    if (BattleViewPlayerRank* rank = Ranking(battle)) rank->Refresh(true, true, true, false, false);
    battle->GameEnd();
  }
  LeaveMatch();
}

void UnitLvUp(const EventArgs& e) {
  QelBrainData_Unit* unit = UnitOf(e.m_Obj);
  if (!unit || e.m_P3 < 1) return;
  if (BattleViewRecord* feed = Feed(QelEditorEventHandler::GetBattleView())) feed->ShowUnitLvUp(*unit);
}

void PlayerLoseHp(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  BattleView* battle = QelEditorEventHandler::GetBattleView();
  if (!player || !battle) return;
  if (BattleViewPlayerRank* rank = Ranking(battle)) rank->UpdateOneHp(*player);
  if (IsLocal(PlayerAgentOf(player)))
    if (BattleViewDetailInfo* hud = Hud(battle)) hud->ShowLoseHp(static_cast<int>(e.m_P1), static_cast<int>(e.m_P2));
}

void PlayerExpChange(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  if (!player) return;
  if (BattleView* battle = QelEditorEventHandler::GetBattleView())
    battle->OnPlayerExpChange(*player, static_cast<int>(e.m_P1), e.m_P2 == 1, static_cast<int>(e.m_P3));
  QelEditorEventHandler::updatePlayerUnitGridPad(*player);
}

void PlayerGoldChange(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  BattleView* battle = QelEditorEventHandler::GetBattleView();
  if (!player || !battle) return;
  // The gold is the brain's, whatever the event carries.
  const int gold = player->m_DynamicStruct.Gold();
  if (e.m_P2 == 0)
    if (BattleViewDetailInfo* hud = Hud(battle)) hud->SetPlayerGold(gold);
  battle->UpdateCoinColor(gold);
}

void DisablePlayerFighting(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  BattleView* battle = QelEditorEventHandler::GetBattleView();
  if (!player || !battle) return;
  if (BattleViewPlayerRank* rank = Ranking(battle)) rank->SetOneFightState(*player, false);
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  if (me && me->BrainId() == player->BrainId())
    if (BattleViewDetailInfo* hud = Hud(battle)) hud->SetRefreshButtonActive(false);
}

// The level repeats it every 5th idle frame until the local player and the battle view are there
// to take it.
void LevelIdleInited(const EventArgs& e) {
  QelBrainData_Level* level = LevelOf(e.m_Obj);
  BattleView* battle = QelEditorEventHandler::GetBattleView();
  if (!level || !battle || !QelAILibVornAgent_Player::Me()) return;
  battle->OnEnterIdle(static_cast<std::int16_t>(e.m_P1));
  level->ResetLevelIdleInited();
}

void OnShopRefrshWhenIdle(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  BattleViewDetailInfo* hud = Hud(QelEditorEventHandler::GetBattleView());
  if (!player || !hud || !IsLocal(PlayerAgentOf(player))) return;
  hud->SwitchLockState(false);
  hud->SetRefreshButtonActive(true);
}

}  // namespace

std::int64_t OnRoundEvent(const EventArgs& e) {
  switch (e.m_Event) {
    case Event::GameStart: GameStart(); break;
    case Event::LevelBrainStateChange: LevelBrainStateChange(e); break;
    case Event::BattleEnd: BattleEnd(e); break;
    case Event::GameEnd: GameEnd(e); break;
    case Event::UnitLvUp: UnitLvUp(e); break;
    case Event::PlayerLoseHp: PlayerLoseHp(e); break;
    case Event::PlayerExpChange: PlayerExpChange(e); break;
    case Event::PlayerGoldChange: PlayerGoldChange(e); break;
    case Event::DisablePlayerFighting: DisablePlayerFighting(e); break;
    case Event::LevelIdleInited: LevelIdleInited(e); break;
    case Event::OnShopRefrshWhenIdle: OnShopRefrshWhenIdle(e); break;
    case Event::ReportError:
      if (const auto* text = std::any_cast<std::string>(&e.m_Obj)) plat::Log::Error(*text);
      break;
    default: break;
  }
  return QelEditorEventHandler::kNoAnswer;
}

}  // namespace qelrows
