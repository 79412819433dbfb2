// The event handler's one dispatch, its installation, and the terms its rows share.
#include "client/session/events/QelEditorEventHandler.h"

#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/ChessBoardHomeDisplayer.h"
#include "client/battle_screens/ChessInfoView.h"
#include "client/session/events/QelEventRows.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/widgets/FloatingView.h"
#include "config/ConfigLibInterface.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/audio/AudioManager.h"
#include "scene/bridge/QelExtensions.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"

using Event = QelDelegateCenter::Event;

// The three integers mean different things for different events, such as a slot, a scaled
// coordinate or a flag, and are passed on unread. EventArgs only refers to the two objects, which
// live in this call's own parameters, so a row may read them while it runs but must not keep the
// EventArgs or a reference from it for a later callback.
std::int64_t QelEditorEventHandler::HandleEvent(Event ev, std::any objParam, std::any objParam2, std::int64_t iParam1,
                                                std::int64_t iParam2, std::int64_t iParam3) {
  const qelrows::EventArgs e{ev, objParam, objParam2, iParam1, iParam2, iParam3};
  switch (ev) {
    // Board, bench, shop and touch.
    case Event::CardDealt:
    case Event::PickupCard:
    case Event::PlayerBrainUpdate:
    case Event::SendInput:
    case Event::PlayerAgentStart:
    case Event::UnitSpawn:
    case Event::CardRetrieve:
    case Event::UnitTouchPress:
    case Event::UnitTouchEnd:
    case Event::UnitTouchBoardMove:
    case Event::ShowUnitInfo:
    case Event::CombineOnBench:
    case Event::CombineOnBoard:
    case Event::DeployUnit:
    case Event::OnEnemyUnitShow:
    case Event::OnUnitSell:
    case Event::SwtichBenchPosition:
    case Event::CloseChessInfoView:
      // An event added to this group also needs a case in OnBoardEvent, whose own switch would
      // otherwise let it fall through to kNoAnswer.
      return qelrows::OnBoardEvent(e);
    // Round, player and match end.
    case Event::LevelBrainStateChange:
    case Event::BattleEnd:
    case Event::GameEnd:
    case Event::UnitLvUp:
    case Event::GameStart:
    case Event::Hash:
    case Event::PlayerLoseHp:
    case Event::PlayerExpChange:
    case Event::PlayerGoldChange:
    case Event::ReportError:
    case Event::DisablePlayerFighting:
    case Event::LevelIdleInited:
    case Event::OnShopRefrshWhenIdle:
      return qelrows::OnRoundEvent(e);
    // Head-up bars, skills, effects, items and synergies.
    case Event::HpChange:
    case Event::MpChange:
    case Event::Channel:
    case Event::BattleStart:
    case Event::AgentDestroy:
    case Event::ShowUILevelStar:
    case Event::CriticalDamage:
    case Event::SkillFxUpdate:
    case Event::SkillFxInit:
    case Event::PlayFX:
    case Event::EternalActivated:
    case Event::DropItems:
    case Event::EquipHomeItem:
    case Event::EquipBoardItem:
    case Event::UpdateItemBagUI:
    case Event::ShowingSynergies:
    case Event::CloseSynergies:
    case Event::OnRemoveBoardUnit:
    case Event::ShowActiveSynergy:
      return qelrows::OnHeadUpEvent(e);
    // A unit's state change reaches the handler and does nothing; every other event is ignored.
    case Event::StateChange:
    default:
      // The value lies outside UnitTouchEnd's 0 and 1, so a caller can tell "not answered" from
      // "ended outside the sell area".
      return kNoAnswer;
  }
}

// The slot takes a static function, so no handler object has to exist or stay alive; a second call
// stores the same function again.
void QelEditorEventHandler::Install() { QelExtensions::HandleEvent = &QelEditorEventHandler::HandleEvent; }

BattleView* QelEditorEventHandler::GetBattleView() {
  UIMgr* mgr = UIMgr::Instance();
  return mgr ? mgr->GetUIViewInstance<BattleView>() : nullptr;
}

// Nothing is remembered when the head-up view is closed, so a unit announced before the view opens
// gets no widget from this call.
void QelEditorEventHandler::CreateHpBarForUnitAgent(QelAILibVornAgent_Unit& unitAgent, const QelBrainData_Unit& unitBrain) {
  if (FloatingView* view = qelrows::HeadUpView()) view->CreateUnitStatus(unitAgent, unitBrain);
}

void QelEditorEventHandler::updatePlayerUnitGridPad(const QelBrainData_Player& player) {
  const QelContext* context = player.Context();
  const auto& board = player.m_DynamicStruct.BoardUnitInfoList();
  if (!context || !board) return;
  for (const QelDynamicBrainStruct_Player::UnitInfo& entry : *board) {
    // An entry that does not resolve to a unit brain gives null, which AgentOf passes through, so
    // it is skipped and the units after it still refresh.
    const auto* unit = dynamic_cast<const QelBrainData_Unit*>(entry.m_BrainInfo.Get(context));
    if (auto* agent = qelrows::AgentOf<QelAILibVornAgent_Unit>(unit)) agent->RefreshGridEft(&player);
  }
}

// ---- The terms of the rows ----

namespace qelrows {

// The pointer form of any_cast answers null on a mismatch instead of throwing. The match is exact:
// an object stored as QelBrainData_Unit* or as a const pointer is not recognised, so a sender must
// store a plain QelBrainData*.
QelBrainData* BrainOf(const std::any& obj) {
  const auto* brain = std::any_cast<QelBrainData*>(&obj);
  return brain ? *brain : nullptr;
}

QelBrainData_Player* PlayerOf(const std::any& obj) { return dynamic_cast<QelBrainData_Player*>(BrainOf(obj)); }

QelBrainData_Unit* UnitOf(const std::any& obj) { return dynamic_cast<QelBrainData_Unit*>(BrainOf(obj)); }

QelAILibVornAgent_Player* PlayerAgentOf(const QelBrainData_Player* player) { return AgentOf<QelAILibVornAgent_Player>(player); }

// A null agent counts as not local, so the rows can pass PlayerAgentOf's answer without testing
// it.
bool IsLocal(QelAILibVornAgent_Player* agent) { return agent && agent->IsMe(); }

ChessBoardHomeDisplayer* BenchDisplayOf(const QelAILibVornAgent_Player* agent) {
  return agent ? dynamic_cast<ChessBoardHomeDisplayer*>(agent->m_HomeDisplayer.Get()) : nullptr;
}

ChessInfoView* InfoPanel() {
  UIMgr* mgr = UIMgr::Instance();
  return mgr ? mgr->GetUIViewInstance<ChessInfoView>() : nullptr;
}

FloatingView* HeadUpView() {
  UIMgr* mgr = UIMgr::Instance();
  return mgr ? mgr->GetUIViewInstance<FloatingView>() : nullptr;
}

void UiSound(const std::string& name) {
  if (AudioManager* audio = AudioManager::Instance()) audio->PlaySfx(eQelSfxType::UI, name, 1, 1);
}

void UnitSound(QelAILibVornAgent& agent, const std::string& name, std::int64_t playerBrainId) {
  agent.PlaySound(eQelSfxType::Unit, name, playerBrainId, 1);
}

int Effect(QelAILibVornAgent& agent, const std::string& name, float duration, int maxCount, plat::Vec3 offset, plat::Quat rotation) {
  return agent.PlayEffect(name, "root", offset, rotation, false, duration, false, false, eQelAIState::None, maxCount, 0, {},
                          nullptr, nullptr);
}

// For a bench card the rows pass a null brain and the slot, 0 to 5, as the source; for a board
// unit they pass its brain and 10.
void InfoPanelReopen(const QelBrainData_Unit* brain, const TableUnit::TableUnitData* row, int source) {
  if (ChessInfoView* panel = InfoPanel()) panel->Reset();
  if (BattleView* battle = BattleView::Instance()) battle->ShowUnitInfo(brain, row, source, true, true);
}

const TableUnit::TableUnitData* SlotRow(const QelBrainData_Player& player, int slot) {
  const auto& bench = player.m_DynamicStruct.HomeUnitInfoList();
  // The range test lets a row pass an event's slot unchecked: with six bench entries, 0 to 5 read
  // a card, while -1 and 6 answer null.
  if (!bench || slot < 0 || slot >= static_cast<int>(bench->size())) return nullptr;
  const CardInfo card = (*bench)[static_cast<std::size_t>(slot)].m_CardInfo;
  // The lookup needs the level as well as the id, so the row follows the card that lies in the
  // slot now.
  return ConfigLibInterface::Instance().GetTableUnit().GetUnitData(card.m_Id, card.m_Lv);
}

}  // namespace qelrows
