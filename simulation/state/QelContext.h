// One simulation instance (one match): its event hub, frame manager with snapshots, input
// manager, brain-record pools and per-frame caches. Every brain's const data points back here.
#pragma once

#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "simulation/kernel/QelDataCache.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/kernel/QelFloat.h"
#include "simulation/kernel/QelOneFrameDataCache.h"
#include "simulation/kernel/QelReplayDebug.h"
#include "simulation/state/QelBrainData.h"
#include "simulation/state/QelFrameManager.h"
#include "simulation/state/QelGameMode.h"
#include "simulation/state/QelInputManager.h"
#include "simulation/state/QelUtility_Query.h"

class QelAIStateStep;
class QelBrainData_Unit;
class QelBrainData_Player;

class QelContext {
public:
    struct GachaInfo {
        struct GachaBuff {
            QelFloat MaxHp;
            QelFloat DamageTaken;
        };
        std::optional<eSide> m_GachaWinner;
        QelFloat m_BestHp;
        QelFloat m_BestPhysicResist;
        QelFloat m_BestMagicResist;
        QelFloat m_BestDamagePower;
        std::map<eSide, GachaBuff> m_BuffTable;
    };

    // Makes the pool of one record class; the records of each kind register theirs.
    using BrainPoolMaker = std::function<std::unique_ptr<QelBrainDataPool>()>;
    static void RegisterBrainRecordClass(eQelAIType kind, BrainPoolMaker maker);
    template <typename TRecord>
    static void RegisterBrainRecordClass(eQelAIType kind) {
        RegisterBrainRecordClass(kind, [] { return std::make_unique<QelBrainDataCache<TRecord>>(); });
    }

    eGameMode m_GameMode = eGameMode::Pvp;
    bool m_RollbackEnabled = true;
    std::optional<GachaInfo> m_GachaInfo;
    QelDelegateCenter m_QelDelegateCenter;
    QelFrameManager m_QelFrameManager;
    QelInputManager m_QelInputManager;
    // Scratch list of the per-frame brain update: 64 entries reserved, grows when a frame adds
    // more brains of one kind.
    std::vector<std::pair<int64_t, int32_t>> m_AddListCache;
    QelDictionaryIntIntCache m_DictionaryIntIntCache;
    QelListShortCache m_ListShortCache;
    QelOneFrameListCache<QelBrainData_Unit*> m_UnitBrainListCache;
    QelOneFrameListCache<QelBrainData_Player*> m_PlayerBrainListCache;
    // The current frame's settled units by player, for the unit queries.
    QelUnitsByPlayer m_UnitsByPlayer;

    QelContext();
    QelContext(const QelContext&) = delete;
    QelContext& operator=(const QelContext&) = delete;
    ~QelContext();

    LEManager& GetLEManager();
    void SetLEManager(std::unique_ptr<LEManager> manager) { m_LEManager = std::move(manager); }

    // A record of a kind: units, skills and projectiles from their pool (reset when asked), players
    // and the level always new. Another kind fails the assertion "Unknow Brain Type".
    std::unique_ptr<QelBrainData> GenerateBrainData(eQelAIType type, bool reset);
    // A block of count records of the kind's class for a snapshot frame; null for a kind without
    // a registered class.
    std::unique_ptr<QelRecordBlock> MakeRecordBlock(eQelAIType type, std::size_t count);
    // Gives a record back by its kind: pooled kinds return to their pool, players and the level
    // are dropped. The caller's pointer is left empty.
    void EnqueueBrainData(std::unique_ptr<QelBrainData>& data);

    QelFrameData& CurrentFrame() { return m_QelFrameManager.CurrentFrame(); }
    const QelFrameData& CurrentFrame() const { return m_QelFrameManager.CurrentFrame(); }

    // Raises an event through the hub's callback, when one is installed and hears the event.
    void RaiseEvent(QelBrainData& brain, QelDelegateCenter::Event event, int64_t a = 0, int64_t b = 0, int64_t c = 0) {
        if (m_QelDelegateCenter.Hears(event)) RaiseEvent(brain, event, std::any(), a, b, c);
    }
    void RaiseEvent(QelBrainData& brain, QelDelegateCenter::Event event, std::any object, int64_t a, int64_t b,
                    int64_t c) {
        if (m_QelDelegateCenter.Hears(event)) m_QelDelegateCenter.RaiseEvent(&brain, event, std::move(object), a, b, c);
    }
    // Hands a fired step to the host, when a step handler is installed.
    void HandOverStep(const QelAIStateStep& step, QelBrainData& brain);

    // The current frame's level brain (id 255 of kind Level, settled or being added), or null. A
    // settled one is kept for as long as the frame's settled level brains stay the same.
    QelBrainData* LevelBrain() const {
        const QelFrameData& frame = CurrentFrame();
        if (m_LevelVersion != 0 && m_LevelVersion == frame.SettledVersion(eQelAIType::Level)) return m_Level;
        return FindLevelBrain();
    }

private:
    QelBrainData* FindLevelBrain() const;

    // The settled level brain found last and the settled version of the frame it was found in
    // (versions are unique over every frame of the process; 0: nothing kept).
    mutable QelBrainData* m_Level = nullptr;
    mutable uint64_t m_LevelVersion = 0;
    std::unique_ptr<LEManager> m_LEManager;
    // Per kind; the pools of players and the level only make new records.
    std::array<std::unique_ptr<QelBrainDataPool>, kQelAITypeCount> m_BrainPools;
};
