// The host-side state machine: call order of enter, update and exit, states that move on after
// a time of their own, and the three refusals of a change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelStateMachine.h"

// Drives QelStateMachine with small states that write every call they receive into one journal, so
// call order can be compared as a list of strings. The first test lets states hand over to one
// another from inside their own update; the second provokes refusals and checks error lines,
// current state and journal. A change is accepted from an empty machine or once the current state
// has been updated, so the tests must call Update between two changes.
enum class eFlowState { Wait = 0, Init = 1, Ready = 2, Missing = 3 };

// The switch has no default, so compilers that check enum switches can point out an enumerator
// without a name. The final "?" is reached just for a value cast from outside the enumeration.
std::string QelStateName(eFlowState s) {
    switch (s) {
        case eFlowState::Wait: return "Wait";
        case eFlowState::Init: return "Init";
        case eFlowState::Ready: return "Ready";
        case eFlowState::Missing: return "Missing";
    }
    return "?";
}

namespace {

using Machine = QelStateMachine<eFlowState>;

struct Journal {
    std::vector<std::string> calls;
};

// Records its calls; after `leaveAfter` updates it moves on to `next`.
class RecordingState : public Machine::QelState {
public:
    // With the default of -1 the state stays for good: the counter starts at 0 and is raised
    // before the comparison, so it never equals -1.
    RecordingState(Journal& j, int leaveAfter = -1, eFlowState next = eFlowState::Wait)
        : m_J(j), m_LeaveAfter(leaveAfter), m_Next(next) {}
    void EnterState() override {
        // Counting restarts on every entry, so a state that is entered again stays for its full
        // number of updates.
        m_Updates = 0;
        m_J.calls.push_back("enter " + QelStateName(mStateName));
    }
    void UpdateState() override {
        m_J.calls.push_back("update " + QelStateName(mStateName));
        // The change happens while Update is still running, so the machine must already count this
        // state as updated, or it would refuse. Recording before changing puts "update Wait" ahead
        // of "exit Wait".
        if (++m_Updates == m_LeaveAfter) m_Fsm->ChangeState(m_Next);
    }
    void ExitState() override { m_J.calls.push_back("exit " + QelStateName(mStateName)); }

private:
    // Held by reference, so the journal must outlive the states and the machine that shares them.
    Journal& m_J;
    int m_LeaveAfter;
    eFlowState m_Next;
    int m_Updates = 0;
};

struct ErrorLog {
    ErrorLog() {
        // The handler captures this object's address, hence the destructor must replace it before
        // the object goes away.
        QelDebug::LogErrorHandler([this](const std::string& line) { lines.push_back(line); });
    }
    ~ErrorLog() { QelDebug::LogErrorHandler(nullptr); }
    std::vector<std::string> lines;
};

TEST(QelStateMachine, CallOrderAndStatesThatMoveOnAfterTheirTime) {
    Journal j;
    Machine fsm;
    fsm.AddState(eFlowState::Wait, std::make_shared<RecordingState>(j, 2, eFlowState::Init));
    fsm.AddState(eFlowState::Init, std::make_shared<RecordingState>(j, 1, eFlowState::Ready));
    fsm.AddState(eFlowState::Ready, std::make_shared<RecordingState>(j));
    // AddState fills in the back pointer and the name; RecordingState needs the first to change
    // state and the second for its entries.
    EXPECT_EQ(fsm.GetState(eFlowState::Init)->m_Fsm, &fsm);
    EXPECT_EQ(fsm[eFlowState::Init]->mStateName, eFlowState::Init);

    fsm.Update();  // no current state: nothing
    EXPECT_TRUE(j.calls.empty());
    fsm.ChangeState(eFlowState::Wait);  // the first change needs no update
    // Update 1 leaves Wait at count 1, update 2 moves to Init, update 3 moves to Ready, update 4
    // updates Ready. A state entered during an update gets its own first update in the next one.
    for (int i = 0; i < 4; ++i) fsm.Update();
    const std::vector<std::string> expected = {"enter Wait",  "update Wait", "update Wait", "exit Wait",
                                               "enter Init",  "update Init", "exit Init",   "enter Ready",
                                               "update Ready"};
    EXPECT_EQ(j.calls, expected);
    EXPECT_TRUE(fsm.IsInState(eFlowState::Ready));
    EXPECT_TRUE(fsm.IsInState(fsm.GetState(eFlowState::Ready)));
    EXPECT_EQ(fsm.PreState(), fsm.GetState(eFlowState::Init));

    // Changing to the current state after an update exits and enters it once each.
    j.calls.clear();
    fsm.ChangeState(eFlowState::Ready);
    EXPECT_EQ(j.calls, (std::vector<std::string>{"exit Ready", "enter Ready"}));
    EXPECT_EQ(fsm.PreState(), fsm.CurState());
}

TEST(QelStateMachine, RefusedChangesLogThrowAndLeaveTheMachineAlone) {
    Journal j;
    Machine fsm;
    EXPECT_FALSE(fsm.IsInState(eFlowState::Missing));  // unregistered, nothing current
    fsm.AddState(eFlowState::Wait, std::make_shared<RecordingState>(j));
    fsm.AddState(eFlowState::Init, std::make_shared<RecordingState>(j));
    // Registers the name with a null state, so the change to Ready fails on the null check and not
    // on the existence check.
    fsm.SetState(eFlowState::Ready, nullptr);
    // A name can be added once. This runs before the ErrorLog exists, so its message is not among
    // the expected lines.
    EXPECT_ANY_THROW(fsm.AddState(eFlowState::Wait, std::make_shared<RecordingState>(j)));

    ErrorLog log;
    fsm.ChangeState(eFlowState::Wait);
    // Wait has been entered but not yet updated, which is the first refusal.
    EXPECT_ANY_THROW(fsm.ChangeState(eFlowState::Init));
    // With this update done, the next two refusals can come just from the target state.
    fsm.Update();
    EXPECT_ANY_THROW(fsm.ChangeState(eFlowState::Missing));
    EXPECT_ANY_THROW(fsm.ChangeState(eFlowState::Ready));
    const std::vector<std::string> expected = {"state Wait should be updated before change to Init",
                                               "state should exist: Missing", "state should not be null: Ready"};
    EXPECT_EQ(log.lines, expected);
    EXPECT_TRUE(fsm.IsInState(eFlowState::Wait));
    EXPECT_FALSE(fsm.IsInState(eFlowState::Missing));
    EXPECT_FALSE(fsm.IsInState(eFlowState::Ready));
    // No "exit Wait" here: a change is refused before the current state is left.
    EXPECT_EQ(j.calls, (std::vector<std::string>{"enter Wait", "update Wait"}));
    fsm.ChangeState(eFlowState::Init);  // still updated: the refusals changed nothing
    EXPECT_TRUE(fsm.IsInState(eFlowState::Init));
}

}  // namespace
