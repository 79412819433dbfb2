// Names of the battle kinds.
#include "client/services/data/BattleType.h"

std::string BattleTypeName(BattleType type) {
  switch (type) {
    case BattleType::None: return "None";
    case BattleType::Pvp: return "Pvp";
    case BattleType::Pve: return "Pve";
    case BattleType::FriendAttack: return "FriendAttack";
  }
  // Reached only by a value outside the enumeration: one cast from 7 gives "7".
  return std::to_string(static_cast<std::int32_t>(type));
}
