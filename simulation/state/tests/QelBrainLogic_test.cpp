// The task queue, state changes and the step driver of the shared states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/kernel/QelSingleton.h"
#include "simulation/state/QelAIPureLogicState.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/tests/QelBrainTestKit.h"

namespace {

using namespace brain_test;

// Checks how QelBrainLogic::Update picks a brain's next state and fires that state's timed steps.
// A test spawns a brain into the fixture's context, brings it to a known state, then pushes a
// task, raises the end flag or calls ChangeState, and reads the result from the static record.
// Step scripts go from the fixture's map through a static load handler into the step factory. The
// logic object, that handler and the factory's cache are shared between tests, so each test resets
// them. Timing rests on updates of 0.05 seconds.
QelTaskStruct Task(eQelAIState name, uint8_t priority) {
    QelTaskStruct t;
    QelAITaskFactory::FillTask(t, name, priority);
    return t;
}

class BrainLogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallTestBrains();
        ScriptedIdle::s_Scripted = false;
        logic.m_Discarded = 0;
        logic.m_Pickup = eQelAIState::Idle;
        // Scripts are found by name, and a name may hold different text in another test, so the
        // cache has to be empty before the first Spawn.
        QelAIStateStepFactory::ClearCacheForTests();
        // The map is read at load time, so a test may add a script after SetUp, provided it does
        // so before spawning the brain that names it.
        QelDelegateCenter::m_QelAIStateStepLoadHandler = [this](const std::string& name) { return scripts[name]; };
        QelDebug::LogErrorHandler([this](const std::string& s) { errors.push_back(s); });
        // States whose steps never end by themselves.
        scripts["long"] = "2;c:2:0,t:1:100|||3;c:2:0,t:1:100|||10;c:2:0,t:1:100|||16;c:2:0,t:1:100";
    }
    void TearDown() override {
        // Both handlers are static and capture this fixture; left in place, a later load or log
        // call would reach a destroyed object.
        QelDelegateCenter::m_QelAIStateStepLoadHandler = nullptr;
        QelDebug::LogErrorHandler(nullptr);
        QelAIStateStepFactory::ClearCacheForTests();
        logic.m_Pickup = eQelAIState::Idle;
    }
    // A brain already in the state with the priority, with no waiting task.
    QelBrainData& BrainIn(eQelAIState state, uint8_t priority, const std::string& config = "long") {
        QelBrainData& b = *Spawn(context, eQelAIType::Unit, ++nextId, config);
        QelBrainLogic::Update(b);  // Init
        QelBrainLogic::Update(b);  // Idle
        if (state != eQelAIState::Idle) {
            // The end flag lets the new state in whatever its priority. The next update enters it
            // and runs it once, so the brain is returned with a state frame count of 1.
            QelBrainLogicExtension::EndTaskAndPushNew(b, state, priority);
            QelBrainLogic::Update(b);
        }
        // Written directly because Idle comes from PickupATask at priority 100 and skips the
        // branch above, whatever priority the test asked for.
        b.m_StaticStruct.m_InfoStruct.m_Priority = priority;
        return b;
    }
    static eQelAIState StateOf(const QelBrainData& b) { return b.m_StaticStruct.m_InfoStruct.m_StateName; }

    TestBrainsInstalled installed;
    QelContext context;
    TestLogic& logic = QelSingleton<TestLogic>::Instance();
    std::map<std::string, std::string> scripts;
    std::vector<std::string> errors;
    int64_t nextId = 0;
};

TEST_F(BrainLogicTest, FirstUpdateEntersAndRunsInit) {
    QelBrainData& b = *Spawn(context, eQelAIType::Unit, 1);
    QelBrainLogic::Update(b);
    EXPECT_EQ(StateOf(b), eQelAIState::Init);
    EXPECT_TRUE(static_cast<TestBrain&>(b).m_DynamicStruct.m_Values.has_value());  // Init filled the record
    EXPECT_EQ(b.m_StaticStruct.m_StateStruct.m_StateTimeFrameCount, 1);
    EXPECT_TRUE(b.m_StaticStruct.m_InfoStruct.m_EndTaskFlag);  // Init always ends after one update
    // No task is pushed here: the raised end flag makes the update ask PickupATask, which names
    // Idle.
    QelBrainLogic::Update(b);
    EXPECT_EQ(StateOf(b), eQelAIState::Idle);
}

TEST_F(BrainLogicTest, WaitingTaskWinsOrLosesOnPriority) {
    struct Case {
        eQelAIState current;
        uint8_t currentPriority;
        QelTaskStruct waiting;
        eQelAIState after;
    };
    // A waiting task enters when its priority is at least the current one: 120 beats 100, loses to
    // 130, and at 120 against 120 Atk replaces Run. The same state at equal priority is kept, so
    // the third case goes on counting frames.
    const Case cases[] = {
        {eQelAIState::Idle, 100, Task(eQelAIState::Run, 120), eQelAIState::Run},
        {eQelAIState::Stun, 130, Task(eQelAIState::Run, 120), eQelAIState::Stun},
        {eQelAIState::Run, 120, Task(eQelAIState::Run, 120), eQelAIState::Run},
        {eQelAIState::Run, 120, Task(eQelAIState::Atk, 120), eQelAIState::Atk},
    };
    for (const Case& c : cases) {
        QelBrainData& b = BrainIn(c.current, c.currentPriority);
        const int32_t frames = b.m_StaticStruct.m_StateStruct.m_StateTimeFrameCount;
        QelBrainLogicExtension::PushTask(b, c.waiting);
        QelBrainLogic::Update(b);
        EXPECT_EQ(StateOf(b), c.after) << QelAIStateName(c.current) << " <- " << QelAIStateName(c.waiting.m_TaskName);
        // The slot is emptied whether the task won or lost, so the Run that lost to Stun is not
        // tried again later.
        EXPECT_EQ(b.m_StaticStruct.m_WaitingTaskStruct, QelTaskStruct{});
        // Staying in the state keeps its step state; a change restarts it.
        EXPECT_EQ(b.m_StaticStruct.m_StateStruct.m_StateTimeFrameCount, c.after == c.current ? frames + 1 : 1);
    }
    // Pushing onto a waiting task: equal priority is ignored, higher replaces (one discard).
    QelBrainData& b = BrainIn(eQelAIState::Idle, 100);
    logic.m_Discarded = 0;
    QelBrainLogicExtension::PushTask(b, Task(eQelAIState::Run, 120));
    // Equal priority counts differently here than against the running state: Atk at 120 replaces a
    // running Run at 120, but not a waiting one.
    QelBrainLogicExtension::PushTask(b, Task(eQelAIState::Atk, 120));
    EXPECT_EQ(b.m_StaticStruct.m_WaitingTaskStruct, Task(eQelAIState::Run, 120));
    QelBrainLogicExtension::PushTask(b, Task(eQelAIState::Stun, 130));
    EXPECT_EQ(b.m_StaticStruct.m_WaitingTaskStruct, Task(eQelAIState::Stun, 130));
    EXPECT_EQ(logic.m_Discarded, 2);  // the first push onto the empty slot also discards it
}

TEST_F(BrainLogicTest, EndFlagBypassesPriorityAndPickupOfTheCurrentStateKeepsIt) {
    QelBrainData& stunned = BrainIn(eQelAIState::Stun, 130);
    QelBrainLogicExtension::EndTaskAndPushNew(stunned, eQelAIState::Idle, 100);
    QelBrainLogic::Update(stunned);
    EXPECT_EQ(StateOf(stunned), eQelAIState::Idle);

    QelBrainData& idle = BrainIn(eQelAIState::Idle, 100);
    QelBrainLogic::Update(idle);
    const int32_t frames = idle.m_StaticStruct.m_StateStruct.m_StateTimeFrameCount;
    QelBrainLogicExtension::SetEndTaskFlag(idle);
    QelBrainLogic::Update(idle);  // PickupATask names Idle again: not re-entered
    EXPECT_EQ(StateOf(idle), eQelAIState::Idle);
    EXPECT_EQ(idle.m_StaticStruct.m_StateStruct.m_StateTimeFrameCount, frames + 1);
    EXPECT_FALSE(idle.m_StaticStruct.m_InfoStruct.m_EndTaskFlag);
}

TEST_F(BrainLogicTest, BrainWithoutATaskLogsAndIsNotUpdated) {
    logic.m_Pickup = eQelAIState::None;
    QelBrainData& none = *Spawn(context, eQelAIType::Unit, 2);
    // 255 is the highest value a uint8_t holds, so no push can exceed it. With m_Pickup also None,
    // neither the slot nor the pickup yields a state.
    none.m_StaticStruct.m_WaitingTaskStruct = Task(eQelAIState::None, 255);  // blocks the first task
    errors.clear();
    QelBrainLogic::Update(none);
    EXPECT_EQ(StateOf(none), eQelAIState::None);
    EXPECT_EQ(errors, std::vector<std::string>{"No task"});
}

TEST_F(BrainLogicTest, SameStateObjectOrSameStateChangesNothingButRaisesStateChange) {
    std::vector<std::vector<int64_t>> events;
    context.m_QelDelegateCenter.m_QelEventCallback = std::make_shared<QelDelegateCenter::EventDelegate>(
        [&](QelBrainData*, QelDelegateCenter::Event e, std::any, int64_t a, int64_t b, int64_t) {
            events.push_back({static_cast<int64_t>(e), a, b});
        });
    QelBrainData& b = BrainIn(eQelAIState::Die, 140, "");
    const int32_t frames = b.m_StaticStruct.m_StateStruct.m_StateTimeFrameCount;
    events.clear();
    // Die and Disappear are registered with the same QelStateLogic_Destroy object, and the object
    // decides: the name stays Die and the frame count is not restarted, yet one event is still
    // raised.
    logic.FSM()->ChangeState(eQelAIState::Disappear, b);
    EXPECT_EQ(StateOf(b), eQelAIState::Die);
    EXPECT_EQ(b.m_StaticStruct.m_InfoStruct.m_PreviousState, eQelAIState::Die);
    EXPECT_EQ(b.m_StaticStruct.m_StateStruct.m_StateTimeFrameCount, frames);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (std::vector<int64_t>{1, 20, 5}));
    try {
        logic.FSM()->ChangeState(eQelAIState::Shoot, b);
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "state should exist: Shoot");
    }
}

// The update on which each step fired, for a script of Idle steps with the given scale.
std::vector<int> FiringUpdates(BrainLogicTest* t, QelContext& context, QelBrainData& b, QelFloat scale, int updates) {
    std::vector<int> fired;
    // Lives outside the loop because the lambda captures it by reference and stamps each fired
    // step with the update in progress.
    int update = 0;
    context.m_QelDelegateCenter.m_QelAIStateStepHandler =
        std::make_shared<QelDelegateCenter::StateStepDelegate>(
            [&](QelAIStateStep*, QelBrainData*) { fired.push_back(update); });
    b.m_StaticStruct.m_StateStruct.m_AIStepTimeScale = scale;
    for (update = 1; update <= updates; ++update) QelBrainLogic::Update(b);
    (void)t;
    // The handler refers to the locals above, so it has to be removed before they go out of scope.
    context.m_QelDelegateCenter.m_QelAIStateStepHandler.reset();
    return fired;
}

TEST_F(BrainLogicTest, StepsFireWhenTheirScaledTimesCome) {
    // The leading 2 selects Idle; each further part is one step, with its time at the end. Times
    // add up, so 0, 0.5 and 0 fall due at 0, 0.5 and 0.5 seconds: updates 1, 10 and 10.
    scripts["idle"] = "2;c:2:0,t:1:0;c:2:0,t:1:0.5;c:2:0,t:1:0";
    QelBrainData& plain = BrainIn(eQelAIState::Idle, 100, "idle");
    // Enter Idle afresh so that the counting starts at its entry.
    logic.FSM()->ChangeState(eQelAIState::Run, plain);
    logic.FSM()->ChangeState(eQelAIState::Idle, plain);
    EXPECT_EQ(FiringUpdates(this, context, plain, QelFloat(), 12), (std::vector<int>{1, 10, 10}));
    QelBrainData& doubled = BrainIn(eQelAIState::Idle, 100, "idle");
    logic.FSM()->ChangeState(eQelAIState::Run, doubled);
    logic.FSM()->ChangeState(eQelAIState::Idle, doubled);
    // Scale 2 stretches 0.5 to 1.0 second, reached on update 20, while the step due at 0 still
    // fires on update 1.
    EXPECT_EQ(FiringUpdates(this, context, doubled, QelFloat(2.0f), 22), (std::vector<int>{1, 20, 20}));
}

TEST_F(BrainLogicTest, DueTimeMultipliesTheSummedEarlierTimesOnce) {
    // Three steps of 0.0001 at scale 0.3333: own time x scale + (sum before) x scale, each product
    // by the fixed-point rule (a non-zero product never becomes 0).
    QelAIStateStepConfig config = QelAIStateStepFactory::ParseData("2;c:2:0,t:1:0.0001;c:2:0,t:1:0.0001;c:2:0,t:1:0.0001");
    const QelAIStateStepList& list = *config.Find(eQelAIState::Idle);
    // QelFloat counts in units of 0.0001, so this is 0.3333 and each step time is 1 unit. For step
    // 0, 1 x 0.3333 is lifted from 0 to 1.
    const QelFloat scale = QelFloat::FromScaledValue(3333);
    EXPECT_EQ(QelAIPureLogicState::StepDueTime(list, 0, scale).i(), 1);
    EXPECT_EQ(QelAIPureLogicState::StepDueTime(list, 1, scale).i(), 2);
    // The earlier times are summed first: 1 + 1 = 2, and 2 x 0.3333 gives 1, so the total is 1 + 1
    // = 2. Scaling each earlier time separately would give 3.
    EXPECT_EQ(QelAIPureLogicState::StepDueTime(list, 2, scale).i(), 2);
}

TEST_F(BrainLogicTest, LoopRestartsAndUpdateAIReachesTheState) {
    // The third step, with 1 at the end of its c part, is the Loop. Due times are 0, 0.1 and 0.1
    // seconds, so one round takes two updates and four updates cover two rounds.
    scripts["loop"] = "2;c:2:0,t:1:0;c:2:0,t:1:0.1;c:2:1,t:1:0";
    QelBrainData& b = BrainIn(eQelAIState::Idle, 100, "loop");
    logic.FSM()->ChangeState(eQelAIState::Run, b);
    logic.FSM()->ChangeState(eQelAIState::Idle, b);
    // Steps 0 (update 1), 1 and the Loop (update 2); Loop restarts the timer, so step 0 fires
    // again on update 3.
    EXPECT_EQ(FiringUpdates(this, context, b, QelFloat(), 4), (std::vector<int>{1, 2, 2, 3, 4, 4}));
}

TEST_F(BrainLogicTest, DyingBrainIsDeletedWhenItsStepsEndOrAfterFourSeconds) {
    std::vector<int64_t> deleted;
    context.m_QelDelegateCenter.m_QelEventCallback = std::make_shared<QelDelegateCenter::EventDelegate>(
        [&](QelBrainData* b, QelDelegateCenter::Event e, std::any, int64_t, int64_t, int64_t) {
            if (e == QelDelegateCenter::Event::BrainDel) deleted.push_back(b->BrainId());
        });
    QelBrainData& quick = BrainIn(eQelAIState::Die, 140, "");  // no steps: deleted on its second update
    EXPECT_TRUE(deleted.empty());
    QelBrainLogic::Update(quick);
    EXPECT_EQ(deleted, std::vector<int64_t>{quick.BrainId()});
    // The update only enters the id in the frame's delete set; the brain object still exists,
    // which is why quick can be read here.
    EXPECT_EQ(context.CurrentFrame().GetDelList(eQelAIType::Unit)->count(quick.BrainId()), 1u);

    // The second step is due after 100 seconds, so only the four-second limit can end this brain.
    scripts["endless"] = "5;c:2:0,t:1:0;c:2:0,t:1:100";
    QelBrainData& slow = BrainIn(eQelAIState::Die, 140, "endless");
    deleted.clear();
    // Starts at 1 for the update BrainIn already ran in Die. The cap of 200 ends the loop if no
    // deletion comes, and the check below then fails.
    int updates = 1;
    while (deleted.empty() && updates < 200) {
        QelBrainLogic::Update(slow);
        ++updates;
    }
    // 80 updates of 0.05 make exactly 4.00 seconds and do not delete it; the 81st does, with a
    // state time of 4.05, held as 40500.
    EXPECT_EQ(updates, 81);
    EXPECT_EQ(slow.m_StaticStruct.m_StateStruct.StateTime().i(), 40500);
}

}  // namespace
