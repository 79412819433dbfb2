// The mode of a match: online with rollback, offline against bots, or the gauntlet exhibition.
#pragma once

#include <cstdint>

enum class eGameMode : uint8_t { Pvp = 0, Pve = 1, Gacha = 2 };
