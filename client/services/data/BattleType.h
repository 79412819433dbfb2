// The kinds of battle the client counts and reports.
#pragma once
#include <cstdint>
#include <string>

enum class BattleType : std::int32_t { None = 0, Pvp = 1, Pve = 2, FriendAttack = 3 };

// The member's name ("None", "Pvp", "Pve", "FriendAttack"); the number in decimal for a value
// outside the enumeration.
std::string BattleTypeName(BattleType type);
