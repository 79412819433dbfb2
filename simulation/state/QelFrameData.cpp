// Frame slots, brain lookup, the frame step, the per-frame brain update and the deep copy.
#include "simulation/state/QelFrameData.h"

#include <atomic>
#include <string>
#include <typeinfo>

#include "simulation/kernel/QelCombineHash.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/state/QelBrainLogic.h"
#include "simulation/state/QelContext.h"

QelFrameData::~QelFrameData() = default;

QelFloat QelFrameData::Time() const {
    return QelConstants::TICK_TIME_INTERVAL_QELFLOAT * static_cast<float>(m_FrameCount);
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
        slots.m_List.push_back(std::move(brain));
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
    }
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

QelBrainData* QelFrameData::GetBrain(int32_t slot, int64_t brainId, eQelAIType kind) const {
    if (!ValidKind(kind) || slot < 0) return nullptr;
    const auto& list = m_BrainList[K(kind)].m_List;
    if (slot >= static_cast<int32_t>(list.size())) return nullptr;
    QelBrainData* data = list[static_cast<std::size_t>(slot)].get();
    if (data == nullptr) return nullptr;
    if (data->BrainId() == brainId) return data;
    QelDebug::LogError("data.ConstData.SpawnStruct.m_BrainId != id " + QelAITypeName(kind));
    return nullptr;
}

void QelFrameData::UpdateFrame(QelContext& context) {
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
        for (QelBrainData* brain : m_Settled[k]) QelBrainLogic::Update(*brain);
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

}  // namespace

void QelFrameData::CopyTo(QelFrameData& destination) const {
    destination.m_FrameCount = m_FrameCount;
    for (std::size_t k = 0; k < kQelAITypeCount; ++k) {
        destination.m_DelList[k] = m_DelList[k];
        destination.m_AddList[k] = m_AddList[k];
        destination.m_IndexList[k] = m_IndexList[k];
        destination.m_BrainList[k].m_Index = m_BrainList[k].m_Index;
        const auto& srcList = m_BrainList[k].m_List;
        auto& dstList = destination.m_BrainList[k].m_List;
        for (std::size_t i = srcList.size(); i < dstList.size(); ++i) GiveBack(dstList[i]);
        dstList.resize(srcList.size());
        // A destination record of the same class is overwritten where it stands: CopyFrom replaces
        // its static part, const data and dynamic part, and the dynamic part's containers keep
        // their storage, so a snapshot allocates only where the frame has grown. The result is the
        // same as giving every record back and copying into fresh ones.
        for (std::size_t i = 0; i < srcList.size(); ++i) {
            const std::unique_ptr<QelBrainData>& record = srcList[i];
            std::unique_ptr<QelBrainData>& copy = dstList[i];
            if (!record) {
                GiveBack(copy);
                continue;
            }
            if (copy) {
                const QelBrainData& kept = *copy;
                const QelBrainData& source = *record;
                if (typeid(kept) != typeid(source)) GiveBack(copy);
            }
            if (!copy) copy = record->Context()->GenerateBrainData(record->TypeAI(), false);
            copy->CopyFrom(*record);
        }
        destination.RebuildSettled(k);
    }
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
