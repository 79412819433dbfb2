// Stand-in for the battle view, until the battle screens exist: the few operations the battle
// widgets call (the open instance, the synergy panel's highlights, a synergy cell, the item
// fly-in and the round banner, quality colours and player names), each doing the least that
// shows the call happened.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "config/ConfigEnums.h"
#include "config/TableUnit.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

class ChooseItemHandler;
class QelBrainData_Player;
class TableSynergyData;

// The own synergy panel: counts what it was told to highlight.
class BattleViewSynergy {
 public:
  void ShowHighlights(const TableUnit::TableUnitData& unit);
  void CloseHighlights() { m_Highlighted.clear(); }
  // The synergies whose cells play their highlight loop.
  std::vector<eUnitSpec> m_Highlighted;
};

// One synergy cell of a player: the tooltip opens for its synergy when tapped.
class BattleViewSynergySlot : public plat::Component {
 public:
  // Fills the cell: the synergy's name, the unit count and the tier.
  void Refresh(eUnitSpec synergy, int count, int tier, std::int64_t playerBrainId, bool animate, int previous);
  // Opens the synergy tooltip for this cell's synergy.
  void OnClick();
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<BattleViewSynergySlot>(*this); }
  eUnitSpec m_Synergy = eUnitSpec::DemonHunter;
  std::int64_t m_PlayerBrainId = 0;
  int m_Count = 0, m_Tier = 0;
};

class BattleView : public UIView {
 public:
  static BattleView* Instance() { return s_Instance.Get(); }
  BattleViewSynergy SynergyView;

  // The item background colour of a tier (1 grey to 5 orange, white otherwise).
  static plat::Color GetColorByQuality(int quality);
  // The player's spawn name ("" for none).
  static std::string GetPlayerName(const QelBrainData_Player* player);
  // Opens the item choice 2 s later with these offers.
  void ShowChooseItemView(std::vector<std::int16_t> ids, std::int16_t killed, std::int16_t total);
  // Records the offer whose item flies into the item bag.
  void ShowFloatChooseItem(const ChooseItemHandler& offer);
  // Records the round banner shown.
  void ShowPrepareAnimation(const QelBrainData_Player* player, int round, bool preparing);

  std::vector<int> m_FlownItems;  // item ids, in order
  struct Banner {
    std::int64_t m_Player = 0;
    int m_Round = 0;
    bool m_Preparing = false;
  };
  std::vector<Banner> m_Banners;

 protected:
  void onAwake() override;
  void onDestroy() override;

 private:
  static inline plat::Ref<BattleView> s_Instance;
};
