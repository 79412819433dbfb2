// The event handler's rows for the round cycle, the players' results and the end of the match:
// the level's standby and fight, a fight's end (banners, feed, star effects, the winner's
// effect), the game's end (the pause, the gauntlet's winner, the master's end report, victory or
// result screens and the online result rows), star-ups, the game's start (outlines, music, the
// battle type), the per-round hash vote, HP, experience and gold, error reports, the idle
// handshake (the one write into the simulation) and the idle shop refresh.
#include "client/battle_screens/BattleRoom.h"
#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewDetailInfo.h"
#include "client/battle_screens/BattleViewPlayerRank.h"
#include "client/battle_screens/BattleViewRecord.h"
#include "client/effects/RenderSetting.h"
#include "client/services/data/CommonManager.h"
#include "client/services/diagnostics/AnalyticsManager.h"
#include "client/services/diagnostics/ErrorReporter.h"
#include "client/services/network/NetworkRequests.h"
#include "client/session/BattleResultManager.h"
#include "client/session/GachaFlow.h"
#include "client/session/NetworkRPC.h"
#include "client/session/events/QelEditorEventHandler.h"
#include "client/session/events/QelEventRows.h"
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

QelBrainData_Level* LevelOf(const std::any& obj) { return dynamic_cast<QelBrainData_Level*>(BrainOf(obj)); }

// These three lookups accept a null battle view and pass the null on, so a row can chain them onto
// GetBattleView() and test the result once.
BattleViewDetailInfo* Hud(BattleView* battle) { return battle ? battle->DetailInfo.Get() : nullptr; }
BattleViewPlayerRank* Ranking(BattleView* battle) { return battle ? battle->PlayerRank.Get() : nullptr; }
BattleViewRecord* Feed(BattleView* battle) { return battle ? battle->RecordView.Get() : nullptr; }

// Compares brain ids rather than pointers, and answers false while there is no local player agent.
bool IsMe(const QelBrainData& brain) {
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  return me && me->BrainId() == brain.BrainId();
}

void LevelBrainStateChange(const EventArgs& e) {
  QelBrainData_Level* level = LevelOf(e.m_Obj);
  BattleView* battle = QelEditorEventHandler::GetBattleView();
  if (!level || !battle) return;
  // Just the low byte of m_P1 is the state; the mask drops whatever the higher bits carry, so
  // 0x0102 reads as state 2. States other than Run and Standby leave the view alone.
  const auto state = static_cast<eQelAIState>(e.m_P1 & 0xFF);
  if (state == eQelAIState::Run) {
    battle->BattleStart();
    if (BattleViewPlayerRank* rank = Ranking(battle)) {
      // The ranking marks all players as fighting here; DisablePlayerFighting takes the marks off
      // one player at a time as their fights end.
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
  // A win is exactly 1; whatever else the event carries counts as a defeat for the banner, the
  // sound and the feed.
  const bool won = e.m_P1 == 1;
  QelAILibVornAgent_Player* agent = PlayerAgentOf(player);
  const bool local = IsLocal(agent);
  BattleView* battle = QelEditorEventHandler::GetBattleView();
  // The banner and the sound belong to the local player's own fight. The feed and the units'
  // effects further down also run for the other players.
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
    // Dead units are skipped, so what follows applies to the survivors of the fight.
    if (!unit || !unitAgent || unit->Hp() <= QelFloat()) continue;
    QelBrainData_Player* owner = unit->PlayerBrain();
    if (owner && owner->BrainId() == player->BrainId()) unitAgent->PlayLvFx(unit);
    // The effect hangs on the player's agent but is placed at the survivor's local position, so
    // two surviving units give two effects, one at each unit's place. The owner is tested too,
    // because the loop runs over the units of other players as well.
    if (local && won && agent && IsLocal(PlayerAgentOf(owner)))
      Effect(*agent, "fx_Winner", 4, 16, unitAgent->MyTransform().LocalPosition());
  }
}

void GameEnd(const EventArgs& e) {
  QelVornLibInterface& bridge = QelVornLibInterface::Instance();
  // The pause comes first so that it holds on each of the early returns below, the Gacha mode's
  // included.
  if (QelPlatform* mode = bridge.Platform()) mode->SetPause(true);
  QelContext* ctx = bridge.ContextObj();
  if (ctx && QelAILibInterface::GetGameMode(*ctx) == eGameMode::Gacha) {
    // The Gacha mode ends here: its flow gets the unit in m_Obj2 as the outcome, and the room
    // report, ranking and result rows are skipped.
    if (GachaFlow* flow = GachaFlow::Instance()) flow->BattleResult(UnitOf(e.m_Obj2));
    return;
  }
  // The master reports the end of a random room's match.
  const plat::RoomService* room = battleroom::Service();
  if (room && room->IsConnected() && room->IsMasterClient() && room->InRoom()) {
    const std::string name = room->CurrentRoomName();
    // The room name's first letter tells its kind, as in GameStart. A name such as p123 is
    // reported as 123; an empty name or another first letter reports nothing.
    if (!name.empty() && name[0] == 'p') NetworkRequests::BattleFinishPvpFight(name.substr(1));
  }
  BattleView* battle = QelEditorEventHandler::GetBattleView();
  if (battle) {
    if (BattleViewPlayerRank* rank = Ranking(battle)) rank->Refresh(true, true, true, false, false);
    battle->GameEnd();
  }
  // The ranking needs a context. Without one the battle view has already been told of the end, but
  // no result is worked out.
  if (!ctx) return;
  const std::vector<QelBrainData_Player*> ranking = QelAILibInterface::GetCurRankList(*ctx);
  BattleResultManager& results = BattleResultManager::Instance();
  // Clears the manager before this match's rows are added. The battle type is read from it
  // afterwards, so the type that GameStart stored has to outlast this call.
  results.Reset();
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  const std::string myName = me ? me->BrainConstData().m_SpawnStruct.m_Name : std::string();
  // Rows are gathered just for a match in a current room that is neither offline nor of the Pve
  // type.
  const bool online = !battleroom::Offline() && battleroom::Current() && results.m_BattleType != BattleType::Pve;
  bool winner = false;
  for (std::size_t i = 0; i < ranking.size(); ++i) {
    const QelBrainData_Player* player = ranking[i];
    // A skipped entry doesn't move the others up: i remains the place in the ranking, counted from
    // 0, so the player at index 2 is still stored as 2.
    if (!player || !player->m_ConstData) continue;
    // The local player is recognised by the spawn name, not by the brain id, and wins by standing
    // first in the ranking.
    if (i == 0 && me && player->m_ConstData->m_SpawnStruct.m_Name == myName) {
      if (battle) battle->ShowVictoryView();
      // The loop goes on after the win, because the lower places still need their result rows.
      winner = true;
    }
    if (online) results.addPlayerBattleResult(*player, static_cast<int>(i));
  }
  // A winner already has the victory view, so the result view is left for the others, and for the
  // two battle types against people.
  if (winner) return;
  if ((results.m_BattleType == BattleType::Pvp || results.m_BattleType == BattleType::FriendAttack) && battle)
    battle->ShowBattleResultView();
}

void UnitLvUp(const EventArgs& e) {
  QelBrainData_Unit* unit = UnitOf(e.m_Obj);
  // An m_P3 below 1 marks a star-up that should make no entry in the feed, such as the refresh of
  // a mirrored copy.
  if (!unit || e.m_P3 < 1) return;
  if (BattleViewRecord* feed = Feed(QelEditorEventHandler::GetBattleView())) feed->ShowUnitLvUp(*unit);
}

void GameStart() {
  RenderSetting::SetOutlineBattle();
  RenderSetting::ShowBattleShadow();
  const QelContext* ctx = QelVornLibInterface::Instance().ContextObj();
  // Without a context the mode counts as a normal match, and the normal music plays.
  const bool gacha = ctx && QelAILibInterface::GetGameMode(*ctx) == eGameMode::Gacha;
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayBgm(gacha ? "Battle-Vanquisher_Loop" : "Map_Music_Final", true);
  BattleResultManager& results = BattleResultManager::Instance();
  const std::optional<AnalyticsRoom> room = battleroom::Current();
  // Offline is asked first and wins over a room name. Otherwise the first letter decides: p17
  // gives Pvp, f17 gives FriendAttack. With no room or another letter the stored type stays as it
  // was. GameEnd reads this type to choose its screens.
  if (battleroom::Offline()) {
    results.m_BattleType = BattleType::Pve;
  } else if (room && !room->m_Name.empty() && room->m_Name[0] == 'p') {
    results.m_BattleType = BattleType::Pvp;
    CommonManager::Instance().OnCountRateTimes();
  } else if (room && !room->m_Name.empty() && room->m_Name[0] == 'f') {
    results.m_BattleType = BattleType::FriendAttack;
  }
  // Runs after the type is settled, since it passes that type on. The room is a local copy, so the
  // pointer is good just for the length of this call.
  AnalyticsManager::instance().StartBattle(results.m_BattleType, room ? &*room : nullptr);
}

void Hash(const EventArgs& e) {
  QelBrainData_Level* level = LevelOf(e.m_Obj);
  NetworkRPC* rpc = NetworkRPC::Instance();
  // The round goes with the hash so that votes are matched per round; m_P1 is narrowed to 32 bits
  // on the way. Without a level brain or the RPC object no vote is sent.
  if (level && rpc) rpc->HashVote(level->m_DynamicStruct.m_Round, static_cast<std::int32_t>(e.m_P1));
}

void PlayerLoseHp(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  BattleView* battle = QelEditorEventHandler::GetBattleView();
  if (!player || !battle) return;
  // The ranking's row changes for whichever player lost life; the hint in the HUD is for the local
  // one alone.
  if (BattleViewPlayerRank* rank = Ranking(battle)) rank->UpdateOneHp(*player);
  QelAILibVornAgent_Player* agent = PlayerAgentOf(player);
  // Whether the player is out is read from the life in the brain, not from the amounts in the
  // event, and a life of exactly 0 counts as out.
  const bool out = player->m_DynamicStruct.m_Life <= QelFloat();
  if (IsLocal(agent)) {
    if (BattleViewDetailInfo* hud = Hud(battle)) hud->ShowLoseHp(static_cast<int>(e.m_P1), static_cast<int>(e.m_P2));
    if (out) {
      const QelContext* ctx = player->Context();
      // Rank -1 stands in when there is no context to compute the final one.
      battle->ShowDefeatView(ctx ? QelAILibInterface::GetPlayerFinalRank(*ctx, player->BrainId()) : -1);
      const auto& dealt = player->m_DynamicStruct.CardDealt();
      // The cards may not have been dealt, in which case the view gets an empty hand instead.
      battle->SetCards(dealt ? *dealt : std::vector<CardInfo>{}, player, false, true);
      agent->GetGameObject().SetActive(false);
    }
  } else if (out && agent) {
    // Another player who is out just disappears from the scene; the defeat view is for the local
    // player.
    agent->GetGameObject().SetActive(false);
  }
}

void PlayerExpChange(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  if (!player) return;
  if (BattleView* battle = QelEditorEventHandler::GetBattleView())
    battle->OnPlayerExpChange(*player, static_cast<int>(e.m_P1), e.m_P2 == 1, static_cast<int>(e.m_P3));
  // Stays outside the view's test, so the player's grid pads follow the experience even with no
  // battle view open.
  QelEditorEventHandler::updatePlayerUnitGridPad(*player);
}

void PlayerGoldChange(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  BattleView* battle = QelEditorEventHandler::GetBattleView();
  if (!player || !battle) return;
  // The gold is the brain's, whatever the event carries.
  const int gold = player->m_DynamicStruct.Gold();
  // A non-zero m_P2 holds back the number in the HUD, while the coin colour still follows the new
  // gold.
  if (e.m_P2 == 0)
    if (BattleViewDetailInfo* hud = Hud(battle)) hud->SetPlayerGold(gold);
  battle->UpdateCoinColor(gold);
}

void ReportError(const EventArgs& e) {
  // The text must be stored as std::string: std::any matches exact types, so a plain character
  // pointer would be dropped without a report.
  if (const auto* text = std::any_cast<std::string>(&e.m_Obj)) ErrorReporter::LogCallback(*text, "", LogType::Error);
}

void DisablePlayerFighting(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  BattleView* battle = QelEditorEventHandler::GetBattleView();
  if (!player || !battle) return;
  if (BattleViewPlayerRank* rank = Ranking(battle)) rank->SetOneFightState(*player, false);
  // The local player's refresh button stays off from here until OnShopRefrshWhenIdle turns it on
  // again.
  if (IsMe(*player))
    if (BattleViewDetailInfo* hud = Hud(battle)) hud->SetRefreshButtonActive(false);
}

// The level repeats it every 5th idle frame until the local player and the battle view are there
// to take it.
void LevelIdleInited(const EventArgs& e) {
  QelBrainData_Level* level = LevelOf(e.m_Obj);
  BattleView* battle = QelEditorEventHandler::GetBattleView();
  if (!level || !battle || !QelAILibVornAgent_Player::Me()) return;
  battle->OnEnterIdle(static_cast<std::int16_t>(e.m_P1));
  // Comes last because it ends the repetition. The early return above leaves the flag alone, so a
  // level that finds no view or local player sends the event again.
  level->ResetLevelIdleInited();
}

void OnShopRefrshWhenIdle(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  BattleViewDetailInfo* hud = Hud(QelEditorEventHandler::GetBattleView());
  // Shops of the other players are refreshed too, but the lock and the button on screen belong to
  // the local one.
  if (!player || !hud || !IsLocal(PlayerAgentOf(player))) return;
  hud->SwitchLockState(false);
  hud->SetRefreshButtonActive(true);
}

}  // namespace

// Sends one event to its row and answers kNoAnswer in each case, since none of these rows has a
// result to give back. Unlisted events fall to the default and change nothing.
std::int64_t OnRoundEvent(const EventArgs& e) {
  switch (e.m_Event) {
    case Event::LevelBrainStateChange: LevelBrainStateChange(e); break;
    case Event::BattleEnd: BattleEnd(e); break;
    case Event::GameEnd: GameEnd(e); break;
    case Event::UnitLvUp: UnitLvUp(e); break;
    case Event::GameStart: GameStart(); break;
    case Event::Hash: Hash(e); break;
    case Event::PlayerLoseHp: PlayerLoseHp(e); break;
    case Event::PlayerExpChange: PlayerExpChange(e); break;
    case Event::PlayerGoldChange: PlayerGoldChange(e); break;
    case Event::ReportError: ReportError(e); break;
    case Event::DisablePlayerFighting: DisablePlayerFighting(e); break;
    case Event::LevelIdleInited: LevelIdleInited(e); break;
    case Event::OnShopRefrshWhenIdle: OnShopRefrshWhenIdle(e); break;
    default: break;
  }
  return QelEditorEventHandler::kNoAnswer;
}

}  // namespace qelrows
