// A card of the shop, the bench and the board: a unit id and a star level. The empty card is
// (-1, -1); a default card (0, 0) also counts as empty wherever an id of 0 or less is tested.
#pragma once

#include <cstdint>

struct CardInfo {
    int16_t m_Id = 0;
    int16_t m_Lv = 0;

    CardInfo() = default;
    CardInfo(int16_t id, int16_t lv) : m_Id(id), m_Lv(lv) {}

    static CardInfo Empty() { return CardInfo(-1, -1); }

    // Unit id, then star level, each folded as a 16-bit value.
    int32_t CombineHash(int32_t hash) const;

    bool operator==(const CardInfo&) const = default;
};
