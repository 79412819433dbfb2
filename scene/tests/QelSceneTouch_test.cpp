// Touch dispatch: the first two touches of a frame, pooled records that keep their owner for the
// life of a touch, listeners by priority, a listener that throws, and the one persistent dispatcher.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/headless/HeadlessDriver.h"
#include "platform/input/InputState.h"
#include "scene/input/InputDispatcher.h"

namespace {

using plat::TouchPhase;

struct Seen {
    const QelTouch* m_Record;
    int m_Id;
    TouchPhase m_Phase;
    bool m_Mine;
    bool m_OverUI;
};

// Records what it is offered; claims unowned beginning touches when `m_Claims` says so.
class Listener final : public IInputListener {
public:
    Listener(std::string name, int priority, std::vector<std::string>* order = nullptr)
        : m_Name(std::move(name)), m_Priority(priority), m_Order(order) {}
    int GetPriority() const override { return m_Priority; }
    void HandleTouch(QelTouch& touch) override {
        if (m_Order) m_Order->push_back(m_Name + ":" + std::to_string(touch.TouchId()));
        if (m_Throw && m_Throw(touch)) throw std::runtime_error("listener failed");
        if (touch.Owner != nullptr && touch.Owner != this) return;
        if (touch.Owner == nullptr && touch.CurPhase() == TouchPhase::Began && m_Claims && m_Claims(touch))
            touch.Owner = this;
        m_Seen.push_back({&touch, touch.TouchId(), touch.CurPhase(), touch.Owner == this, touch.IsOverUI()});
    }
    std::vector<Seen> m_Seen;
    std::function<bool(const QelTouch&)> m_Claims;
    // Runs first on every call; the listener throws when it answers true.
    std::function<bool(const QelTouch&)> m_Throw;

private:
    std::string m_Name;
    int m_Priority;
    std::vector<std::string>* m_Order;
};

struct World {
    plat::Engine m_Engine;
    plat::HeadlessDriver m_Driver{m_Engine};
    InputDispatcher& m_Dispatcher = *InputDispatcher::CreateInstance();
};

TEST(QelSceneTouch, OnlyTheFirstTwoTouchesReachEveryListenerByPriority) {
    World w;
    std::vector<std::string> order;
    Listener low("low", 5, &order), high("high", 10, &order), mid("mid", 7, &order);
    w.m_Dispatcher.RegTouchListener(&low);
    w.m_Dispatcher.RegTouchListener(&high);
    w.m_Dispatcher.RegTouchListener(&mid);
    w.m_Dispatcher.RegTouchListener(&high);  // twice: still one entry
    w.m_Driver.Step();
    EXPECT_TRUE(order.empty()) << "no touches, no calls";

    w.m_Driver.TouchDown(0, {10, 10});
    w.m_Driver.TouchDown(1, {20, 20});
    w.m_Driver.TouchDown(2, {30, 30});
    w.m_Driver.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"high:0", "mid:0", "low:0", "high:1", "mid:1", "low:1"}));

    Listener stranger("stranger", 1);
    w.m_Dispatcher.UnRegTouchListener(&stranger);  // not registered: nothing changes
    w.m_Dispatcher.UnRegTouchListener(&mid);
    order.clear();
    w.m_Driver.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"high:0", "low:0", "high:1", "low:1"}));
}

TEST(QelSceneTouch, AClaimByTheHigherPriorityShutsOutTheLowerForTheWholeTouch) {
    World w;
    Listener unit("unit", 10), camera("camera", 5);
    unit.m_Claims = [](const QelTouch& t) { return t.v2Position().x < 100; };  // "its collider is hit"
    camera.m_Claims = [](const QelTouch& t) { return !t.IsOverUI(); };
    w.m_Engine.Service<plat::InputState>().SetPointerOverUiQuery([](int finger) { return finger == 1; });
    w.m_Dispatcher.RegTouchListener(&camera);
    w.m_Dispatcher.RegTouchListener(&unit);

    w.m_Driver.TouchDown(0, {50, 50});   // on the unit
    w.m_Driver.TouchDown(1, {500, 50});  // over the UI: reaches both, claimed by neither
    w.m_Driver.Step();
    w.m_Driver.TouchMove(0, {60, 50});
    w.m_Driver.Step();
    w.m_Driver.TouchUp(0, {60, 50});
    w.m_Driver.Step();

    ASSERT_EQ(unit.m_Seen.size(), 6u);
    EXPECT_TRUE(unit.m_Seen[0].m_Mine);
    EXPECT_EQ(unit.m_Seen[0].m_Phase, TouchPhase::Began);
    EXPECT_TRUE(unit.m_Seen[1].m_OverUI);
    EXPECT_FALSE(unit.m_Seen[1].m_Mine);
    EXPECT_EQ(unit.m_Seen[4].m_Phase, TouchPhase::Ended);
    EXPECT_TRUE(unit.m_Seen[4].m_Mine);
    for (const Seen& s : unit.m_Seen) {
        if (s.m_Id == 0) {
            EXPECT_EQ(s.m_Record, unit.m_Seen[0].m_Record) << "one record from Began to Ended";
        }
    }
    // The camera saw only finger 1, in every frame, and never claimed it (over the UI).
    ASSERT_EQ(camera.m_Seen.size(), 3u);
    for (const Seen& s : camera.m_Seen) {
        EXPECT_EQ(s.m_Id, 1);
        EXPECT_FALSE(s.m_Mine);
    }
}

TEST(QelSceneTouch, EndedAndCanceledTouchesFreeTheirRecordsForTheNextFinger) {
    World w;
    Listener claimer("claimer", 10);
    claimer.m_Claims = [](const QelTouch&) { return true; };
    w.m_Dispatcher.RegTouchListener(&claimer);
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "canceled" : "ended");
        claimer.m_Seen.clear();
        w.m_Driver.TouchDown(3, {1, 1});
        w.m_Driver.Step();
        if (cancel)
            w.m_Driver.TouchCancel(3, {1, 1});
        else
            w.m_Driver.TouchUp(3, {1, 1});
        w.m_Driver.Step();
        const QelTouch* record = claimer.m_Seen.at(0).m_Record;
        EXPECT_EQ(record->TouchId(), -1) << "reset after the last listener saw the end";
        EXPECT_EQ(record->Owner, nullptr);
        // The next finger takes the same record (last freed, first reused) and starts unowned.
        claimer.m_Claims = [](const QelTouch&) { return false; };
        w.m_Driver.TouchDown(3, {2, 2});
        w.m_Driver.Step();
        ASSERT_EQ(claimer.m_Seen.size(), 3u);
        EXPECT_EQ(claimer.m_Seen[2].m_Record, record);
        EXPECT_FALSE(claimer.m_Seen[2].m_Mine);
        w.m_Driver.TouchUp(3, {2, 2});
        w.m_Driver.Step();
        claimer.m_Claims = [](const QelTouch&) { return true; };
    }
}

TEST(QelSceneTouch, AThirdFingerMovingIntoRangeIsNeverClaimed) {
    World w;
    Listener claimer("claimer", 10);
    claimer.m_Claims = [](const QelTouch&) { return true; };
    w.m_Dispatcher.RegTouchListener(&claimer);
    w.m_Driver.TouchDown(0, {1, 1});
    w.m_Driver.TouchDown(1, {2, 2});
    w.m_Driver.TouchDown(2, {3, 3});
    w.m_Driver.Step();
    w.m_Driver.TouchUp(0, {1, 1});
    w.m_Driver.Step();
    claimer.m_Seen.clear();
    w.m_Driver.TouchMove(2, {4, 4});
    w.m_Driver.Step();  // finger 0 is gone: finger 2 is now second in the list
    ASSERT_EQ(claimer.m_Seen.size(), 2u);
    EXPECT_EQ(claimer.m_Seen[1].m_Id, 2);
    EXPECT_EQ(claimer.m_Seen[1].m_Phase, TouchPhase::Moved);
    EXPECT_FALSE(claimer.m_Seen[1].m_Mine);
}

// A listener that throws is logged; the listeners after it still hear that touch and the next,
// so the owner of a touch hears its end.
TEST(QelSceneTouch, AThrowingListenerIsLoggedAndTheRestStillHearTheTouch) {
    World w;
    Listener first("first", 10), second("second", 5);
    first.m_Throw = [](const QelTouch& t) { return t.IsEnded(); };
    second.m_Claims = [](const QelTouch&) { return true; };
    w.m_Dispatcher.RegTouchListener(&first);
    w.m_Dispatcher.RegTouchListener(&second);
    w.m_Driver.TouchDown(0, {1, 1});
    w.m_Driver.TouchDown(1, {2, 2});
    w.m_Driver.Step();
    w.m_Driver.TouchUp(0, {1, 1});
    w.m_Driver.Step();  // the end of finger 0 throws in the first listener
    EXPECT_TRUE(w.m_Driver.Log().Contains(plat::LogLevel::Exception, "listener failed"));
    ASSERT_EQ(second.m_Seen.size(), 4u) << "the end of finger 0 and finger 1 were both served";
    EXPECT_EQ(second.m_Seen[2].m_Id, 0);
    EXPECT_EQ(second.m_Seen[2].m_Phase, TouchPhase::Ended);
    EXPECT_TRUE(second.m_Seen[2].m_Mine) << "its owner hears the end";
    EXPECT_EQ(second.m_Seen[3].m_Id, 1);
    // The same finger id coming back is a new touch with no owner left over.
    second.m_Claims = [](const QelTouch&) { return false; };
    w.m_Driver.TouchDown(0, {5, 5});
    w.m_Driver.Step();
    ASSERT_EQ(second.m_Seen.size(), 6u);  // finger 1 first (it went down first), then finger 0
    EXPECT_EQ(second.m_Seen[5].m_Id, 0);
    EXPECT_EQ(second.m_Seen[5].m_Phase, TouchPhase::Began);
    EXPECT_FALSE(second.m_Seen[5].m_Mine);
}

TEST(QelSceneTouch, ListenersMayComeAndGoWhileATouchIsOffered) {
    World w;
    Listener late("late", 1), gone("gone", 3), keeper("keeper", 2);
    Listener changer("changer", 10);
    changer.m_Throw = [&](const QelTouch&) {
        w.m_Dispatcher.UnRegTouchListener(&gone);
        w.m_Dispatcher.RegTouchListener(&late);
        return false;
    };
    gone.m_Claims = [](const QelTouch&) { return true; };
    w.m_Dispatcher.RegTouchListener(&changer);
    w.m_Dispatcher.RegTouchListener(&gone);
    w.m_Dispatcher.RegTouchListener(&keeper);
    w.m_Driver.TouchDown(0, {1, 1});
    w.m_Driver.Step();
    EXPECT_TRUE(gone.m_Seen.empty());
    EXPECT_EQ(keeper.m_Seen.size(), 1u);
    EXPECT_TRUE(late.m_Seen.empty()) << "a listener added during the walk hears the next touch";
    w.m_Driver.Step();
    EXPECT_EQ(late.m_Seen.size(), 1u);
}

TEST(QelSceneTouch, TheDispatcherIsMadeOnceAndOutlivesSceneLoads) {
    World w;
    InputDispatcher* dispatcher = &w.m_Dispatcher;
    EXPECT_EQ(InputDispatcher::Instance(), dispatcher);
    EXPECT_EQ(InputDispatcher::CreateInstance(), dispatcher);
    w.m_Engine.RegisterScene("bootstrap", [](plat::Engine&) {});
    for (int restart = 0; restart < 2; ++restart) {
        w.m_Engine.LoadScene("bootstrap");
        w.m_Driver.Step();
        EXPECT_EQ(InputDispatcher::CreateInstance(), dispatcher);
    }
    int dispatchers = 0;
    for (plat::GameObject* root : w.m_Engine.Roots()) dispatchers += root->GetComponent<InputDispatcher>() != nullptr;
    EXPECT_EQ(dispatchers, 1);
}

}  // namespace
