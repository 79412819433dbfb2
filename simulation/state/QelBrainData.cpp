// Record copy and reset, const-data lookup in the current frame, and brain references.
#include "simulation/state/QelBrainData.h"

#include "simulation/kernel/QelCombineHash.h"
#include "simulation/state/QelBrainInfo.h"
#include "simulation/state/QelBrainLogic.h"
#include "simulation/state/QelByteStream.h"
#include "simulation/state/QelContext.h"

// Ties a brain record to its shared const data and to its counterpart in the current frame, and
// turns brains into references that can be stored, streamed and hashed. A logic or step
// configuration missing from a record's hot cache is fetched through the const data, which keeps
// it for the other copies, and is then noted in the record. A reference holds id, slot and kind
// instead of a pointer, so each lookup goes to the context's current frame.
std::string QelAITypeName(eQelAIType type) {
    switch (type) {
        case eQelAIType::Unit: return "Unit";
        case eQelAIType::Skill: return "Skill";
        case eQelAIType::Ammo: return "Ammo";
        case eQelAIType::Player: return "Player";
        case eQelAIType::Level: return "Level";
        case eQelAIType::Count_Update: return "Count_Update";
    }
    return std::to_string(static_cast<int>(type));
}

QelBrainData* QelBrainConstData::CurrentFrameBrainData() const {
    if (m_Context == nullptr) return nullptr;
    return m_Context->CurrentFrame().GetBrain(m_InputStruct.m_ArrayIndex, m_SpawnStruct.m_BrainId,
                                              m_SpawnStruct.m_TypeAI);
}

void QelBrainConstData::ResolveStepConfig() const {
    const std::string& name = m_SpawnStruct.m_StepConfigFileName;
    if (!name.empty()) m_StepConfig = QelAIStateStepFactory::ParseDataFromFile(name);
    // Set last, so an exception from the read leaves the flag false and the next call tries again;
    // an empty name settles on null.
    m_StepConfigResolved = true;
}

QelBrainLogic* QelBrainData::ResolveLogic() const {
    QelInputStruct& input = m_ConstData->m_InputStruct;
    if (input.m_Logic == nullptr) input.m_Logic = QelBrainLogicRegistry::Resolve(*this);
    // Must precede the write, since it drops entries kept for other const data and ties the cache
    // to the present one.
    AimHot();
    m_Hot.m_Logic = input.m_Logic;
    return input.m_Logic;
}

const QelAIStateStepConfig* QelBrainData::ResolveStepConfig() const {
    const QelAIStateStepConfig* config = m_ConstData->StepConfig();
    AimHot();
    // A null is no hit for StepConfig(), so a brain without a configuration comes through here on
    // every call.
    m_Hot.m_StepConfig = config;
    return config;
}

void QelBrainData::CopyFrom(const QelBrainData& data) {
    m_StaticStruct = data.m_StaticStruct;
    // A snapshot slot mostly holds the same brain as last time: leaving the pointer alone then
    // spares the shared count, which lies on another cache line.
    if (m_ConstData != data.m_ConstData) m_ConstData = data.m_ConstData;
    m_Hot = data.m_Hot;
    m_StepDue = data.m_StepDue;
    CopyDynamic(data);
}

void QelBrainData::Reset() {
    m_ConstData.reset();
    // The cache is matched by raw address, so a stale entry could pass for new const data
    // allocated at the same place.
    m_Hot = HotCache{};
    m_StaticStruct = QelStaticStruct{};
    ResetDynamic();
}

// ---- QelBrainInfo --------------------------------------------------------------------------

void QelBrainInfo::Set(const QelBrainData* brain) {
    if (brain == nullptr) {
        m_BrainId = 0;
        m_ArrayIndex = 0;
        return;
    }
    // Keeps the low 32 bits, so ids up to 2147483647 come through unchanged.
    m_BrainId = static_cast<int32_t>(static_cast<uint64_t>(brain->BrainId()) & 0xFFFFFFFFu);
    m_ArrayIndex = brain->m_ConstData->m_InputStruct.m_ArrayIndex;
    m_TypeAI = brain->TypeAI();
}

QelBrainData* QelBrainInfo::Get(const QelContext* context) const {
    if (m_BrainId <= 0 || context == nullptr) return nullptr;
    return context->CurrentFrame().GetBrain(m_ArrayIndex, m_BrainId, m_TypeAI);
}

void QelBrainInfo::ReadFromStream(QelReadStream& r) {
    m_BrainId = r.ReadInt();
    m_ArrayIndex = r.ReadInt();
    m_TypeAI = static_cast<eQelAIType>(static_cast<uint8_t>(r.ReadInt()));
}

void QelBrainInfo::WriteToStream(QelWriteStream& w) const {
    w.WriteInt(m_BrainId);
    w.WriteInt(m_ArrayIndex);
    w.WriteInt(static_cast<int32_t>(m_TypeAI));
}

int32_t QelBrainInfo::CombineHash(int32_t hash) const {
    hash = QelCombineHash::CombineHashInt(hash, m_BrainId);
    hash = QelCombineHash::CombineHashInt(hash, m_ArrayIndex);
    return QelCombineHash::CombineHashByte(hash, static_cast<uint8_t>(m_TypeAI));
}
