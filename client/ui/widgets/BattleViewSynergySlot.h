// Stand-in for the synergy cell of the battle screens, until the synergy panel exists: a cell
// that shows a player's synergy with its icon and unit count and opens the synergy tooltip when
// tapped.
// The enemy synergy list fills its rows with it.
#pragma once
#include <cstdint>
#include <memory>

#include "config/ConfigEnums.h"
#include "platform/scene/Component.h"

class BattleViewSynergySlot : public plat::Component {
 public:
  // Fills the cell: the synergy's name, the unit count and the tier.
  void Refresh(eUnitSpec synergy, int count, int tier, std::int64_t playerBrainId, bool animate, int previous);
  // Opens the synergy tooltip for this cell's synergy and asks the board to highlight it.
  void OnClick();
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<BattleViewSynergySlot>(*this); }
  eUnitSpec m_Synergy = eUnitSpec::DemonHunter;
  std::int64_t m_PlayerBrainId = 0;
  int m_Count = 0, m_Tier = 0;
};
