// The stateless brain logic: one instance per logic class, a lazily built state machine shared by
// every brain of the class, and the one-slot prioritised task queue whose state lives in the
// brain record. Also the registration point through which brains find their logic.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "simulation/kernel/QelBrainLogicTask.h"
#include "simulation/state/QelBrainData.h"
#include "simulation/state/QelPureLogicStateMachine.h"

class QelBrainLogic {
public:
    virtual ~QelBrainLogic() = default;

    virtual void OnWaitingTaskDiscarded(QelBrainData&) {}
    // Clears the end-task flag.
    virtual void EndCurrentTask(QelBrainData& brain);
    // (Init, 100).
    virtual void GetFirstTask(QelTaskStruct& task);
    // One tick of the brain: task choice, then the current state's update.
    virtual void DoUpdate(QelBrainData& brain);
    virtual void ConstructFSM(QelPureLogicAIStateMachine& machine) = 0;
    virtual void PickupATask(QelBrainData& brain, QelTaskStruct& task) = 0;
    // True for the logics of units whose skill is passive (they never gain mana).
    virtual bool IsSkillPassive() const { return false; }

    static void _PushTask(QelBrainData& brain, const QelTaskStruct& task);
    // The task becomes the waiting task when it has a strictly higher priority than the waiting one.
    void DoPushTask(QelBrainData& brain, const QelTaskStruct& task);
    static void _SetEndTaskFlag(QelBrainData& brain);
    static void _EndTaskAndPushNew(QelBrainData& brain, eQelAIState name, uint8_t priority);
    // Registers unless the name has a state already (the first registration wins).
    static void TryAddState(QelPureLogicAIStateMachine& machine, eQelAIState name, QelPureLogicState* state);
    static void Update(QelBrainData& brain) { brain.Logic()->DoUpdate(brain); }

    // The machine of this logic class; null until the first task start.
    QelPureLogicAIStateMachine* FSM() const { return m_FSM.get(); }

    // This logic as one of the answer interfaces a logic class may also offer (QelSkillBuffLogic,
    // QelUnitTargetLogic, ...) or as a logic subclass; null when it is not one. Logics are
    // process-wide singletons whose class never changes, so the cross cast is made once per logic
    // and interface and its answer kept.
    template <typename TFacet>
    TFacet* As() {
        const std::size_t slot = FacetSlot<TFacet>();
        if (!m_FacetKnown.test(slot)) {
            m_Facets[slot] = dynamic_cast<TFacet*>(this);
            m_FacetKnown.set(slot);
        }
        return static_cast<TFacet*>(m_Facets[slot]);
    }
    // The same for a logic that may be null.
    template <typename TFacet>
    static TFacet* As(QelBrainLogic* logic) {
        return logic != nullptr ? logic->As<TFacet>() : nullptr;
    }

protected:
    bool StartWaitingTask(QelBrainData& brain);
    // The task choice of DoUpdate: the first task, the waiting task's start, or a task picked
    // when the current one ended.
    [[gnu::noinline]] void ChooseTask(QelBrainData& brain);
    void CallHandleTask(QelBrainData& brain);

    std::unique_ptr<QelPureLogicAIStateMachine> m_FSM;

private:
    static constexpr std::size_t kMaxFacets = 16;
    // A slot per interface type asked for, numbered in the order of first use.
    static std::size_t NextFacetSlot();
    template <typename TFacet>
    static std::size_t FacetSlot() {
        static const std::size_t slot = NextFacetSlot();
        return slot;
    }

    std::array<void*, kMaxFacets> m_Facets{};
    std::bitset<kMaxFacets> m_FacetKnown;
};

struct QelBrainLogicExtension {
    static void PushTask(QelBrainData& brain, const QelTaskStruct& task) { QelBrainLogic::_PushTask(brain, task); }
    static void EndTaskAndPushNew(QelBrainData& brain, eQelAIState name, uint8_t priority) {
        QelBrainLogic::_EndTaskAndPushNew(brain, name, priority);
    }
    static void SetEndTaskFlag(QelBrainData& brain) { QelBrainLogic::_SetEndTaskFlag(brain); }
};

// Task objects beside the queue; no rule uses them.
class QelAIPureLogicTask {
public:
    virtual ~QelAIPureLogicTask() = default;
    void StartTask(QelBrainData& brain) { OnStartTask(brain); }
    void EndTask(QelBrainData& brain) { OnEndTask(brain); }

protected:
    virtual void OnStartTask(QelBrainData&) {}
    virtual void OnEndTask(QelBrainData&) {}
};
class QelAIPureLogicTask_General : public QelAIPureLogicTask {};
QelAIPureLogicTask& QelAITaskFactoryGetPureLogic(const QelBrainData& brain);

// How a brain finds its logic. The brain factory installs its choice (by kind, unit row skill and
// skill id) as the resolver; the rules register their logic singletons under the keys they serve.
class QelBrainLogicRegistry {
public:
    using Resolver = QelBrainLogic* (*)(const QelBrainData& brain);

    static void SetResolver(Resolver resolver);
    // The installed resolver's answer; without a resolver, or when it has no logic, the
    // assertion "<kind> <id in class> logic is null" fails.
    static QelBrainLogic* Resolve(const QelBrainData& brain);

    static void RegisterUnitLogic(int32_t skillId, QelBrainLogic* logic) { Units()[skillId] = logic; }
    static QelBrainLogic* FindUnitLogic(int32_t skillId) { return Find(Units(), skillId); }
    static void RegisterSkillLogic(int32_t skillId, QelBrainLogic* logic) { Skills()[skillId] = logic; }
    static QelBrainLogic* FindSkillLogic(int32_t skillId) { return Find(Skills(), skillId); }
    static void RegisterAmmoLogic(int32_t ammoType, QelBrainLogic* logic) { Ammos()[ammoType] = logic; }
    static QelBrainLogic* FindAmmoLogic(int32_t ammoType) { return Find(Ammos(), ammoType); }

private:
    using Table = std::map<int32_t, QelBrainLogic*>;
    static Table& Units();
    static Table& Skills();
    static Table& Ammos();
    static QelBrainLogic* Find(const Table& table, int32_t key) {
        auto found = table.find(key);
        return found == table.end() ? nullptr : found->second;
    }
};
