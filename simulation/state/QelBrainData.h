// The record every simulated object shares: its AI-state position (static part), its immutable
// spawn part shared by every copy, the generic record with the kind's dynamic part, the copy
// helpers that keep null and empty collections apart, and the record pools.
#pragma once

#include <algorithm>
#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "simulation/kernel/QelAIState.h"
#include "simulation/kernel/QelAIStateStep.h"
#include "simulation/kernel/QelBrainLogicTask.h"
#include "simulation/kernel/QelDataCache.h"
#include "simulation/kernel/QelFloat.h"
#include "simulation/kernel/QelVector2.h"

class QelBrainConstData;
class QelBrainData;
class QelBrainLogic;
class QelContext;
class QelReadStream;
class QelWriteStream;

// Brain kind; also the index of the per-kind lists of a frame and the order of per-kind loops.
enum class eQelAIType : uint8_t { Unit = 0, Skill = 1, Ammo = 2, Player = 3, Level = 4, Count_Update = 5 };
constexpr int kQelAITypeCount = 5;
// The member name ("Unit"); the decimal number for a value outside the enumeration.
std::string QelAITypeName(eQelAIType type);

enum class eSide : uint8_t { Player = 0, Enemy = 1, GachaBattle1 = 2, GachaBattle2 = 3, GachaBattle3 = 4, GachaBattle4 = 5 };

// The AI-state machine position of a brain; zeroed means state None, no waiting task, step 0.
struct QelStaticStruct {
    QelInfoStruct m_InfoStruct;
    QelTaskStruct m_WaitingTaskStruct;
    QelStateStruct m_StateStruct;

    bool operator==(const QelStaticStruct&) const = default;
};

// How a brain was spawned.
struct QelSpawnStruct {
    std::string m_Name;
    int64_t m_BrainId = 0;
    std::shared_ptr<QelBrainConstData> m_Parent;  // the creator's const data, or null
    QelVector2 m_Position;
    eQelAIType m_TypeAI = eQelAIType::Unit;
    int32_t m_IdInMyClass = 0;  // unit id, or skill id for a skill or projectile
    int32_t m_Level = 0;
    std::string m_StepConfigFileName;
    eSide m_Side = eSide::Player;
};

struct QelInputStruct {
    int32_t m_ArrayIndex = -1;  // slot in the frame's slot list of the kind; -1 when not added
    QelFloat m_TimeCreated;
    // The configuration row the brain was made from: a pointer to the unit or skill row, the
    // shooter's const data (shared_ptr) for a projectile, empty otherwise.
    std::any m_ConfigData;
    QelBrainLogic* m_Logic = nullptr;  // cache of the logic singleton; null until first asked
};

// The immutable spawn part of one brain, shared by the brain's record in the current frame and by
// its copies in every snapshot.
class QelBrainConstData {
public:
    QelSpawnStruct m_SpawnStruct;
    QelInputStruct m_InputStruct;
    std::any m_AgentObject;  // the host's mirror object; empty without an agent hook
    QelContext* m_Context = nullptr;

    const QelSpawnStruct& SpawnStruct() const { return m_SpawnStruct; }
    const QelInputStruct& InputStruct() const { return m_InputStruct; }
    // Also forgets the step configuration of the earlier spawn record.
    void SetSpawnStruct(const QelSpawnStruct& spawn) {
        m_SpawnStruct = spawn;
        m_StepConfig.reset();
        m_StepConfigResolved = false;
    }
    void SetInputStruct(const QelInputStruct& input) { m_InputStruct = input; }
    const std::any& AgentObject() const { return m_AgentObject; }
    void SetAgent(std::any agent) { m_AgentObject = std::move(agent); }
    QelContext* ContextObj() const { return m_Context; }
    // This brain's record in the context's current frame; null when its slot is empty or holds
    // another brain.
    QelBrainData* CurrentFrameBrainData() const;

    // The steps of a state in the step configuration the spawn record names; null without a name
    // or when the configuration has no block for the state. The configuration is asked of the
    // process-wide cache by name on the first call only and then kept here: it is the parsed
    // script itself, immutable and shared, so every copy of the record (snapshots, rollback) reads
    // the same one and no rollback can free it. A failed read keeps nothing and is tried again.
    const QelAIStateStepList* StepList(eQelAIState state) const {
        const QelAIStateStepConfig* config = StepConfig();
        return config != nullptr ? config->Find(state) : nullptr;
    }
    // The whole step configuration (resolved as StepList does); null without one.
    const QelAIStateStepConfig* StepConfig() const {
        if (!m_StepConfigResolved) ResolveStepConfig();
        return m_StepConfig.get();
    }

private:
    void ResolveStepConfig() const;

    mutable QelAIStateStepConfigPtr m_StepConfig;
    mutable bool m_StepConfigResolved = false;
};

class QelBrainData {
public:
    QelStaticStruct m_StaticStruct;
    std::shared_ptr<QelBrainConstData> m_ConstData;  // null only while the record is in a pool

    QelBrainData() = default;
    QelBrainData(const QelBrainData&) = delete;
    QelBrainData& operator=(const QelBrainData&) = delete;
    virtual ~QelBrainData() = default;

    // Fills the kind's dynamic part when the brain enters Init.
    virtual void Init() = 0;
    // Makes this record's dynamic part an independent copy of src's (std::bad_cast for a record
    // of another kind).
    virtual void CopyDynamic(const QelBrainData& src) = 0;
    // Sets the dynamic part to the kind's default (collections null).
    virtual void ResetDynamic() = 0;
    virtual void ReadDynamicFromStream(QelReadStream& r) = 0;
    virtual void WriteDynamicToStream(QelWriteStream& w) const = 0;
    // Folds the dynamic part into a running desync hash.
    virtual int32_t HashDynamic(int32_t hash) const = 0;
    // Called when the brain enters its dying state; a unit frees its tiles on its owner's board.
    virtual void ClearFromOwnerBoard() {}
    // Gives the dynamic part's lists the room a record of the kind needs in a match (kept while a
    // list is absent), so that copies into the record do not allocate; for snapshot records.
    virtual void ReserveForCopies() {}

    const std::shared_ptr<QelBrainConstData>& ConstData() const { return m_ConstData; }
    void SetConstData(std::shared_ptr<QelBrainConstData> constData) {
        m_ConstData = std::move(constData);
        m_Hot = HotCache{};
    }
    QelStaticStruct StaticStruct() const { return m_StaticStruct; }
    QelContext* Context() const { return m_ConstData ? m_ConstData->m_Context : nullptr; }
    QelContext* ContextObj() const { return Context(); }
    // The brain's logic, resolved on first use through the registered logic choice and cached in
    // the const data (and in this record, so that the tick need not reach into the const data).
    QelBrainLogic* Logic() const {
        if (m_Hot.m_Of == m_ConstData.get() && m_Hot.m_Logic != nullptr) return m_Hot.m_Logic;
        return ResolveLogic();
    }
    // The brain's step configuration (the const data's), kept in this record as well; null
    // without one.
    const QelAIStateStepConfig* StepConfig() const {
        if (m_Hot.m_Of == m_ConstData.get() && m_Hot.m_StepConfig != nullptr) return m_Hot.m_StepConfig;
        return ResolveStepConfig();
    }
    // The steps of a state in the brain's step configuration: the const data's StepList.
    const QelAIStateStepList* StepList(eQelAIState state) const {
        const QelAIStateStepConfig* config = StepConfig();
        return config != nullptr ? config->Find(state) : nullptr;
    }

    // The step driver's note of when the brain's next step falls due, for the step configuration,
    // state, step index and time scale it was worked out for (those alone decide it), so that a
    // tick with no step due reads neither the step list nor its times.
    struct StepDueNote {
        const QelAIStateStepConfig* m_Config = nullptr;
        const QelAIStateStepList* m_List = nullptr;
        QelFloat m_Scale;
        QelFloat m_Due;  // of step m_Index, when it is below m_Count
        int32_t m_Count = 0;
        eQelAIState m_State = eQelAIState::None;
        uint8_t m_Index = 0;
    };
    StepDueNote& StepDue() const { return m_StepDue; }

    // Shorthands for the spawn record (the record must have const data).
    eQelAIType TypeAI() const { return m_ConstData->m_SpawnStruct.m_TypeAI; }
    int64_t BrainId() const { return m_ConstData->m_SpawnStruct.m_BrainId; }

    // Static part and const data taken over, dynamic part copied.
    void CopyFrom(const QelBrainData& data);
    void Reset();

    // The kind whose record class this record is of (a QelBrainData_Unit says Unit), or
    // Count_Update for a record class outside the five. QelBrainCast reads it.
    eQelAIType RecordClass() const { return m_RecordClass; }

protected:
    // The configuration row of the const data, once a typed read has found one (a row is set
    // once, when the brain is made, and never changes); null before.
    const void* KnownConfigRow() const { return m_Hot.m_Of == m_ConstData.get() ? m_Hot.m_ConfigRow : nullptr; }
    void KeepConfigRow(const void* row) const {
        AimHot();
        m_Hot.m_ConfigRow = row;
    }

    // For the five record classes, each of which passes its own kind.
    explicit QelBrainData(eQelAIType recordClass) : m_RecordClass(recordClass) {}

private:
    // What the tick reads of the const data on every update, kept beside the record's own fields
    // for the const data it was read from (a record given other const data reads it again).
    struct HotCache {
        const QelBrainConstData* m_Of = nullptr;
        QelBrainLogic* m_Logic = nullptr;
        const QelAIStateStepConfig* m_StepConfig = nullptr;
        const void* m_ConfigRow = nullptr;
    };
    QelBrainLogic* ResolveLogic() const;
    const QelAIStateStepConfig* ResolveStepConfig() const;
    void AimHot() const {
        if (m_Hot.m_Of != m_ConstData.get()) m_Hot = HotCache{m_ConstData.get(), nullptr, nullptr, nullptr};
    }

    eQelAIType m_RecordClass = eQelAIType::Count_Update;
    mutable HotCache m_Hot;
    mutable StepDueNote m_StepDue;
};

// The record as one of the five record classes, by the class tag every record carries: a pointer
// to a record of another class gives null, a reference throws std::bad_cast, as a dynamic_cast
// would. The record classes are final, so the tag names the exact class.
template <typename TRecord>
concept QelRecordClass = std::is_final_v<TRecord> && std::is_base_of_v<QelBrainData, TRecord> &&
                         requires { TRecord::kRecordClass; };

template <QelRecordClass TRecord>
TRecord* QelBrainCast(QelBrainData* brain) {
    return brain != nullptr && brain->RecordClass() == TRecord::kRecordClass ? static_cast<TRecord*>(brain) : nullptr;
}
template <QelRecordClass TRecord>
const TRecord* QelBrainCast(const QelBrainData* brain) {
    return brain != nullptr && brain->RecordClass() == TRecord::kRecordClass ? static_cast<const TRecord*>(brain)
                                                                               : nullptr;
}
template <QelRecordClass TRecord>
TRecord& QelBrainCast(QelBrainData& brain) {
    if (brain.RecordClass() != TRecord::kRecordClass) throw std::bad_cast();
    return static_cast<TRecord&>(brain);
}
template <QelRecordClass TRecord>
const TRecord& QelBrainCast(const QelBrainData& brain) {
    if (brain.RecordClass() != TRecord::kRecordClass) throw std::bad_cast();
    return static_cast<const TRecord&>(brain);
}

// The generic record: the base plus the kind's dynamic part held inline. TTableConfig is the row
// type the brain was made from (void for none).
template <typename TDynamicStruct, typename TTableConfig = void>
class QelBrainDataOf : public QelBrainData {
public:
    TDynamicStruct m_DynamicStruct{};

    QelBrainDataOf() = default;

    const TDynamicStruct& DynamicStruct() const { return m_DynamicStruct; }

    // The configuration row, or null; a row of another type throws std::bad_any_cast.
    template <typename T = TTableConfig>
        requires(!std::is_void_v<T>)
    const T* TableConfig() const {
        if (const void* row = KnownConfigRow()) return static_cast<const T*>(row);
        if (!m_ConstData || !m_ConstData->m_InputStruct.m_ConfigData.has_value()) return nullptr;
        const T* row = std::any_cast<const T*>(m_ConstData->m_InputStruct.m_ConfigData);
        KeepConfigRow(row);
        return row;
    }

    void ResetDynamic() override { m_DynamicStruct = TDynamicStruct{}; }

    // A value copy of the struct. Standard containers assign element-wise and keep the
    // destination's own storage, so no collection is ever shared with src.
    void CopyDynamic(const QelBrainData& src) override {
        // Two records with the same class tag of the five are of the same final class.
        const bool sameClass = src.RecordClass() != eQelAIType::Count_Update && src.RecordClass() == RecordClass();
        const auto& typed = sameClass ? static_cast<const QelBrainDataOf&>(src) : dynamic_cast<const QelBrainDataOf&>(src);
        m_DynamicStruct = typed.m_DynamicStruct;
    }

    // Null source makes the destination null; otherwise the destination is refilled in order,
    // keeping its own storage (created when null).
    template <typename T>
    static void CopyList(const std::optional<std::vector<T>>& src, std::optional<std::vector<T>>& dst) {
        if (!src) {
            dst.reset();
        } else if (dst) {
            dst->assign(src->begin(), src->end());
        } else {
            dst.emplace(*src);
        }
    }
    // Reuses a destination of the same length, replaces one of another length.
    template <typename T>
    static void CopyArray(const std::optional<std::vector<T>>& src, std::optional<std::vector<T>>& dst) {
        if (!src) {
            dst.reset();
        } else if (dst && dst->size() == src->size()) {
            std::copy(src->begin(), src->end(), dst->begin());
        } else {
            dst.emplace(*src);
        }
    }
    template <typename K, typename V>
    static void CopyDictionary(const std::optional<std::map<K, V>>& src, std::optional<std::map<K, V>>& dst) {
        if (!src) {
            dst.reset();
            return;
        }
        if (!dst) dst.emplace();
        dst->clear();
        for (const auto& entry : *src) dst->insert(entry);
    }

protected:
    // For the five record classes, each of which passes its own kind.
    explicit QelBrainDataOf(eQelAIType recordClass) : QelBrainData(recordClass) {}
};

// Records of one class side by side in one array, for frames that are copied into again and again
// (snapshots): each slot of such a frame keeps its own record, and a copy writes the records of
// its used slots one after the other.
class QelRecordBlock {
public:
    virtual ~QelRecordBlock() = default;
    virtual QelBrainData& At(std::size_t i) = 0;
    virtual std::size_t Count() const = 0;
};

template <typename T>
class QelRecordBlockOf final : public QelRecordBlock {
public:
    explicit QelRecordBlockOf(std::size_t count) : m_Records(std::make_unique<T[]>(count)), m_Count(count) {
        for (std::size_t i = 0; i < count; ++i) m_Records[i].ReserveForCopies();
    }
    QelBrainData& At(std::size_t i) override { return m_Records[i]; }
    std::size_t Count() const override { return m_Count; }

private:
    std::unique_ptr<T[]> m_Records;
    std::size_t m_Count;
};

// A record pool seen without its record class, so that frames and the context can hand records
// back and forth by kind.
class QelBrainDataPool {
public:
    virtual ~QelBrainDataPool() = default;
    virtual std::unique_ptr<QelBrainData> GenerateBrainData(bool reset) = 0;
    virtual void EnqueueBrainData(std::unique_ptr<QelBrainData>& data) = 0;
    // A block of count records of the pool's class, their lists given room for copies.
    virtual std::unique_ptr<QelRecordBlock> MakeBlock(std::size_t count) = 0;
};

// The pool of one record class: a reset record has no const data, a zero static part and a default
// dynamic part.
template <typename T>
class QelBrainDataCache : public QelDataCache<T>, public QelBrainDataPool {
public:
    // Room for as many spares as a frame has slots.
    QelBrainDataCache() { this->ReserveSpares(1024); }

    // A record made new gets the room of ReserveForCopies, so that the ticks of its brain's life do
    // not allocate for its lists.
    std::unique_ptr<QelBrainData> GenerateBrainData(bool reset) override {
        const bool fresh = this->SpareCount() == 0;
        std::unique_ptr<T> record = this->GenerateData(reset);
        if (fresh) record->ReserveForCopies();
        return record;
    }
    void EnqueueBrainData(std::unique_ptr<QelBrainData>& data) override {
        std::unique_ptr<T> typed(&dynamic_cast<T&>(*data));
        data.release();
        this->Enqueue(typed);
    }
    std::unique_ptr<QelRecordBlock> MakeBlock(std::size_t count) override {
        return std::make_unique<QelRecordBlockOf<T>>(count);
    }

protected:
    void Reset(T& data) override { data.Reset(); }
};
