// What the battle widgets ask of the battle view built above them: its object (whose graphic
// raycaster finds the synergy cells under a tap), its synergy panel's highlights and synergy
// cells, player names, the item quality colours, the item choice and its fly-in, and the round
// banner. The open
// battle view fills these slots when it wakes and empties them when it goes; an empty slot
// does nothing, and the queries then answer what the widgets can tell without a battle view.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/ConfigEnums.h"
#include "config/TableUnit.h"
#include "platform/core/Math.h"

namespace plat {
class GameObject;
class Transform;
}
class ChooseItemHandler;
class QelBrainData_Player;

struct BattleViewSlots {
  // The open battle view's object, or none.
  static inline std::function<plat::GameObject*()> ViewObject;
  // The own synergy panel: the cells of the unit's synergies play their highlight loop / stop.
  static inline std::function<void(const TableUnit::TableUnitData& unit)> SynergyShowHighlights;
  static inline std::function<void()> SynergyCloseHighlights;
  // A synergy cell of the panel in enemy mode under the parent, showing another player's synergy
  // (its tier dots, no progress bar; a tap opens that player's synergy tooltip); none without one.
  static inline std::function<plat::GameObject*(plat::Transform& parent, eUnitSpec synergy, int count, int tier,
                                                std::int64_t playerBrainId)>
      AddSynergyCell;
  // When the object is a synergy cell, it acts as if tapped; whether it was one.
  static inline std::function<bool(plat::GameObject& cell)> ClickSynergyCell;
  // A player's display name.
  static inline std::function<std::string(const QelBrainData_Player* player)> PlayerName;
  // The item background colour of a quality.
  static inline std::function<plat::Color(int quality)> ColorByQuality;
  // The item choice, opened 2 s later with these offers.
  static inline std::function<void(std::vector<std::int16_t> ids, std::int16_t killed, std::int16_t total)> ShowChooseItemView;
  // The chosen offer's item flies into the item bag.
  static inline std::function<void(const ChooseItemHandler& offer)> ShowFloatChooseItem;
  // The round banner of the preparation (preparing) or of the fight.
  static inline std::function<void(const QelBrainData_Player* player, int round, bool preparing)> ShowPrepareAnimation;

  static plat::GameObject* View() { return ViewObject ? ViewObject() : nullptr; }
  // The slot's answer; without a battle view the name the player was started with ("" for none).
  static std::string GetPlayerName(const QelBrainData_Player* player);
  // The slot's answer; without a battle view white.
  static plat::Color GetColorByQuality(int quality);
  // Empties every slot.
  static void Clear();
};
