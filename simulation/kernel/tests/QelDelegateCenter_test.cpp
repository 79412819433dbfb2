// Log hooks and the assertion, the callback wrappers that log and swallow exceptions, and the
// event hub's raising pattern and event numbering.
#include "simulation/kernel/QelDelegateCenter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "simulation/kernel/QelDebug.h"

namespace {

// Records every hook's lines, tagged by level, while it lives.
struct Hooks {
    std::vector<std::string> lines;
    // All five hooks capture this, so the object must not be copied or moved while they are
    // installed.
    Hooks() {
        QelDebug::LogHandler([this](const std::string& s) { lines.push_back("log:" + s); });
        QelDebug::LogWarningHandler([this](const std::string& s) { lines.push_back("warning:" + s); });
        QelDebug::LogErrorHandler([this](const std::string& s) { lines.push_back("error:" + s); });
        QelDebug::LogGameResultHandler([this](const std::string& s) { lines.push_back("result:" + s); });
        QelDebug::ConsoleHandler([this](const std::string& s) { lines.push_back("console:" + s); });
    }
    // Each hook is removed before the vector goes away; one left behind would write into freed
    // memory at the next log call.
    ~Hooks() {
        QelDebug::LogHandler(nullptr);
        QelDebug::LogWarningHandler(nullptr);
        QelDebug::LogErrorHandler(nullptr);
        QelDebug::LogGameResultHandler(nullptr);
        QelDebug::ConsoleHandler(nullptr);
    }
};

using Event = QelDelegateCenter::Event;

}  // namespace

TEST(QelDebug, HooksRouteByLevelAndAreOptional) {
    // These calls have to come before Hooks is built, because they check logging with nothing
    // installed.
    QelDebug::Log("unheard");  // no hook installed: nothing happens
    QelDebug::LogError("unheard");
    Hooks hooks;
    QelDebug::Log("a");
    QelDebug::LogWarning("b");
    QelDebug::LogError("c");
    QelDebug::LogGameResult("d");
    QelDebug::Console("e");
    EXPECT_EQ(hooks.lines, (std::vector<std::string>{"log:a", "warning:b", "error:c", "result:d", "console:e"}));
    // Log calls are not wrapped: a throwing hook reaches the caller.
    QelDebug::LogHandler([](const std::string&) { throw std::runtime_error("hook"); });
    // The throwing hook replaced the recording one, and the destructor of hooks clears it as well,
    // so it does not reach later tests.
    EXPECT_THROW(QelDebug::Log("x"), std::runtime_error);
}

TEST(QelDebug, AssertLogsThenThrows) {
    Hooks hooks;
    EXPECT_NO_THROW(QelDebug::Assert(true, "quiet"));
    // A passing assertion is quiet for a literal and for a std::string alike.
    EXPECT_NO_THROW(QelDebug::Assert(true, std::string("quiet")));
    EXPECT_TRUE(hooks.lines.empty());
    // The empty message is a case of its own: it still logs a line and still throws, with an empty
    // what().
    for (const std::string& message : {std::string("state should exist: Atk"), std::string()}) {
        try {
            QelDebug::Assert(false, message);
            ADD_FAILURE() << "no throw";
        } catch (const QelAssertException& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    // Caught through the base class, which shows that host code handling std::exception also sees
    // failed assertions.
    EXPECT_THROW(QelDebug::Assert(false, "literal"), std::exception);
    // One line for each failing assertion, logged before the throw; the passing ones left nothing.
    EXPECT_EQ(hooks.lines, (std::vector<std::string>{"error:state should exist: Atk", "error:", "error:literal"}));
}

TEST(QelDelegate, ExceptionsAreLoggedAndSwallowed) {
    Hooks hooks;
    int calls = 0;
    QelDelegate<int, int> quiet([&](int a, int b) { calls += a + b; });
    quiet.CallDelegate(2, 3);
    EXPECT_EQ(calls, 5);

    // A std::function made from nullptr throws std::bad_function_call when it is called, so it
    // takes the same path as a handler that throws.
    QelDelegate<int> empty(nullptr);  // an empty handler counts as a call that throws
    QelDelegate<int> standard([](int) { throw std::runtime_error("boom"); });
    // An int is not a std::exception and has no what(), so the log line says "unknown exception"
    // instead.
    QelDelegate<int> other([](int) { throw 42; });
    // This one call produces two lines: the assertion logs its own message before throwing, and
    // the wrapper then logs what it caught.
    QelDelegate<int> assertion([](int) { QelDebug::Assert(false, "inner"); });
    QelDelegate<int, int> withInfo([](int, int) { throw std::logic_error("bad"); });
    EXPECT_NO_THROW(empty.CallDelegate(1));
    EXPECT_NO_THROW(standard.CallDelegate(1));
    EXPECT_NO_THROW(other.CallDelegate(1));
    EXPECT_NO_THROW(assertion.CallDelegate(1));
    // The text given first is put in front of the log line, so the log tells which event's handler
    // failed.
    EXPECT_NO_THROW(withInfo.CallDelegateWithInfo("HpChange", 1, 2));
    // Six lines for five calls, because the assertion accounts for two of them. The order is the
    // order of the calls.
    const std::vector<std::string> expected = {
        "error:QelDelegate Exception:\r\nbad_function_call\r\n(no stack trace)",
        "error:QelDelegate Exception:\r\nboom\r\n(no stack trace)",
        "error:QelDelegate Exception:\r\nunknown exception\r\n(no stack trace)",
        "error:inner",
        "error:QelDelegate Exception:\r\ninner\r\n(no stack trace)",
        "error:HpChange QelDelegate Exception:\r\nbad\r\n(no stack trace)",
    };
    EXPECT_EQ(hooks.lines, expected);
}

TEST(QelDelegate, FormsWithOneToSixArguments) {
    int sum = 0;
    QelDelegate<int>([&](int a) { sum += a; }).CallDelegate(1);
    QelDelegate<int, int, int>([&](int a, int b, int c) { sum += a + b + c; }).CallDelegate(1, 1, 1);
    QelDelegate<int, int, int, int>([&](int a, int, int, int d) { sum += a + d; }).CallDelegate(1, 1, 1, 1);
    // Only the last argument counts here and in the six-argument form, so an argument lost or
    // shifted on the way changes the sum.
    QelDelegate<int, int, int, int, int>([&](int, int, int, int, int e) { sum += e; }).CallDelegate(0, 0, 0, 0, 5);
    QelDelegate<int, int, int, int, int, int>([&](int, int, int, int, int, int f) { sum += f; })
        .CallDelegate(0, 0, 0, 0, 0, 10);
    EXPECT_EQ(sum, 1 + 3 + 2 + 5 + 10);
}

TEST(QelDelegateCenter, RaisingWithoutAndWithACallback) {
    QelDelegateCenter center;
    // A new center has no callbacks, and the two calls below must return quietly in that
    // condition.
    EXPECT_FALSE(center.m_QelEventCallback || center.m_QelAIStateStepHandler || center.m_QelAICreateVornAgentHandler);
    auto* brain = reinterpret_cast<QelBrainData*>(&center);  // only passed through, never read
    center.RaiseEvent(brain, Event::HpChange, std::any(), 1, 2, 3);  // dropped silently
    center.HandleStateStep(nullptr, brain);

    // A tick that raises between two changes ends in the same state whether the callback throws.
    Hooks hooks;
    // Starting from 0, the state goes to 1, is raised, becomes 10, is raised again and ends at 11.
    // An exception escaping from either raise would skip the steps after it.
    auto tick = [&](QelDelegateCenter& c, int& state) {
        ++state;
        c.RaiseEvent(brain, Event::HpChange, std::any(state), state, -1, 0);
        state *= 10;
        c.RaiseEvent(brain, Event::HpChange);
        ++state;
    };
    std::vector<int64_t> seen;
    QelDelegateCenter quiet;
    quiet.m_QelEventCallback = std::make_shared<QelDelegateCenter::EventDelegate>(
        [&](QelBrainData* b, Event e, std::any o, int64_t a, int64_t, int64_t) {
            EXPECT_EQ(b, brain);
            EXPECT_EQ(e, Event::HpChange);
            // The first raise carries the payload 1 and the number 1, giving 1 * 100 + 1 = 101.
            // The second uses the default arguments, an empty payload and 0, so has_value() has to
            // be checked before the cast.
            seen.push_back(o.has_value() ? std::any_cast<int>(o) * 100 + a : a);
        });
    QelDelegateCenter throwing;
    throwing.m_QelEventCallback = std::make_shared<QelDelegateCenter::EventDelegate>(
        [](QelBrainData*, Event, std::any, int64_t, int64_t, int64_t) { throw std::runtime_error("host fault"); });
    int quietState = 0, throwingState = 0;
    tick(quiet, quietState);
    tick(throwing, throwingState);
    EXPECT_EQ(quietState, 11);
    // The host's exceptions must not alter the simulation, so both centers end with the same
    // state.
    EXPECT_EQ(throwingState, quietState);
    EXPECT_EQ(seen, (std::vector<int64_t>{101, 0}));
    // Both lines come from the throwing center; the quiet one and the dropped raises above log
    // nothing.
    EXPECT_EQ(hooks.lines.size(), 2u);  // one error line per raise
}

// A host that names the events it hears gets only those (events outside the numbering still
// reach it); without a callback nothing is heard.
TEST(QelDelegateCenter, AHostHearsOnlyTheEventsItNames) {
    QelDelegateCenter center;
    auto* brain = reinterpret_cast<QelBrainData*>(&center);  // only passed through, never read
    // Without a callback Hears is false, even though the filter lets every event through by
    // default.
    EXPECT_FALSE(center.Hears(Event::Hash));
    std::vector<Event> seen;
    center.m_QelEventCallback = std::make_shared<QelDelegateCenter::EventDelegate>(
        [&](QelBrainData*, Event e, std::any, int64_t, int64_t, int64_t) { seen.push_back(e); });
    EXPECT_TRUE(center.Hears(Event::HpChange));  // every event by default
    // The filter starts with every event set, so it is cleared before the one wanted event is
    // added.
    center.m_QelEventsHeard.reset();
    center.m_QelEventsHeard.set(static_cast<std::size_t>(Event::Hash));
    // HpChange and GameStart are filtered out. The values 79 and -1 lie outside 0..78 and have no
    // bit in the filter, so they are delivered regardless.
    for (Event e : {Event::HpChange, Event::Hash, Event::GameStart, static_cast<Event>(79), static_cast<Event>(-1)}) {
        center.RaiseEvent(brain, e);
    }
    EXPECT_EQ(seen, (std::vector<Event>{Event::Hash, static_cast<Event>(79), static_cast<Event>(-1)}));
}

TEST(QelDelegateCenter, EventNumbering) {
    struct Case { Event event; int32_t value; const char* name; };
    // The numbers are written out so that an event inserted or removed in the middle shows up as a
    // shift in the later entries. The names are compared letter by letter, unusual spellings
    // included.
    const Case cases[] = {
        {Event::None, 0, "None"},
        {Event::StateChange, 1, "StateChange"},
        {Event::BrainDel, 18, "BrainDel"},
        {Event::SKillEffSound, 23, "SKillEffSound"},
        {Event::GameStart, 38, "GameStart"},
        {Event::Hash, 54, "Hash"},
        {Event::SwtichBenchPosition, 67, "SwtichBenchPosition"},
        {Event::CriticalDamage, 75, "CriticalDamage"},
        {Event::OnShopRefrshWhenIdle, 78, "OnShopRefrshWhenIdle"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int32_t>(c.event), c.value) << c.name;
        EXPECT_EQ(QelEventName(c.event), c.name);
    }
    // The count is one more than the last value, 78, since numbering starts at 0.
    EXPECT_EQ(QelDelegateCenter::kEventCount, 79);
    // A value outside the numbering has no name and is given as its decimal number, negative ones
    // included.
    EXPECT_EQ(QelEventName(static_cast<Event>(79)), "79");
    EXPECT_EQ(QelEventName(static_cast<Event>(-1)), "-1");
}
