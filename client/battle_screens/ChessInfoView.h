// Stand-in for the unit information panel, until it exists: it keeps which unit it shows (the
// unit id, the live unit's brain id and where the unit came from: -1 a shop card, 0 to 5 a
// bench slot, 10 the board) and shows the unit's name.
#pragma once
#include <cstdint>

#include "client/ui/framework/UIView.h"
#include "config/TableUnit.h"
#include "platform/core/Ref.h"

namespace plat {
class Text;
}
class QelBrainData_Unit;

class ChessInfoView : public UIView {
 public:
  plat::Ref<plat::Text> TxtUnitName;

  // Opens or refills the panel; a unit already shown from the same source is left as it is
  // unless another live unit is given.
  void ShowUnitInfo(const QelBrainData_Unit* unitBrain, const TableUnit::TableUnitData& row, int source, bool closePopupWhenOpen,
                    bool closePopupWhenClosed, bool initHome);
  void UpdateUnitInfo(const QelBrainData_Unit* unitBrain, const TableUnit::TableUnitData& row, int source, bool initHome);
  // Not showing, no live unit.
  void Reset();
  // Reset, the info popup closed too when asked at the opening, and the panel closed.
  void Close();
  // Close, only while it shows a board unit.
  void CloseBoard();
  bool HandleEscape() override;

  bool Showing() const { return showing; }
  int FromSource() const { return fromSource; }
  int UnitCardId() const { return unitCardId; }
  std::int64_t UnitBrainId() const { return unitId; }
  bool closePopupWhenClosed = false;
  // How often it was filled (tests read it).
  int m_Fills = 0;

 protected:
  void onAwake() override;

 private:
  int unitCardId = 0;
  std::int64_t unitId = 0;
  int fromSource = 0;
  bool showing = false;
};
