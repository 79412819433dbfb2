// The unit panel's stand-in, and the synergy panel's.
#include "client/battle_screens/ChessInfoView.h"

#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewSynergy.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIMgr.h"
#include "platform/ui/Text.h"
#include "simulation/state/QelBrainData_Unit.h"

void ChessInfoView::onAwake() {
  UIView::onAwake();
  showing = false;
}

void ChessInfoView::ShowUnitInfo(const QelBrainData_Unit* unitBrain, const TableUnit::TableUnitData& row, int source,
                                 bool closePopupWhenOpen, bool closePopupWhenClosed, bool initHome) {
  if (showing && unitCardId == row.Ref().m_Id && fromSource == source && (!unitBrain || unitBrain->BrainId() == unitId)) return;
  this->closePopupWhenClosed = closePopupWhenClosed;
  if (closePopupWhenOpen)
    if (BattleView* battle = BattleView::Instance()) battle->CloseInfoPopup();
  UpdateUnitInfo(unitBrain, row, source, initHome);
}

void ChessInfoView::UpdateUnitInfo(const QelBrainData_Unit* unitBrain, const TableUnit::TableUnitData& row, int source, bool) {
  showing = true;
  fromSource = source;
  unitCardId = row.Ref().m_Id;
  unitId = unitBrain ? unitBrain->BrainId() : 0;
  ++m_Fills;
  if (TxtUnitName.Get()) TxtUnitName->SetText(TextManager::Instance().GetText("Unit_Name_" + std::to_string(unitCardId)));
}

void ChessInfoView::Reset() {
  showing = false;
  unitId = 0;
}

void ChessInfoView::Close() {
  Reset();
  if (closePopupWhenClosed)
    if (BattleView* battle = BattleView::Instance()) battle->CloseInfoPopup();
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance(this);
}

void ChessInfoView::CloseBoard() {
  if (fromSource > 6) Close();
}

bool ChessInfoView::HandleEscape() {
  Close();
  return true;
}

void BattleViewSynergy::RefreshSynergy(const QelBrainData_Player*) { ++m_Refreshes; }
