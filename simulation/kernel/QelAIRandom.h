// The seeded multiply-with-carry generator from which every random decision of a match draws.
// A value type: a copy continues the same sequence on its own.
#pragma once

#include <cstdint>

#include "simulation/kernel/QelFloat.h"

struct QelAIRandom {
    uint32_t m_w = 0;
    uint32_t m_z = 0;

    // Setting the seed: m_w = s, m_z = ~s. The getter gives the current first word.
    constexpr void seed(uint32_t s) {
        m_w = s;
        m_z = ~s;
    }
    constexpr uint32_t seed() const { return m_w; }

    // One multiply-with-carry step of both words; returns the output word.
    constexpr uint32_t Next() {
        m_z = 36969u * (m_z & 65535u) + (m_z >> 16);
        m_w = 18000u * (m_w & 65535u) + (m_w >> 16);
        return m_w + (m_z << 16);
    }

    // Each draw returns min without stepping when max <= min, else steps once (Long's wide form twice).
    int32_t Int(int32_t min, int32_t max);          // [min, max)
    uint32_t UInt(uint32_t min, uint32_t max);      // [min, max)
    int64_t Long(int64_t min, int64_t max);
    QelFloat Float(QelFloat min, QelFloat max);     // raw = Long(min raw, max raw)

    constexpr bool operator==(const QelAIRandom&) const = default;
};
