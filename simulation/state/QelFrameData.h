// One simulation frame: the frame counter and, per brain kind, the slots holding the live brain
// records, the index from brain id to slot, and the additions and removals of the current step;
// with the per-frame brain update in its fixed order and the deep copy used for snapshots.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelFlatMap.h"
#include "simulation/kernel/QelFloat.h"
#include "simulation/state/QelBrainData.h"

class QelContext;
template <QelRecordClass TRecord>
class QelSettledRecords;

class QelFrameData {
public:
    static constexpr int32_t kMaxSlots = 1024;

    struct BrainDataList {
        std::vector<std::unique_ptr<QelBrainData>> m_List;  // an empty slot holds null
        int32_t m_Index = 0;                                 // running slot counter, only grows
        // The brain id of each slot's record (meaningless for an empty slot), beside the slots so
        // that a lookup by reference compares ids without reaching into the record.
        std::vector<int64_t> m_Ids;
        // Bit s set when slot s holds a record, so that a copy visits only the used slots.
        std::array<uint64_t, kMaxSlots / 64> m_Occupied{};

        void MarkOccupied(int32_t slot, bool occupied) {
            const uint64_t bit = uint64_t{1} << (static_cast<uint32_t>(slot) % 64);
            uint64_t& word = m_Occupied[static_cast<std::size_t>(slot) / 64];
            word = occupied ? (word | bit) : (word & ~bit);
        }
    };

    enum class eBrainHandlerReturnValue { Continue = 0, Break = 1 };
    using BrainHandler = std::function<eBrainHandlerReturnValue(QelBrainData&)>;
    // Sorted by ascending brain id; flat, so that they keep their storage from frame to frame.
    using IndexMap = QelFlatMap<int64_t, int32_t>;
    using DelSet = QelFlatSet<int64_t>;

    QelFrameData() = default;
    QelFrameData(const QelFrameData&) = delete;
    QelFrameData& operator=(const QelFrameData&) = delete;
    QelFrameData(QelFrameData&& other) noexcept;
    QelFrameData& operator=(QelFrameData&& other) noexcept;
    ~QelFrameData();

    // Frame count times the tick, by the fixed-point-times-float rule.
    QelFloat Time() const { return QelConstants::TICK_TIME_INTERVAL_QELFLOAT * static_cast<float>(m_FrameCount); }
    int32_t FrameCount() const { return m_FrameCount; }
    void SetTime(int32_t frameCount) { m_FrameCount = frameCount; }

    int32_t BrainListSize(eQelAIType kind) const;
    BrainDataList* GetBrainList(eQelAIType kind);
    const BrainDataList* GetBrainList(eQelAIType kind) const;
    const IndexMap* GetIndexList(eQelAIType kind) const;
    const IndexMap* GetAddList(eQelAIType kind) const;
    const DelSet* GetDelList(eQelAIType kind) const;
    void SetIndexList(eQelAIType kind, IndexMap map);
    bool IsAdding(eQelAIType kind) const;

    // The id for a new brain of the kind: slot counter + 1.
    int64_t GetBrainIdSuggestion(eQelAIType kind) const;
    // Places the brain (the frame takes it) in a free slot of its kind and files it in the add
    // map; returns the slot. Fails the assertion when all 1024 slots are taken or the id is
    // already being added.
    int32_t AddBrain(std::unique_ptr<QelBrainData> brain);
    // Asks for removal at the next frame step.
    void DelBrain(eQelAIType kind, int64_t brainId);
    void DelBrain(const QelBrainData* brain);

    // Settled brains and brains added in this step.
    QelBrainData* GetBrainByBrainId(int64_t brainId, eQelAIType kind) const;
    // The record in the slot when it carries the id; a slot holding another brain logs the
    // mismatch and gives null.
    QelBrainData* GetBrain(int32_t slot, int64_t brainId, eQelAIType kind) const {
        if (!ValidKind(kind) || slot < 0) return nullptr;
        const BrainDataList& slots = m_BrainList[K(kind)];
        if (slot >= static_cast<int32_t>(slots.m_List.size())) return nullptr;
        QelBrainData* data = slots.m_List[static_cast<std::size_t>(slot)].get();
        if (data == nullptr) return nullptr;
        if (slots.m_Ids[static_cast<std::size_t>(slot)] == brainId) return data;
        LogSlotMismatch(kind);
        return nullptr;
    }
    // Every settled brain of the kind in ascending id, until the handler answers Break. The
    // handler is any callable taking a brain record and answering Continue or Break.
    template <typename Handler>
    void IterateAllBrain_AIType(eQelAIType kind, Handler&& handler) const {
        if (!ValidKind(kind)) return;
        for (QelBrainData* brain : m_Settled[K(kind)]) {
            if (handler(*brain) == eBrainHandlerReturnValue::Break) return;
        }
    }
    // The settled brains of the kind in ascending id (the index's order), for loops that want the
    // list itself. Valid until the index next changes (the frame step, a copy into this frame).
    const std::vector<QelBrainData*>& SettledBrains(eQelAIType kind) const { return m_Settled[K(kind)]; }
    // The settled records of one record class in ascending id, for range-for loops; valid as
    // SettledBrains is.
    template <QelRecordClass TRecord>
    QelSettledRecords<TRecord> SettledOf() const;
    // Changes whenever the settled brains of the kind change; caches built over the settled
    // brains compare it (with the frame's address) to know they are still right.
    uint64_t SettledVersion(eQelAIType kind) const { return m_SettledVersion[K(kind)]; }

    // The frame step: counter + 1, then the removals and additions of the previous step.
    void UpdateFrame(QelContext& context);
    // Every brain's logic once: kind by kind, settled brains in ascending id, then the brains
    // added since the frame step in ascending id.
    void UpdateAllBrain(QelContext& context);
    // Deep copy into another frame; the destination shares no record with this frame.
    void CopyTo(QelFrameData& destination) const;
    // Snapshot storage, for a frame that copies are made into again and again and that nothing
    // else changes (a ring entry): the frame keeps records of its own, made in blocks of 64
    // records side by side (enough for a full eight-player match at the first copy of a kind) and
    // their lists given room for what a match holds. A slot keeps its record from copy to copy
    // while it stays in use (so a long-lived brain is copied over itself), a slot that empties
    // hands its record to the frame's free ones, and a copy allocates nothing once the frame has
    // held the most brains of a kind it will. Off for a new frame; set it before the frame holds
    // brains.
    void SetSnapshotStorage(bool on) { m_SnapshotStorage = on; }

    int32_t Hash() const;
    std::vector<int32_t> UpdateHashes() const;

private:
    static bool ValidKind(eQelAIType kind) { return static_cast<int>(kind) < kQelAITypeCount; }
    static std::size_t K(eQelAIType kind) { return static_cast<std::size_t>(kind); }
    // Refills the kind's settled list from its index and slots.
    void RebuildSettled(std::size_t k);
    static void LogSlotMismatch(eQelAIType kind);
    // Room for every slot in the kind's lists.
    void Reserve(std::size_t k);

    int32_t m_FrameCount = 0;
    std::array<IndexMap, kQelAITypeCount> m_IndexList;
    std::array<BrainDataList, kQelAITypeCount> m_BrainList;
    std::array<DelSet, kQelAITypeCount> m_DelList;
    std::array<IndexMap, kQelAITypeCount> m_AddList;
    // Derived from the index and the slots, rebuilt whenever either changes for the kind: the
    // settled records in ascending id, so that the per-tick loops walk a flat list.
    std::array<std::vector<QelBrainData*>, kQelAITypeCount> m_Settled;
    std::array<uint64_t, kQelAITypeCount> m_SettledVersion{};
    // Snapshot storage: per kind the record blocks, the block records no slot holds, and the slots
    // whose record is a block's (the slot list holds it without owning it).
    static constexpr std::size_t kBlockRecords = 64;
    using Bits = std::array<uint64_t, kMaxSlots / 64>;
    bool m_SnapshotStorage = false;
    std::array<std::vector<std::unique_ptr<QelRecordBlock>>, kQelAITypeCount> m_Blocks;
    std::array<std::vector<QelBrainData*>, kQelAITypeCount> m_FreeRecords;
    std::array<Bits, kQelAITypeCount> m_InBlock{};
    // One more block of the kind's class, its records free.
    void AddBlock(std::size_t k, QelContext& context, eQelAIType kind);

    // A destination slot's record leaving it in a copy: a block's stays in its block, any other
    // goes back to its pool.
    void Release(std::size_t k, std::size_t slot, std::unique_ptr<QelBrainData>& record);
    // A record of the source's class for a destination slot: the slot's block record, or one of
    // the pool's.
    std::unique_ptr<QelBrainData> Acquire(std::size_t k, std::size_t slot, const QelBrainData& like);
    // Lets go of the block records the slot lists hold, before the lists go.
    void ReleaseBlockRecords();
};

// A range over a frame's settled brains of one kind that yields those of the record class, cast.
template <QelRecordClass TRecord>
class QelSettledRecords {
public:
    using List = std::vector<QelBrainData*>;

    class Iterator {
    public:
        Iterator(List::const_iterator at, List::const_iterator end) : m_At(at), m_End(end) { Skip(); }
        TRecord* operator*() const { return static_cast<TRecord*>(*m_At); }
        Iterator& operator++() {
            ++m_At;
            Skip();
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_At != other.m_At; }

    private:
        void Skip() {
            while (m_At != m_End && QelBrainCast<TRecord>(*m_At) == nullptr) ++m_At;
        }
        List::const_iterator m_At;
        List::const_iterator m_End;
    };

    explicit QelSettledRecords(const List& list) : m_List(list) {}
    Iterator begin() const { return Iterator(m_List.begin(), m_List.end()); }
    Iterator end() const { return Iterator(m_List.end(), m_List.end()); }

private:
    const List& m_List;
};

template <QelRecordClass TRecord>
QelSettledRecords<TRecord> QelFrameData::SettledOf() const {
    return QelSettledRecords<TRecord>(SettledBrains(TRecord::kRecordClass));
}
