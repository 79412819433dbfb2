// Stand-in for the battle view's own synergy panel, until the synergy panel exists: it keeps
// which synergies it was told to highlight and counts its refreshes.
#pragma once
#include <memory>
#include <vector>

#include "config/ConfigEnums.h"
#include "config/TableUnit.h"
#include "platform/core/Ref.h"
#include "client/ui/framework/UIView.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"

class QelBrainData_Player;

class BattleViewSynergy : public UIDrawable {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<BattleViewSynergy>(*this); }
  // The cells of the unit's synergies play their highlight loop; CloseHighlights stops them all.
  void ShowHighlights(const TableUnit::TableUnitData& unit) { m_Highlighted = unit.Ref().m_UnitSpec; }
  void CloseHighlights() { m_Highlighted.clear(); }
  // Fills the panel from the player's synergies.
  void RefreshSynergy(const QelBrainData_Player* player);

  // The template of a synergy cell (a BattleViewSynergySlot), hidden; the enemy rows copy it.
  plat::Ref<plat::GameObject> SlotPre;
  std::vector<eUnitSpec> m_Highlighted;
  int m_Refreshes = 0;
};
