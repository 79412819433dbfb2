// The per-context event hub: the hooks the host installs (step texts, agents, fired steps,
// events) and the numbering of every event the simulation raises.
#pragma once

#include <any>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "simulation/kernel/QelDelegate.h"

class QelAIStateStep;
class QelBrainData;
class QelBrainConstData;

class QelDelegateCenter {
public:
    enum class Event : int32_t {
        None = 0,
        StateChange = 1,
        Destroy = 2,
        HpChange = 3,
        MpChange = 4,
        HeroMove = 5,
        Teleport = 6,
        SetTowerParent = 7,
        WaveStart = 8,
        NextWaveCountDown = 9,
        SkillLevelUp = 10,
        EnemyReachEnd = 11,
        Victory = 12,
        SwitchHero = 13,
        TransparentTower = 14,
        BarracksDefendPoint = 15,
        GodSkillCast = 16,
        BulletInfo = 17,
        BrainDel = 18,
        Stunned = 19,
        StunFinish = 20,
        Tutorial = 21,
        ConstantHpRecover = 22,
        SKillEffSound = 23,
        BuffAdded = 24,
        CardDealt = 25,
        PickupCard = 26,
        LevelBrainStateChange = 27,
        PlayerBrainUpdate = 28,
        SendInput = 29,
        BattleStart = 30,
        BattleEnd = 31,
        GameEnd = 32,
        SkillStateEnter = 33,
        SkillStateUpdateAI = 34,
        SkillStateExit = 35,
        UnitLvUp = 36,
        PlayerAgentStart = 37,
        GameStart = 38,
        SkillFxUpdate = 39,
        SkillFxInit = 40,
        UnitSpawn = 41,
        CardRetrieve = 42,
        UnitTouchBegin = 43,
        UnitTouchPress = 44,
        UnitTouchEnd = 45,
        UnitTouchBoardMove = 46,
        ShowUnitInfo = 47,
        AmmoSwitchTarget = 48,
        Channel = 49,
        DropItems = 50,
        EquipHomeItem = 51,
        EquipBoardItem = 52,
        UpdateItemBagUI = 53,
        Hash = 54,
        PlayerLoseHp = 55,
        PlayerExpChange = 56,
        PlayerGoldChange = 57,
        CombineOnBench = 58,
        CombineOnBoard = 59,
        AgentDestroy = 60,
        ShowingSynergies = 61,
        CloseSynergies = 62,
        ShowUILevelStar = 63,
        DeployUnit = 64,
        OnEnemyUnitShow = 65,
        OnUnitSell = 66,
        SwtichBenchPosition = 67,
        ReportError = 68,
        CloseChessInfoView = 69,
        PlayFX = 70,
        OnRemoveBoardUnit = 71,
        ShowActiveSynergy = 72,
        EternalActivated = 73,
        EternalBreak = 74,
        CriticalDamage = 75,
        DisablePlayerFighting = 76,
        LevelIdleInited = 77,
        OnShopRefrshWhenIdle = 78,
    };
    static constexpr int32_t kEventCount = 79;

    using StateStepLoadHandler = std::function<std::string(const std::string& name)>;
    using CreateVornAgentHandler = std::function<std::any(const QelBrainConstData& constData)>;
    using StateStepDelegate = QelDelegate<QelAIStateStep*, QelBrainData*>;
    using EventDelegate = QelDelegate<QelBrainData*, Event, std::any, int64_t, int64_t, int64_t>;

    // Process-wide: the text of the step script stored under a name ("" when there is none).
    // Not wrapped: an exception of the loader reaches the parser's caller.
    static inline StateStepLoadHandler m_QelAIStateStepLoadHandler;

    // Per context; all empty until the host installs them after creating the context. A context
    // without them runs the same simulation silently.
    CreateVornAgentHandler m_QelAICreateVornAgentHandler;
    std::shared_ptr<StateStepDelegate> m_QelAIStateStepHandler;
    std::shared_ptr<EventDelegate> m_QelEventCallback;
    // The events the callback is handed: every one unless the host says otherwise (a host that
    // reads a few of them spares the simulation the others).
    std::bitset<kEventCount> m_QelEventsHeard = std::bitset<kEventCount>().set();

    // True when an event raised now reaches the host (a raiser may skip working out what it
    // would carry otherwise).
    bool Hears(Event event) const {
        const auto e = static_cast<std::size_t>(event);
        return m_QelEventCallback && (e >= kEventCount || m_QelEventsHeard.test(e));
    }
    // Raising: hands the event to the callback when one is installed and hears it; otherwise
    // nothing.
    void RaiseEvent(QelBrainData* brain, Event event, std::any object = {}, int64_t a = 0, int64_t b = 0,
                    int64_t c = 0) const {
        if (Hears(event)) m_QelEventCallback->CallDelegate(brain, event, std::move(object), a, b, c);
    }
    // Hands a fired step to the host when a handler is installed.
    void HandleStateStep(QelAIStateStep* step, QelBrainData* brain) const {
        if (m_QelAIStateStepHandler) m_QelAIStateStepHandler->CallDelegate(step, brain);
    }
};

// The member name of an event ("HpChange"); the decimal number for a value outside the enumeration.
std::string QelEventName(QelDelegateCenter::Event event);
