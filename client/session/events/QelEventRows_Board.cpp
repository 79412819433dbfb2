// The event handler's rows for the board, the bench, the shop and the unit touches.
#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewDetailInfo.h"
#include "client/battle_screens/BattleViewDpsRank.h"
#include "simulation/state/QelBrainData_Level.h"
#include "client/battle_screens/BattleViewSynergy.h"
#include "client/battle_screens/ChessBoardHomeDisplayer.h"
#include "client/battle_screens/ChessInfoView.h"
#include "client/effects/QelCameraMgr.h"
#include "client/services/boot/Bootstrap.h"
#include "client/session/BattleGround.h"
#include "client/session/HpBar.h"
#include "client/session/NetworkRPC.h"
#include "client/session/events/QelEditorEventHandler.h"
#include "client/session/events/QelEventRows.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIUtils.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"
#include "platform/room/RoomService.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelInput.h"

using Event = QelDelegateCenter::Event;

namespace qelrows {
namespace {

constexpr std::int64_t kNoAnswer = QelEditorEventHandler::kNoAnswer;

const QelDynamicBrainStruct_Player& D(const QelBrainData_Player& p) { return p.m_DynamicStruct; }

// A player without a dealt list gives an empty vector, so the battle view can be handed the result
// without a null test.
std::vector<CardInfo> Dealt(const QelBrainData_Player& p) {
  const auto& cards = D(p).CardDealt();
  return cards ? *cards : std::vector<CardInfo>{};
}

std::vector<QelDynamicBrainStruct_Player::HomeSlotInfo> Bench(const QelBrainData_Player& p) {
  const auto& bench = D(p).HomeUnitInfoList();
  return bench ? *bench : std::vector<QelDynamicBrainStruct_Player::HomeSlotInfo>{};
}

// These two parameters are fixed-point raw values and have to be converted back before use.
// UnitTouchBoardMove's parameters are plain whole numbers and must not go through here.
plat::Vec2 ScreenPoint(const EventArgs& e) {
  return {QelFloat::FromScaledValue(e.m_P1).floatValue(), QelFloat::FromScaledValue(e.m_P2).floatValue()};
}

BattleViewSynergy* SynergyPanel() {
  BattleView* battle = QelEditorEventHandler::GetBattleView();
  return battle ? battle->SynergyView.Get() : nullptr;
}

void RefreshSynergy(const QelBrainData_Player& player) {
  if (BattleViewSynergy* panel = SynergyPanel()) panel->RefreshSynergy(&player);
}

// ---- Rows ----

void CardDealt(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  BattleView* battle = QelEditorEventHandler::GetBattleView();
  if (!player || player->TypeAI() != eQelAIType::Player || !battle) return;
  // The cards are set for another player too, but then with a null player in place of the owner.
  battle->SetCards(Dealt(*player), IsLocal(PlayerAgentOf(player)) ? player : nullptr, true, e.m_P1 == 1);
}

void PickupCard(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  if (!player) return;
  BattleView* battle = QelEditorEventHandler::GetBattleView();
  QelAILibVornAgent_Player* agent = PlayerAgentOf(player);
  const bool watching = battle && battle->IsWatchingOtherPlayer();
  // While another player is being watched, the bench work below moves to the watched player's
  // agent. Without a context, or when the id finds no player brain, the event's own agent stays in
  // use.
  if (watching) {
    const QelContext* ctx = player->Context();
    const auto* watched =
        ctx ? dynamic_cast<const QelBrainData_Player*>(QelAILibInterface::GetBrainData(*ctx, battle->WatchingPlayerId(), eQelAIType::Player))
            : nullptr;
    if (watched) agent = PlayerAgentOf(watched);
  }
  const auto slot = static_cast<std::int16_t>(e.m_P2);
  ChessBoardHomeDisplayer* bench = BenchDisplayOf(agent);
  if (agent && bench && slot >= 0) {
    if (watching) bench->DisplayCards(Bench(*player), true);
    // The effect takes an offset from the agent, so the agent's position is subtracted from the
    // slot's: a slot at x 12 with the agent at x 10 gives 2. Without the subtraction the agent's
    // position would count twice.
    if (e.m_P3 == 0)
      Effect(*agent, "fx_BornOnBench", 2, 16, bench->GetPos(slot) - agent->MyTransform().Position(), plat::Quat::Euler({50, 0, 0}));
  }
  // This stands outside the bench block, so the dealt cards are updated even when there is no
  // bench or the slot is negative.
  if (battle) battle->UpdateCards(Dealt(*player), player, false);
  UiSound("chess_buy_exp");
}

// The work narrows in stages: the bench display is made for the agent of whichever player the
// event names, the panels are updated for the local player alone, and the room check runs only for
// a local player still alive in a Pvp match.
void PlayerBrainUpdate(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  QelAILibVornAgent_Player* agent = PlayerAgentOf(player);
  if (!player || !agent) return;
  const QelContext* ctx = player->Context();
  // Without a context the mode counts as Pve, so a bench display is still made and the room check
  // at the end is left out.
  const eGameMode mode = ctx ? QelAILibInterface::GetGameMode(*ctx) : eGameMode::Pve;
  // BenchDisplayOf finds the display on later updates, so it is made once for as long as the agent
  // holds it. Gacha mode gets none.
  if (!BenchDisplayOf(agent) && mode != eGameMode::Gacha) {
    plat::GameObject& holder = agent->GetEngine().CreateObject("homeDisplay");
    holder.GetTransform().SetParent(&agent->MyTransform(), false);
    holder.GetTransform().SetLocalPosition({0, 0, 0});
    auto& display = holder.AddComponent<ChessBoardHomeDisplayer>();
    agent->m_HomeDisplayer = &display;
    // The agent's x and its ground are handed over only at creation, so PlayerAgentStart should
    // have placed the agent and stored the ground by then; a later move is not passed on from
    // here.
    display.SetXOffset(agent->MyTransform().Position().x);
    if (plat::Transform* ground = agent->m_Ground.Get()) display.SetGround(ground);
    display.m_AgentPlayer = agent;
  }
  if (!IsLocal(agent)) return;
  const bool alive = D(*player).m_Life > QelFloat();
  // At zero life or below the bench is not redrawn, while the detail panel and the damage rank
  // below still are.
  if (ChessBoardHomeDisplayer* bench = BenchDisplayOf(agent); alive && bench) bench->DisplayCards(Bench(*player), false);
  if (BattleView* battle = QelEditorEventHandler::GetBattleView(); battle && battle->DetailInfo.Get()) battle->DetailInfo->SetPlayerData(*player);
  if (BattleView* battle = QelEditorEventHandler::GetBattleView(); battle && battle->DpsRank.Get()) {
    const QelBrainData_Level* level = ctx ? QelBrainData_Level::GetLevelBrain(ctx) : nullptr;
    if (level && level->m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Run) battle->DpsRank->Refresh();
  }
  if (!alive || mode != eGameMode::Pvp) return;
  const plat::RoomService* room = QelVornLibInterface::Instance().Host().m_RoomService;
  // Only a service that is both connected and in a room ends the row here. A missing service, a
  // lost connection or a connection outside a room leads to the message box, whose button restarts
  // the client.
  if (room && room->IsConnected() && room->InRoom()) return;
  MsgBox::Instance().OpenMsgBox(MessageBoxViewType::OK, UIUtils::GetText(10), UIUtils::GetText(11), [] {
    if (Bootstrap* boot = Bootstrap::Instance()) boot->Restart();
  });
}

void SendInput(const EventArgs& e) {
  // The object must be stored as exactly shared_ptr<QelInput>; a shared_ptr to a derived input
  // type would not match. The test below covers both cases, a null answer for the wrong type and a
  // matching but empty shared_ptr.
  const auto* input = std::any_cast<std::shared_ptr<QelInput>>(&e.m_Obj);
  if (NetworkRPC* rpc = NetworkRPC::Instance(); rpc && input && *input) rpc->Input(*input);
}

void PlayerAgentStart(const EventArgs& e) {
  // This event carries the agent object itself and not a brain, so the agent is taken from it
  // directly.
  auto* agent = dynamic_cast<QelAILibVornAgent_Player*>(QelAILibVornAgent::FromAgentObject(e.m_Obj));
  if (!agent) return;
  BattleGround* grounds = BattleGround::Instance();
  if (grounds)
    if (plat::GameObject* ground = grounds->Get(*agent)) agent->m_Ground = &ground->GetTransform();
  const bool local = IsLocal(agent);
  if (plat::Transform* ground = agent->m_Ground.Get()) {
    // The ground is active while its anchors and collider are looked up. Another player's ground
    // is switched off again afterwards, with the references already stored on the agent.
    ground->GetGameObject().SetActive(true);
    agent->m_CamAnchorPortrait = ground->FindDeep("CamAnchorPortrait");
    agent->m_CamLookAtPt = ground->FindDeep("CamLookAtPt");
    agent->m_CamPosBoundary_1 = ground->FindDeep("CamPosBoundary_1");
    agent->m_CamPosBoundary_2 = ground->FindDeep("CamPosBoundary_2");
    agent->m_GroundCollider = ground->GetGameObject().GetComponentInChildren<plat::BoxCollider>();
    if (local)
      agent->InitBenchAreaHint();
    else
      ground->GetGameObject().SetActive(false);
  }
  // Each board has its own x offset. Rows that need a position on the board, such as
  // UnitTouchBoardMove, subtract the agent's position again.
  agent->MyTransform().SetPosition({agent->XOffset(), 0, 0});
  if (!local || !grounds) return;
  grounds->EnableOnlyThisOne(*agent);
  // The camera reads the two anchors stored above, so it has to be set up after the ground
  // lookups.
  if (QelCameraMgr* cameras = QelCameraMgr::Instance()) cameras->ActiveCam().Setup(agent->m_CamAnchorPortrait.Get(), agent->m_CamLookAtPt.Get());
}

void UnitSpawn(const EventArgs& e) {
  QelBrainData_Unit* unit = UnitOf(e.m_Obj);
  auto* agent = AgentOf<QelAILibVornAgent_Unit>(unit);
  if (!unit || !agent) return;
  QelBrainData_Player* player = unit->PlayerBrain();
  QelAILibVornAgent_Player* playerAgent = PlayerAgentOf(player);
  ChessBoardHomeDisplayer* bench = BenchDisplayOf(playerAgent);
  if (player && IsLocal(playerAgent)) {
    RefreshSynergy(*player);
    if (bench) {
      // The callback stays on the agent after this row ends, so it holds a Ref that it tests on
      // each call; once the display is gone it answers -1 instead of using a dead pointer.
      plat::Ref<ChessBoardHomeDisplayer> display(bench);
      agent->m_CbGetBenchIndex = [display](plat::Vec2 screen) { return display ? display->GetUnitIndexByPos(screen) : -1; };
    }
  }
  const TableUnit::TableUnitData* row = unit->TableConfig();
  const auto& spawn = unit->m_ConstData->m_SpawnStruct;
  // A unit of another side with an id up to 9999 takes the summon path and gets no head-up widget
  // here; OnEnemyUnitShow creates one. Id 10000, or a unit without a table row, takes the other
  // branch.
  if (spawn.m_Side != eSide::Player && row && row->Ref().m_Id <= 9999) {
    agent->OnEnemySummon(unit);
  } else {
    const auto slot = static_cast<std::int16_t>(e.m_P1);
    // A negative slot means the unit did not come from the bench: the jump is skipped, but the
    // widget is still created.
    if (bench && slot >= 0) agent->JumpFromBench(bench->GetPos(slot) - bench->getOffset());
    QelEditorEventHandler::CreateHpBarForUnitAgent(*agent, *unit);
  }
  // The controller is read after the widget call, so a bar attached there is found. An agent
  // without an HpBar skips both settings.
  if (auto* bar = dynamic_cast<HpBar*>(agent->HpBarController.Get())) {
    bar->SetStar(spawn.m_Level);
    bar->ShowHpMp(false);
  }
  if (e.m_P3 >= 1) {
    Effect(*agent, "fx_BornOnBoard", 2, 5);
    UnitSound(*agent, "chess on the board sound_1", playerAgent ? playerAgent->BrainId() : 0);
  }
}

void CardRetrieve(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  if (!player) return;
  QelAILibVornAgent_Player* agent = PlayerAgentOf(player);
  if (IsLocal(agent)) {
    const int slot = static_cast<int>(e.m_P1);
    if (ChessBoardHomeDisplayer* bench = BenchDisplayOf(agent))
      bench->JumpToBench(slot, {QelFloat::FromScaledValue(e.m_P2).floatValue(), 0, QelFloat::FromScaledValue(e.m_P3).floatValue()});
    RefreshSynergy(*player);
    ChessInfoView* panel = InfoPanel();
    // Source 10 stands for a board unit and 0 to 5 for bench slots. If the panel shows a board
    // unit and the card that landed in slot 3 has the same card id, the panel is opened again with
    // source 3 and no brain, since the card is now on the bench.
    if (panel && panel->Showing() && panel->FromSource() == 10 && slot >= 0 && slot <= 5) {
      const TableUnit::TableUnitData* row = SlotRow(*player, slot);
      if (row && panel->UnitCardId() == row->Ref().m_Id) InfoPanelReopen(nullptr, row, slot);
    }
  }
  QelEditorEventHandler::updatePlayerUnitGridPad(*player);
}

void UnitTouchPress(const EventArgs& e) {
  QelBrainData_Unit* unit = UnitOf(e.m_Obj);
  BattleView* battle = BattleView::Instance();
  const TableUnit::TableUnitData* row = unit ? unit->TableConfig() : nullptr;
  if (!battle || !row) return;
  battle->ShowSellArea(true, row->Ref().m_SoldPrice, row->Ref().m_Id);
  // The answer is not needed on the press; UnitTouchEnd asks again with the release point and acts
  // on that.
  battle->IsInsideSellArea(ScreenPoint(e));
}

std::int64_t UnitTouchEnd(const EventArgs& e) {
  QelBrainData_Unit* unit = UnitOf(e.m_Obj);
  BattleView* battle = BattleView::Instance();
  // The point is tested before the sell area is hidden below, and the result is kept because it
  // decides both the sale and the answer.
  const bool inside = battle && battle->IsInsideSellArea(ScreenPoint(e));
  if (inside && unit) {
    NetworkRPC* rpc = NetworkRPC::Instance();
    QelContext* ctx = QelVornLibInterface::Instance().ContextObj();
    const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
    // The sale only goes out as an input, in the local player's name; nothing is removed here.
    // OnUnitSell does the screen work for a sale.
    if (rpc && ctx && me)
      rpc->Input(std::make_shared<QelInput_SellBoardCard>(*ctx, me->BrainConstData().m_SpawnStruct.m_BrainId, unit->BrainId()));
  }
  if (battle) {
    battle->ShowSellArea(false, 0, 2001);
    battle->CloseChessInfo(true, false);
  }
  if (ChessBoardHomeDisplayer* bench = unit ? BenchDisplayOf(PlayerAgentOf(unit->PlayerBrain())) : nullptr) bench->HideGridEffect();
  return inside ? 1 : 0;
}

void UnitTouchBoardMove(const EventArgs& e) {
  QelBrainData_Unit* unit = UnitOf(e.m_Obj);
  QelBrainData_Player* player = unit ? unit->PlayerBrain() : nullptr;
  QelAILibVornAgent_Player* agent = PlayerAgentOf(player);
  ChessBoardHomeDisplayer* bench = BenchDisplayOf(agent);
  if (!bench) return;
  // One negative value among the three parameters is enough to hide the tile marker instead of
  // moving it.
  if (e.m_P3 < 0 || e.m_P1 < 0 || e.m_P2 < 0) {
    bench->HideGridEffect();
    return;
  }
  // The agent, player and unit need no test here, because a bench display can only be found when
  // all three exist.
  const plat::Vec3 at = agent->MyTransform().Position();
  // The rule check wants cells counted from the agent, while the marker is drawn at the event's
  // own position. With the agent at x 100 and an event x of 103, cell 3 is checked and the marker
  // goes to 103.
  const int colour = player->CanSpawnOnBoard(static_cast<int>(static_cast<float>(e.m_P1) - at.x),
                                                static_cast<int>(static_cast<float>(e.m_P2) - at.z), unit->BrainId());
  bench->ShowGridEffect({static_cast<float>(e.m_P1), 0, static_cast<float>(e.m_P2)}, colour);
}

void ShowUnitInfo(const EventArgs& e) {
  QelBrainData_Unit* unit = UnitOf(e.m_Obj);
  BattleView* battle = BattleView::Instance();
  if (unit && battle) battle->ShowUnitInfo(unit, unit->TableConfig(), 10, true, true);
}

void CombineOnBench(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  if (!player) return;
  const int slot = static_cast<int>(e.m_P2);
  if (ChessBoardHomeDisplayer* bench = BenchDisplayOf(PlayerAgentOf(player))) bench->PlayerCombineEffect(player, slot);
  UiSound("chess_exp_levelup");
  ChessInfoView* panel = InfoPanel();
  // The panel is refreshed only when it shows the very slot that combined: a combine in slot 2
  // leaves a panel with source 4, or with 10 for a board unit, as it is.
  if (panel && panel->Showing() && slot >= 0 && slot <= 5 && panel->FromSource() == slot) InfoPanelReopen(nullptr, SlotRow(*player, slot), slot);
}

void CombineOnBoard(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  if (!player) return;
  using Records = std::vector<QelAILibVornAgent_Player::CombineEntry>;
  const auto* records = std::any_cast<Records>(&e.m_Obj2);
  QelAILibVornAgent_Player* agent = PlayerAgentOf(player);
  // The last record is the unit that was made and those before it are what went into it, so fewer
  // than two records leave nothing to fly. Another player's combine also skips this block and gets
  // just the tile refresh and the sound.
  if (records && records->size() > 1 && IsLocal(agent)) {
    // The fly callback may run after the display is gone, so it keeps a Ref and answers the zero
    // position in that case.
    plat::Ref<plat::Component> display(BenchDisplayOf(agent));
    agent->PlayCombineFly(player, *records, [display](int slot) {
      auto* bench = dynamic_cast<ChessBoardHomeDisplayer*>(display.Get());
      return bench ? bench->GetPos(slot) : plat::Vec3{};
    });
    ChessInfoView* panel = InfoPanel();
    if (panel && panel->Showing()) {
      bool matched = panel->FromSource() == -1;
      // The last record is left out because it is the result. A record's first value may be a
      // bench slot or a unit's brain id, so it is compared with both. With first values 2, 57 and
      // 80, a panel on slot 2 or on unit 57 matches, and 80 is the unit made.
      for (std::size_t i = 0; i + 1 < records->size() && !matched; ++i) {
        const std::int64_t first = (*records)[i][0];
        matched = first == panel->FromSource() || first == panel->UnitBrainId();
      }
      const QelContext* ctx = player->Context();
      const auto* made = matched && ctx ? dynamic_cast<const QelBrainData_Unit*>(
                                              QelAILibInterface::GetBrainData(*ctx, records->back()[0], eQelAIType::Unit))
                                        : nullptr;
      const TableUnit::TableUnitData* row = made ? made->TableConfig() : nullptr;
      // The panel moves on to the new unit only if the card id is unchanged, so a combine into a
      // different card does not replace what the player is reading.
      if (row && panel->UnitCardId() == row->Ref().m_Id) InfoPanelReopen(made, row, 10);
    }
  }
  QelEditorEventHandler::updatePlayerUnitGridPad(*player);
  UiSound("chess_exp_levelup");
}

void DeployUnit(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  QelAILibVornAgent_Player* agent = PlayerAgentOf(player);
  if (!player || !agent) return;
  // A bench slot with a second parameter of 1 or more shows that slot's unit again, and with 0
  // nothing happens. A negative slot touches no bench and only updates the local player's dealt
  // cards.
  if (e.m_P1 >= 0 && e.m_P2 >= 1) {
    if (ChessBoardHomeDisplayer* bench = BenchDisplayOf(agent)) bench->UnhideBenchUnit(static_cast<int>(e.m_P1));
  } else if (e.m_P1 < 0 && IsLocal(agent)) {
    if (BattleView* battle = BattleView::Instance()) battle->UpdateCards(Dealt(*player), player, false);
  }
}

void OnEnemyUnitShow(const EventArgs& e) {
  QelBrainData_Unit* unit = UnitOf(e.m_Obj);
  // Finding an agent proves that the unit is not null, so it can be dereferenced without another
  // test.
  if (auto* agent = AgentOf<QelAILibVornAgent_Unit>(unit)) QelEditorEventHandler::CreateHpBarForUnitAgent(*agent, *unit);
}

void OnUnitSell(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  if (!player) return;
  if (IsLocal(PlayerAgentOf(player))) {
    RefreshSynergy(*player);
    UiSound("chess_sell");
    ChessInfoView* panel = InfoPanel();
    // One number names two kinds of thing: 0 to 5 is a bench slot, and 11 or more is a board
    // unit's brain id. Selling 3 closes a panel with source 3; selling 57 closes a panel with
    // source 10 that shows unit 57. The values 6 to 10 close nothing.
    const std::int64_t sold = e.m_P1;
    if (panel && panel->Showing() &&
        ((sold >= 0 && sold <= 5 && sold == panel->FromSource()) || (sold >= 11 && panel->FromSource() == 10 && panel->UnitBrainId() == sold)))
      panel->Close();
    if (BattleView* battle = BattleView::Instance()) battle->UpdateCards(Dealt(*player), player, false);
  }
  // The tiles are refreshed for whichever player sold, not only for the local one.
  QelEditorEventHandler::updatePlayerUnitGridPad(*player);
}

void SwtichBenchPosition(const EventArgs& e) {
  QelBrainData_Player* player = PlayerOf(e.m_Obj);
  ChessBoardHomeDisplayer* bench = BenchDisplayOf(PlayerAgentOf(player));
  // A null player or agent also ends here, as the lookups above pass null along.
  if (!bench) return;
  // The slot is made visible again before the whole bench is redrawn from the player's current
  // list.
  bench->UnhideBenchUnit(static_cast<int>(e.m_P1));
  bench->DisplayCards(Bench(*player), false);
}

void CloseChessInfoView(const EventArgs& e) {
  BattleView* battle = BattleView::Instance();
  if (!battle) return;
  battle->CloseChessInfo(true, false);
  // With 0 only the unit information closes; 1 or more closes the popup as well.
  if (e.m_P1 >= 1) battle->CloseInfoPopup();
}

}  // namespace

// The rows return nothing and share the answer at the end, except the touch end, which returns its
// own. A case here has no effect unless HandleEvent also sends that event to this function.
std::int64_t OnBoardEvent(const EventArgs& e) {
  switch (e.m_Event) {
    case Event::CardDealt: CardDealt(e); break;
    case Event::PickupCard: PickupCard(e); break;
    case Event::PlayerBrainUpdate: PlayerBrainUpdate(e); break;
    case Event::SendInput: SendInput(e); break;
    case Event::PlayerAgentStart: PlayerAgentStart(e); break;
    case Event::UnitSpawn: UnitSpawn(e); break;
    case Event::CardRetrieve: CardRetrieve(e); break;
    case Event::UnitTouchPress: UnitTouchPress(e); break;
    case Event::UnitTouchEnd: return UnitTouchEnd(e);
    case Event::UnitTouchBoardMove: UnitTouchBoardMove(e); break;
    case Event::ShowUnitInfo: ShowUnitInfo(e); break;
    case Event::CombineOnBench: CombineOnBench(e); break;
    case Event::CombineOnBoard: CombineOnBoard(e); break;
    case Event::DeployUnit: DeployUnit(e); break;
    case Event::OnEnemyUnitShow: OnEnemyUnitShow(e); break;
    case Event::OnUnitSell: OnUnitSell(e); break;
    case Event::SwtichBenchPosition: SwtichBenchPosition(e); break;
    case Event::CloseChessInfoView: CloseChessInfoView(e); break;
    default: break;
  }
  return kNoAnswer;
}

}  // namespace qelrows
