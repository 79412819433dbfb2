// Context construction, record pools by kind, and the event and step hand-over to the host.
#include "simulation/state/QelContext.h"

#include "simulation/kernel/QelAIStateStep.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"

namespace {

std::array<QelContext::BrainPoolMaker, kQelAITypeCount>& RecordClasses() {
    static std::array<QelContext::BrainPoolMaker, kQelAITypeCount> makers;
    return makers;
}

bool PooledKind(eQelAIType type) {
    return type == eQelAIType::Unit || type == eQelAIType::Skill || type == eQelAIType::Ammo;
}

}  // namespace

void QelContext::RegisterBrainRecordClass(eQelAIType kind, BrainPoolMaker maker) {
    QelDebug::Assert(static_cast<int>(kind) < kQelAITypeCount, "Unknow Brain Type");
    RecordClasses()[static_cast<std::size_t>(kind)] = std::move(maker);
}

namespace {

// The lent lists a match starts with, each with room for every brain of its kind that can be:
// the unit lists for all 1024 unit slots, the player lists for the eight seats.
constexpr std::size_t kLentUnitLists = 32;
constexpr std::size_t kLentPlayerLists = 8;
constexpr std::size_t kSeats = 8;

template <typename T>
void Prefill(QelOneFrameListCache<T>& cache, std::size_t count) {
    // Lists lent at one time that no frame has are all new: the ring holds them from now on.
    const QelFloat never = QelFloat::FromScaledValue(-1);
    for (std::size_t i = 0; i < count; ++i) cache.LendMeDataForOneFrame(never);
}

}  // namespace

QelContext::QelContext()
    : m_UnitBrainListCache(static_cast<std::size_t>(QelFrameData::kMaxSlots)), m_PlayerBrainListCache(kSeats) {
    m_AddListCache.reserve(64);
    Prefill(m_UnitBrainListCache, kLentUnitLists);
    Prefill(m_PlayerBrainListCache, kLentPlayerLists);
    for (std::size_t k = 0; k < kQelAITypeCount; ++k) {
        if (RecordClasses()[k]) m_BrainPools[k] = RecordClasses()[k]();
    }
}

QelContext::~QelContext() = default;

LEManager& QelContext::GetLEManager() {
    if (!m_LEManager) m_LEManager = std::make_unique<LEManager>();
    return *m_LEManager;
}

std::unique_ptr<QelBrainData> QelContext::GenerateBrainData(eQelAIType type, bool reset) {
    const auto k = static_cast<std::size_t>(type);
    QelDebug::Assert(k < kQelAITypeCount, "Unknow Brain Type");
    QelDebug::Assert(m_BrainPools[k] != nullptr, [&] { return "no record class registered for brain kind " + QelAITypeName(type); });
    return m_BrainPools[k]->GenerateBrainData(reset);
}

std::unique_ptr<QelRecordBlock> QelContext::MakeRecordBlock(eQelAIType type, std::size_t count) {
    const auto k = static_cast<std::size_t>(type);
    if (k >= kQelAITypeCount || m_BrainPools[k] == nullptr) return nullptr;
    return m_BrainPools[k]->MakeBlock(count);
}

void QelContext::EnqueueBrainData(std::unique_ptr<QelBrainData>& data) {
    if (!data) return;
    eQelAIType type = data->m_ConstData ? data->TypeAI() : eQelAIType::Count_Update;
    QelDebug::Assert(static_cast<int>(type) < kQelAITypeCount, "Unknow Brain Type");
    if (PooledKind(type) && m_BrainPools[static_cast<std::size_t>(type)]) {
        m_BrainPools[static_cast<std::size_t>(type)]->EnqueueBrainData(data);
    } else {
        data.reset();
    }
}

void QelContext::HandOverStep(const QelAIStateStep& step, QelBrainData& brain) {
    // The host reads the step only; the hook's form takes it as a plain pointer.
    m_QelDelegateCenter.HandleStateStep(const_cast<QelAIStateStep*>(&step), &brain);
}

QelBrainData* QelContext::FindLevelBrain() const {
    const QelFrameData& frame = CurrentFrame();
    constexpr int64_t kId = QelConstants::LEVEL_CONTROLLER_BRAIN_ID;
    QelBrainData* level = frame.GetBrainByBrainId(kId, eQelAIType::Level);
    const QelFrameData::IndexMap* settled = frame.GetIndexList(eQelAIType::Level);
    const bool isSettled = level != nullptr && settled->find(kId) != settled->end();
    m_Level = isSettled ? level : nullptr;
    m_LevelVersion = isSettled ? frame.SettledVersion(eQelAIType::Level) : 0;
    return level;
}
