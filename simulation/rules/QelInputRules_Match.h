// The rules of the commands that set a match up rather than play it: the start of a match (mode,
// level, seats and their generators), the gauntlet's champion placement and start, and the
// offline gold cheat; with the installation of the level logic and of these rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QelContext;
class QelInput_Cheat;
class QelInput_GachaSpawnUnit;
class QelInput_GachaStartBattle;
class QelInput_StartGame;

struct QelInputRules_Match {
    // The most seats a match has.
    static constexpr std::size_t kMaxPlayers = 8;

    // Installs the level logic with the brain factory, the player's round-end state with the
    // player logic, and the four command rules below. Idempotent.
    static void Install();

    // Once per match (refused while a level brain exists) and for at most 8 player ids.
    static void StartGame(QelInput_StartGame& input, QelContext& context);
    static void GachaSpawnUnit(QelInput_GachaSpawnUnit& input, QelContext& context);
    static void GachaStartBattle(QelInput_GachaStartBattle& input, QelContext& context);
    // Refused in online matches.
    static void Cheat(QelInput_Cheat& input, QelContext& context);

    // The start seed folded over the ids' 16-bit characters, each id from its last character to
    // its first: h = h * 31 + c (modulo 2^32).
    static uint32_t StartSeed(const std::vector<std::string>& uids);
    // The UTF-16 code units of a UTF-8 text; a malformed byte counts as U+FFFD.
    static std::u16string Utf16(const std::string& text);
};
