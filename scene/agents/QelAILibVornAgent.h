// The agent base: the scene component that mirrors one simulation brain. It links to its brain
// (looked up each frame in the current simulation frame), starts and updates the agent kind with
// it, destroys itself once the brain is gone, and keeps the records that show a fired state step
// at most once per frame time, state and step index.
#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <set>

#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/state/QelBrainData.h"

class QelContext;

class QelAILibVornAgent : public plat::Component {
public:
    // The immutable part of the mirrored brain (a copy the agent owns, so it stays readable after
    // the brain and its snapshots are gone).
    const QelBrainConstData& BrainConstData() const { return *m_BrainConstData; }
    void SetBrainConstData(const QelBrainConstData& constData);

    plat::Transform& MyTransform() const { return GetTransform(); }
    bool UpdateFromAILib() const { return m_UpdateFromAILib; }
    void SetUpdateFromAILib(bool on) { m_UpdateFromAILib = on; }

    // The bridge's context; none without a play mode.
    static QelContext* ContextObj();
    int64_t BrainId() const { return m_BrainConstData->m_SpawnStruct.m_BrainId; }
    int32_t AIArrayIndex() const { return m_BrainConstData->m_InputStruct.m_ArrayIndex; }
    eQelAIType AIType() const { return m_BrainConstData->m_SpawnStruct.m_TypeAI; }

    // The kind's hooks: at the first frame, each frame (brain none when it is gone and the agent
    // lives on), and for every event the agent's own brain raises.
    virtual void OnStart(QelBrainData* brain) = 0;
    virtual void OnUpdate(QelBrainData* brain) = 0;
    virtual void OnEvent(QelBrainData* brain, QelDelegateCenter::Event ev, const std::any& obj, int64_t p1,
                         int64_t p2, int64_t p3) = 0;
    virtual bool DestroyModelWhenNoBrainData() { return true; }
    // Leaves the play mode's agent table and destroys the agent's scene object with its children.
    virtual void DestroyAgent();

    // Nothing while the play mode is paused; the brain's disappearance destroys the agent.
    void DoUpdate();

    // Raw frame time + ((state << 24) | step index), the shifted part a 32-bit value widened with
    // its sign.
    static int64_t GetStateStepRecordKey(const QelBrainData& brain);
    // Two rotating records of 128 keys: the full one becomes the spare, the spare is emptied.
    void AddStateStepRecord(const QelBrainData& brain);
    bool StateStepHappened(const QelBrainData& brain) const;
    static constexpr std::size_t kStateStepRecordSize = 128;

    // The brain's agent object as the simulation stores it, and back (none when not a live agent).
    static std::any ToAgentObject(QelAILibVornAgent& agent);
    static QelAILibVornAgent* FromAgentObject(const std::any& agentObject);

protected:
    void OnStart() final;
    void Update() final { DoUpdate(); }

private:
    std::shared_ptr<const QelBrainConstData> m_BrainConstData = std::make_shared<QelBrainConstData>();
    bool m_UpdateFromAILib = true;
    std::set<int64_t> m_StateStepRecord;
    std::set<int64_t> m_StateStepRecord2;
};
