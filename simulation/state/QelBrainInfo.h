// A value reference from one brain to another (brain id, frame slot, kind): it survives snapshots
// and rollback and resolves to nothing once the brain's slot is emptied or given to another brain.
#pragma once

#include <cstdint>

#include "simulation/state/QelBrainData.h"

class QelReadStream;
class QelWriteStream;

struct QelBrainInfo {
    int32_t m_BrainId = 0;  // low 32 bits of the brain id; 0 or less means no brain
    int32_t m_ArrayIndex = 0;
    eQelAIType m_TypeAI = eQelAIType::Unit;

    int32_t BrainId() const { return m_BrainId; }
    int32_t ArrayIndex() const { return m_ArrayIndex; }
    eQelAIType TypeAI() const { return m_TypeAI; }

    // Refers to the brain; null zeroes id and slot and keeps the kind.
    void Set(const QelBrainData* brain);
    void Set(int32_t brainId) { m_BrainId = brainId; }
    // The brain in the context's current frame, or null when the reference is empty or the slot
    // no longer holds that brain.
    QelBrainData* Get(const QelContext* context) const;

    void ReadFromStream(QelReadStream& r);
    void WriteToStream(QelWriteStream& w) const;
    int32_t CombineHash(int32_t hash) const;

    bool operator==(const QelBrainInfo&) const = default;
};
