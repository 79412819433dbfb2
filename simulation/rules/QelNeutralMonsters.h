// The monsters of a neutral round, read from the round table's opponent text
// "x,z|unitId#x,z|unitId#...": tiles on the monster side's own half, unit ids with a level-1 row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QelNeutralMonsterList {
    struct Entry {
        int16_t m_X = 0;
        int16_t m_Z = 0;
        int16_t m_UnitId = 0;
    };

    // Entries in text order. An entry is skipped when it is not "x,z|id" with decimal 16-bit
    // numbers, when its tile lies outside the own half (x 0..5, z 0..3) or repeats an earlier
    // entry's tile, or when the unit has no level-1 row; each skip is logged as a warning.
    std::vector<Entry> m_Entries;
    // Every '#'-separated entry, skipped ones included.
    int m_Count = 0;

    static QelNeutralMonsterList Parse(const std::string& text);
};
