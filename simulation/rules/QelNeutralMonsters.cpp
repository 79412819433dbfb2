// Reading the monster list of a neutral round.
#include "simulation/rules/QelNeutralMonsters.h"

#include <charconv>
#include <set>

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"

namespace {

// Empty parts are kept: "a##b" gives "a", an empty part and "b", and an empty text gives one empty
// part. The result therefore has at least one element.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

// The whole text must be one number that fits 16 bits. "12a" fails because reading stops before
// the end, "40000" because it is out of range, and " 3" because from_chars skips no spaces.
bool ReadShort(const std::string& text, int16_t& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && ptr == end;
}

void Skip(const std::string& entry, const char* why) {
    QelDebug::LogWarning("neutral monster entry \"" + entry + "\" skipped: " + why);
}

}  // namespace

QelNeutralMonsterList QelNeutralMonsterList::Parse(const std::string& text) {
    QelNeutralMonsterList list;
    const std::vector<std::string> entries = Split(text, '#');
    list.m_Count = static_cast<int>(entries.size());
    std::set<int> tiles;
    for (const std::string& entry : entries) {
        const std::vector<std::string> halves = Split(entry, '|');
        if (halves.size() != 2) continue;  // not a monster entry at all
        const std::vector<std::string> tile = Split(halves[0], ',');
        Entry monster;
        if (tile.size() != 2 || !ReadShort(tile[0], monster.m_X) || !ReadShort(tile[1], monster.m_Z) ||
            !ReadShort(halves[1], monster.m_UnitId)) {
            Skip(entry, "not \"x,z|unitId\"");
            continue;
        }
        if (!QelConstants::IsValidBoardPos(monster.m_X, monster.m_Z)) {
            Skip(entry, "tile outside the own half");
            continue;
        }
        // The key is unique because the tile test above has already limited z to one digit: tile
        // 2,3 gives 203. The tile is claimed before the unit row is looked up, so an entry with an
        // unknown unit still blocks its tile for later entries.
        if (!tiles.insert(monster.m_X * 100 + monster.m_Z).second) {
            Skip(entry, "tile taken by an earlier monster");
            continue;
        }
        if (ConfigLibInterface::Instance().GetTableUnit().GetUnitData(monster.m_UnitId, 1) == nullptr) {
            Skip(entry, "no unit row");
            continue;
        }
        list.m_Entries.push_back(monster);
    }
    return list;
}
