// Frame slots, brain lookup, the frame step, the per-frame brain update and the deep copy.
#include "simulation/state/QelFrameData.h"

#include <atomic>
#include <bit>
#include <string>
#include <typeinfo>

#include "simulation/kernel/QelCombineHash.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/state/QelBrainLogic.h"
#include "simulation/state/QelContext.h"

QelFrameData::~QelFrameData() { ReleaseBlockRecords(); }

QelFrameData::QelFrameData(QelFrameData&& other) noexcept { *this = std::move(other); }

QelFrameData& QelFrameData::operator=(QelFrameData&& other) noexcept {
    if (this == &other) return *this;
    ReleaseBlockRecords();
    m_FrameCount = other.m_FrameCount;
    m_IndexList = std::move(other.m_IndexList);
    m_BrainList = std::move(other.m_BrainList);
    m_DelList = std::move(other.m_DelList);
    m_AddList = std::move(other.m_AddList);
    m_Settled = std::move(other.m_Settled);
    m_SettledVersion = other.m_SettledVersion;
    m_SnapshotStorage = other.m_SnapshotStorage;
    m_Blocks = std::move(other.m_Blocks);
    m_FreeRecords = std::move(other.m_FreeRecords);
    m_InBlock = other.m_InBlock;
    other.m_InBlock = {};
    for (BrainDataList& list : other.m_BrainList) list = BrainDataList{};
    return *this;
}

void QelFrameData::ReleaseBlockRecords() {
    for (std::size_t k = 0; k < kQelAITypeCount; ++k) {
        auto& list = m_BrainList[k].m_List;
        for (std::size_t w = 0; w < m_InBlock[k].size(); ++w) {
            for (uint64_t bits = m_InBlock[k][w]; bits != 0; bits &= bits - 1) {
                const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
                if (i < list.size()) (void)list[i].release();
            }
            m_InBlock[k][w] = 0;
        }
    }
}

int32_t QelFrameData::BrainListSize(eQelAIType kind) const {
    return ValidKind(kind) ? static_cast<int32_t>(m_BrainList[K(kind)].m_List.size()) : 0;
}

QelFrameData::BrainDataList* QelFrameData::GetBrainList(eQelAIType kind) {
    return ValidKind(kind) ? &m_BrainList[K(kind)] : nullptr;
}

const QelFrameData::BrainDataList* QelFrameData::GetBrainList(eQelAIType kind) const {
    return ValidKind(kind) ? &m_BrainList[K(kind)] : nullptr;
}

const QelFrameData::IndexMap* QelFrameData::GetIndexList(eQelAIType kind) const {
    return ValidKind(kind) ? &m_IndexList[K(kind)] : nullptr;
}

const QelFrameData::IndexMap* QelFrameData::GetAddList(eQelAIType kind) const {
    return ValidKind(kind) ? &m_AddList[K(kind)] : nullptr;
}

const QelFrameData::DelSet* QelFrameData::GetDelList(eQelAIType kind) const {
    return ValidKind(kind) ? &m_DelList[K(kind)] : nullptr;
}

void QelFrameData::SetIndexList(eQelAIType kind, IndexMap map) {
    if (!ValidKind(kind)) return;
    m_IndexList[K(kind)] = std::move(map);
    RebuildSettled(K(kind));
}

void QelFrameData::RebuildSettled(std::size_t k) {
    std::vector<QelBrainData*>& settled = m_Settled[k];
    const auto& list = m_BrainList[k].m_List;
    settled.clear();
    for (const auto& [id, slot] : m_IndexList[k]) {
        const bool inList = slot >= 0 && static_cast<std::size_t>(slot) < list.size();
        if (inList && list[static_cast<std::size_t>(slot)]) settled.push_back(list[static_cast<std::size_t>(slot)].get());
    }
    // Versions are unique over every frame of the process, so a cache can never take another
    // frame's list, or an older one, for the current one.
    static std::atomic<uint64_t> s_NextVersion{1};
    m_SettledVersion[k] = s_NextVersion.fetch_add(1, std::memory_order_relaxed);
}

bool QelFrameData::IsAdding(eQelAIType kind) const { return ValidKind(kind) && !m_AddList[K(kind)].empty(); }

int64_t QelFrameData::GetBrainIdSuggestion(eQelAIType kind) const {
    return ValidKind(kind) ? static_cast<int64_t>(m_BrainList[K(kind)].m_Index) + 1 : 0;
}

int32_t QelFrameData::AddBrain(std::unique_ptr<QelBrainData> brain) {
    QelDebug::Assert(!m_SnapshotStorage, "AddBrain on a frame with snapshot storage");
    eQelAIType kind = brain->TypeAI();
    if (!ValidKind(kind)) return -1;
    int64_t id = brain->BrainId();
    QelDebug::Assert(m_AddList[K(kind)].count(id) == 0,
                     [&] { return "brain id " + std::to_string(id) + " of kind " + QelAITypeName(kind) + " is added twice"; });
    BrainDataList& slots = m_BrainList[K(kind)];
    int32_t s = slots.m_Index % kMaxSlots;
    ++slots.m_Index;
    if (s >= static_cast<int32_t>(slots.m_List.size())) {
        s = static_cast<int32_t>(slots.m_List.size());
        if (slots.m_List.capacity() == 0) Reserve(K(kind));
        slots.m_List.push_back(std::move(brain));
        slots.m_Ids.push_back(id);
    } else {
        // Walk forward from the counter to the next empty slot; every probe advances the counter.
        int32_t probes = 1;
        while (slots.m_List[static_cast<std::size_t>(s)]) {
            QelDebug::Assert(probes < kMaxSlots,
                             [&] { return "no free slot for a brain of kind " + QelAITypeName(kind) + ": all 1024 slots are taken"; });
            s = slots.m_Index % kMaxSlots;
            ++slots.m_Index;
            ++probes;
        }
        slots.m_List[static_cast<std::size_t>(s)] = std::move(brain);
        slots.m_Ids[static_cast<std::size_t>(s)] = id;
    }
    slots.MarkOccupied(s, true);
    m_AddList[K(kind)][id] = s;
    return s;
}

void QelFrameData::DelBrain(eQelAIType kind, int64_t brainId) {
    if (ValidKind(kind)) m_DelList[K(kind)].insert(brainId);
}

void QelFrameData::DelBrain(const QelBrainData* brain) {
    if (brain != nullptr) DelBrain(brain->TypeAI(), brain->BrainId());
}

QelBrainData* QelFrameData::GetBrainByBrainId(int64_t brainId, eQelAIType kind) const {
    if (!ValidKind(kind)) return nullptr;
    const IndexMap& index = m_IndexList[K(kind)];
    auto found = index.find(brainId);
    if (found == index.end()) {
        const IndexMap& added = m_AddList[K(kind)];
        found = added.find(brainId);
        if (found == added.end()) return nullptr;
    }
    return GetBrain(found->second, brainId, kind);
}

void QelFrameData::LogSlotMismatch(eQelAIType kind) {
    QelDebug::LogError("data.ConstData.SpawnStruct.m_BrainId != id " + QelAITypeName(kind));
}

void QelFrameData::UpdateFrame(QelContext& context) {
    QelDebug::Assert(!m_SnapshotStorage, "UpdateFrame on a frame with snapshot storage");
    ++m_FrameCount;
    for (std::size_t k = 0; k < kQelAITypeCount; ++k) {
        IndexMap& index = m_IndexList[k];
        IndexMap& added = m_AddList[k];
        DelSet& deleted = m_DelList[k];
        auto& list = m_BrainList[k].m_List;
        bool changed = !deleted.empty() || !added.empty();
        for (int64_t id : deleted) {
            int32_t slot = -1;
            auto settled = index.find(id);
            if (settled != index.end()) {
                slot = settled->second;
                index.erase(settled);
            } else {
                // Removed in the same step that added it: settle and remove it at once.
                auto fresh = added.find(id);
                if (fresh == added.end()) {
                    QelDebug::LogError("DelBrain of unknown brain id " + std::to_string(id) + " of kind " +
                                       QelAITypeName(static_cast<eQelAIType>(k)));
                    continue;
                }
                slot = fresh->second;
                added.erase(fresh);
            }
            std::unique_ptr<QelBrainData>& record = list[static_cast<std::size_t>(slot)];
            QelDebug::Assert(record && record->BrainId() == id, "");
            context.EnqueueBrainData(record);
            record.reset();
            m_BrainList[k].MarkOccupied(slot, false);
        }
        if (changed) {
            for (const auto& [id, slot] : added) index[id] = slot;
            deleted.clear();
            added.clear();
            RebuildSettled(k);
        }
    }
}

void QelFrameData::UpdateAllBrain(QelContext& context) {
    static constexpr eQelAIType kOrder[] = {eQelAIType::Unit, eQelAIType::Skill, eQelAIType::Ammo,
                                            eQelAIType::Player, eQelAIType::Level};
    for (eQelAIType kind : kOrder) {
        const std::size_t k = K(kind);
        // The brains' records lie apart on the heap: the next one is fetched while this one runs.
        const std::vector<QelBrainData*>& settled = m_Settled[k];
        for (std::size_t i = 0; i < settled.size(); ++i) {
            if (i + 1 < settled.size()) {
                const char* next = reinterpret_cast<const char*>(settled[i + 1]);
                __builtin_prefetch(next);
                __builtin_prefetch(next + 64);
            }
            QelBrainLogic::Update(*settled[i]);
        }
        // The scratch list starts at 64 entries and grows when a frame adds more.
        auto& scratch = context.m_AddListCache;
        scratch.clear();
        for (const auto& entry : m_AddList[k]) scratch.push_back(entry);
        for (std::size_t i = 0; i < scratch.size(); ++i) {
            QelBrainData* brain = m_BrainList[k].m_List[static_cast<std::size_t>(scratch[i].second)].get();
            if (brain != nullptr) QelBrainLogic::Update(*brain);
        }
    }
}

namespace {

// A record leaving a frame goes back to its context's pool.
void GiveBack(std::unique_ptr<QelBrainData>& record) {
    if (!record) return;
    if (QelContext* owner = record->Context()) owner->EnqueueBrainData(record);
    record.reset();
}

bool SameClass(const QelBrainData& a, const QelBrainData& b) {
    // The five record classes are final and tagged; any other class is told by its type.
    if (a.RecordClass() != eQelAIType::Count_Update || b.RecordClass() != eQelAIType::Count_Update) {
        return a.RecordClass() == b.RecordClass();
    }
    return typeid(a) == typeid(b);
}

}  // namespace

void QelFrameData::Release(std::size_t k, std::size_t slot, std::unique_ptr<QelBrainData>& record) {
    if (!record) return;
    uint64_t& word = m_InBlock[k][slot / 64];
    const uint64_t bit = uint64_t{1} << (slot % 64);
    if ((word & bit) != 0) {
        m_FreeRecords[k].push_back(record.release());  // back among the frame's own records
        word &= ~bit;
    } else {
        GiveBack(record);
    }
}

namespace {

// The blocks a snapshot frame makes of a kind at its first copy: room for the brains of a full
// eight-player match (at most 160 units, 213 skills and a few dozen projectiles seen at once).
std::size_t FirstBlocks(eQelAIType kind) {
    switch (kind) {
        case eQelAIType::Unit: return 3;
        case eQelAIType::Skill: return 4;
        case eQelAIType::Ammo: return 2;
        default: return 1;
    }
}

}  // namespace

void QelFrameData::AddBlock(std::size_t k, QelContext& context, eQelAIType kind) {
    std::unique_ptr<QelRecordBlock> block = context.MakeRecordBlock(kind, kBlockRecords);
    if (!block) return;
    auto& free = m_FreeRecords[k];
    free.reserve(free.size() + block->Count());
    // Handed out from the block's start.
    for (std::size_t i = block->Count(); i-- > 0;) free.push_back(&block->At(i));
    m_Blocks[k].push_back(std::move(block));
}

std::unique_ptr<QelBrainData> QelFrameData::Acquire(std::size_t k, std::size_t slot, const QelBrainData& like) {
    QelContext* context = like.Context();
    if (m_SnapshotStorage) {
        if (m_Blocks[k].empty()) {
            for (std::size_t b = FirstBlocks(like.TypeAI()); b > 0; --b) AddBlock(k, *context, like.TypeAI());
        }
        if (m_FreeRecords[k].empty()) AddBlock(k, *context, like.TypeAI());
        auto& free = m_FreeRecords[k];
        if (!free.empty() && SameClass(*free.back(), like)) {
            QelBrainData* record = free.back();
            free.pop_back();
            m_InBlock[k][slot / 64] |= uint64_t{1} << (slot % 64);
            return std::unique_ptr<QelBrainData>(record);
        }
    }
    return context->GenerateBrainData(like.TypeAI(), false);
}

void QelFrameData::CopyTo(QelFrameData& destination) const {
    destination.m_FrameCount = m_FrameCount;
    for (std::size_t k = 0; k < kQelAITypeCount; ++k) {
        destination.m_DelList[k] = m_DelList[k];
        destination.m_AddList[k] = m_AddList[k];
        destination.m_IndexList[k] = m_IndexList[k];
        const BrainDataList& src = m_BrainList[k];
        BrainDataList& dst = destination.m_BrainList[k];
        if (dst.m_List.capacity() < src.m_List.capacity()) destination.Reserve(k);
        dst.m_Index = src.m_Index;
        dst.m_Ids = src.m_Ids;
        for (std::size_t i = src.m_List.size(); i < dst.m_List.size(); ++i) destination.Release(k, i, dst.m_List[i]);
        dst.m_List.resize(src.m_List.size());
        // Only the slots used on either side need a visit: a slot empty on both stays empty. A
        // destination record of the same class is overwritten where it stands: CopyFrom replaces
        // its static part, const data and dynamic part, and the dynamic part's containers keep
        // their storage, so a copy allocates only where the frame has grown. The result is the
        // same as giving every record back and copying into fresh ones.
        const std::size_t size = src.m_List.size();
        for (std::size_t w = 0; w < (size + 63) / 64; ++w) {
            uint64_t visit = src.m_Occupied[w] | dst.m_Occupied[w];
            while (visit != 0) {
                const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(visit));
                visit &= visit - 1;
                if (i >= size) break;  // slots past the source's were released above
                if (visit != 0) {
                    // The next record to copy is fetched while this one is copied.
                    const std::size_t next = w * 64 + static_cast<std::size_t>(std::countr_zero(visit));
                    if (next < size && src.m_List[next]) {
                        const char* at = reinterpret_cast<const char*>(src.m_List[next].get());
                        for (int line = 0; line < 8; ++line) __builtin_prefetch(at + 64 * line);
                    }
                    if (next < size && dst.m_List[next]) {
                        const char* at = reinterpret_cast<const char*>(dst.m_List[next].get());
                        for (int line = 0; line < 8; ++line) __builtin_prefetch(at + 64 * line, 1);
                    }
                }
                const std::unique_ptr<QelBrainData>& record = src.m_List[i];
                std::unique_ptr<QelBrainData>& copy = dst.m_List[i];
                if (!record) {
                    destination.Release(k, i, copy);
                    continue;
                }
                if (copy && !SameClass(*copy, *record)) destination.Release(k, i, copy);
                if (!copy) copy = destination.Acquire(k, i, *record);
                copy->CopyFrom(*record);
            }
        }
        dst.m_Occupied = src.m_Occupied;
        destination.RebuildSettled(k);
    }
}

void QelFrameData::Reserve(std::size_t k) {
    // A kind's lists hold at most one entry per slot; taking the whole room at once keeps every
    // later step and copy of the frame from allocating.
    constexpr auto kSlots = static_cast<std::size_t>(kMaxSlots);
    m_BrainList[k].m_List.reserve(kSlots);
    m_BrainList[k].m_Ids.reserve(kSlots);
    m_Settled[k].reserve(kSlots);
    m_IndexList[k].reserve(kSlots);
    m_AddList[k].reserve(kSlots);
    m_DelList[k].reserve(kSlots);
}

int32_t QelFrameData::Hash() const {
    int32_t hash = 0;
    for (std::size_t k = 0; k < kQelAITypeCount; ++k) {
        IterateAllBrain_AIType(static_cast<eQelAIType>(k), [&](QelBrainData& brain) {
            hash = brain.HashDynamic(hash);
            return eBrainHandlerReturnValue::Continue;
        });
    }
    return hash;
}

std::vector<int32_t> QelFrameData::UpdateHashes() const {
    std::vector<int32_t> hashes;
    for (std::size_t k = 0; k < kQelAITypeCount; ++k) {
        int32_t hash = 0;
        IterateAllBrain_AIType(static_cast<eQelAIType>(k), [&](QelBrainData& brain) {
            hash = brain.HashDynamic(hash);
            return eBrainHandlerReturnValue::Continue;
        });
        hashes.push_back(hash);
    }
    return hashes;
}
