// The event handler's rows for the round cycle, the players' results and the end of the match.
// Stand-ins until the round banners and the end-of-match screens exist: the game's start sets the
// battle outlines and shadow, the music and the battle type; the shopping phase is acknowledged
// once the local player and the battle view exist; a failed tick is logged; the game's end
// pauses the match, keeps the online result rows and, standing in for the end screens, brings
// the player home 3 s later. The other events of the area reach the handler and change nothing.
#include <optional>
#include <string>

#include "client/effects/RenderSetting.h"
#include "client/services/diagnostics/AnalyticsManager.h"
#include "client/session/BattleFlow.h"
#include "client/session/BattleResultManager.h"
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

namespace qelrows {

namespace {

using Event = QelDelegateCenter::Event;

std::optional<AnalyticsRoom> CurrentRoom() {
  const plat::RoomService* service = BattleRoomService();
  if (!service || !service->InRoom()) return std::nullopt;
  return AnalyticsRoom{service->CurrentRoomName(), service->CurrentRoomPlayerCount()};
}

void GameStart() {
  RenderSetting::SetOutlineBattle();
  // The battle view's opening sets the battle shadow in the finished screens.
  RenderSetting::ShowBattleShadow();
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayBgm("Map_Music_Final", true);
  BattleResultManager& results = BattleResultManager::Instance();
  const std::optional<AnalyticsRoom> room = CurrentRoom();
  if (BattleIsOffline()) results.m_BattleType = BattleType::Pve;
  else if (room && !room->m_Name.empty() && room->m_Name[0] == 'p') results.m_BattleType = BattleType::Pvp;
  else if (room && !room->m_Name.empty() && room->m_Name[0] == 'f') results.m_BattleType = BattleType::FriendAttack;
  AnalyticsManager::instance().StartBattle(results.m_BattleType, room ? &*room : nullptr);
}

void GameEnd() {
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

void AcknowledgeIdle(const std::any& obj) {
  if (!QelAILibVornAgent_Player::Me() || !QelEditorEventHandler::GetBattleView()) return;
  if (auto* level = dynamic_cast<QelBrainData_Level*>(BrainOf(obj))) level->ResetLevelIdleInited();
}

}  // namespace

std::int64_t OnRoundEvent(const EventArgs& e) {
  switch (e.m_Event) {
    case Event::GameStart: GameStart(); break;
    case Event::GameEnd: GameEnd(); break;
    case Event::LevelIdleInited: AcknowledgeIdle(e.m_Obj); break;
    case Event::ReportError:
      if (const auto* text = std::any_cast<std::string>(&e.m_Obj)) plat::Log::Error(*text);
      break;
    default: break;
  }
  return QelEditorEventHandler::kNoAnswer;
}

}  // namespace qelrows
