// Test brains for the lockstep core: one record class used for every kind, a scripted logic
// whose behaviour depends only on the frame and the brain, a spawner that does what the brain
// factory does, and a full text dump of a frame for exact before/after comparisons.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "simulation/state/QelAIPureLogicState.h"
#include "simulation/state/QelBrainData.h"
#include "simulation/state/QelBrainInfo.h"
#include "simulation/state/QelBrainLogic.h"
#include "simulation/state/QelContext.h"

namespace brain_test {

struct TestDynamic {
    int32_t m_Counter = 0;
    std::optional<std::vector<int32_t>> m_Values;  // null until Init
    QelBrainInfo m_Ref;
};

class TestBrain : public QelBrainDataOf<TestDynamic> {
public:
    void Init() override { m_DynamicStruct.m_Values.emplace(); }
    void ReadDynamicFromStream(QelReadStream&) override;
    void WriteDynamicToStream(QelWriteStream& w) const override;
    int32_t HashDynamic(int32_t hash) const override;
};

// Every update is written here as (kind, id), in update order.
std::vector<std::pair<eQelAIType, int64_t>>& UpdateLog();

// Brains go Init -> Idle. In Idle a brain adds to its counter and its value list from the frame
// count and its id; with the scripted mode on, every fifth frame a unit spawns a skill brain, a
// skill brain dies after three frames (Die without steps is deleted on its second update), and the
// level raises Hash with a = the frame count and b = the frame's hash.
class TestLogic : public QelBrainLogic {
public:
    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
    void PickupATask(QelBrainData& brain, QelTaskStruct& task) override;
    void DoUpdate(QelBrainData& brain) override;
    void OnWaitingTaskDiscarded(QelBrainData&) override { ++m_Discarded; }
    int m_Discarded = 0;
    eQelAIState m_Pickup = eQelAIState::Idle;  // what PickupATask names
};

class ScriptedIdle : public QelAIPureLogicState {
public:
    void UpdateState(QelBrainData& brain) override;
    static inline bool s_Scripted = false;
};

// Plain states, one object each, so that changes between them exit and enter.
class PlainRun : public QelAIPureLogicState {};
class PlainAtk : public QelAIPureLogicState {};
class PlainStun : public QelAIPureLogicState {};

// Registers TestBrain for every kind and TestLogic as every brain's logic.
void InstallTestBrains();
// A fixture's first member: installs the test brains before any context of the fixture exists.
struct TestBrainsInstalled {
    TestBrainsInstalled() { InstallTestBrains(); }
};

// Creates, files and describes a brain as the brain factory does; the frame owns it.
QelBrainData* Spawn(QelContext& context, eQelAIType kind, int64_t id, const std::string& stepConfig = "");

// Every slot, index, add map, delete set, counter and record of the frame as text; with
// constIdentity the address of each record's const data is part of it.
std::string DumpFrame(const QelFrameData& frame, bool constIdentity = true);

}  // namespace brain_test
