// The play modes: hooks and context at construction, the game clock, the tick loop with its
// limit per frame, pause banking, the rejoin catch-up and the stop after a throwing tick.
#include "scene/bridge/QelPlatform.h"

#include <exception>
#include <typeinfo>

#include "config/ConfigLibInterface.h"
#include "platform/core/Log.h"
#include "scene/agents/QelAILibVornAgentFactory.h"
#include "scene/agents/QelAIStateStepVornAgent.h"
#include "scene/bridge/QelTypeName.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/skills/QelSimulationRegistration.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"

namespace {

// The newest play mode receives the process-wide log lines of the configuration library and the
// simulation; with none alive they go straight to the engine log.
QelPlatform* g_LogOwner = nullptr;

// Op fixes the log method at compile time, so the handlers need no capture and hold no pointer to
// a play mode. The owner is looked up at each call, which lets the handlers outlive the mode that
// registered them.
template <auto Op>
void ToOwner(plat::LogLevel fallback, const std::string& text) {
    if (g_LogOwner != nullptr) {
        (g_LogOwner->*Op)(text);
    } else {
        plat::Log::Write(fallback, text);
    }
}

// The rules, skills, bot and the tables' key: what every context needs before it is created.
// Without a key the logic is still installed; the tables then fail to load, each with its error.
void RegisterSimulation(const QelVornHost& host) {
    if (!host.m_TableKey) plat::Log::Error("No key for the configuration tables: the tables cannot be read");
    QelRegisterSimulation(host.m_TableKey.value_or(TableKey{}));
}

// The message and what C++ can tell of the throw instead of a stack trace: the exception's type.
std::string ExceptionReport(const std::exception_ptr& e) {
    // Rethrowing brings the stored exception back to typed handlers. A std::exception gives its
    // message and its dynamic type on two lines; anything else leaves the second line empty.
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return std::string(ex.what()) + "\r\n" + QelDemangle(typeid(ex).name());
    } catch (...) {
        return "unknown exception\r\n";
    }
}

}  // namespace

// ---- QelPlatform ----

QelPlatform::QelPlatform() {
    const QelVornHost& host = QelVornLibInterface::Instance().Host();
    g_LogOwner = this;
    using L = plat::LogLevel;
    ConfigLibInterface::Instance().RegisterDebugHandler(
        [](const std::string& t) { ToOwner<&QelPlatform::Log>(L::Info, t); },
        [](const std::string& t) { ToOwner<&QelPlatform::LogWarning>(L::Warning, t); },
        [](const std::string& t) { ToOwner<&QelPlatform::LogError>(L::Error, t); });
    ConfigLibInterface::Instance().SetBytesHandler(&QelVornLibInterface::ReadTableBytes);
    RegisterSimulation(host);
    QelAILibInterface::RegisterDebugHandler(
        [](const std::string& t) { ToOwner<&QelPlatform::Log>(L::Info, t); },
        [](const std::string& t) { ToOwner<&QelPlatform::LogWarning>(L::Warning, t); },
        [](const std::string& t) { ToOwner<&QelPlatform::LogError>(L::Error, t); },
        [](const std::string& t) { ToOwner<&QelPlatform::LogGameResult>(L::Info, t); });
    QelDebug::ConsoleHandler([](const std::string& t) { plat::Log::Info(t); });
    QelDelegateCenter::m_QelAIStateStepLoadHandler = &QelVornLibInterface::QelAIStateStepLoadHandler;
    // Created last, once the hooks, rules and table reader above are in place.
    m_ContextObj = QelAILibInterface::CreateContext();
}

QelPlatform::~QelPlatform() {
    // A newer mode may have been made before this one is destroyed; it then owns the log and must
    // keep it.
    if (g_LogOwner == this) g_LogOwner = nullptr;
}

void QelPlatform::Update() {
    // ShouldTick is asked last because an override may count its calls. The dropped mark is read
    // again before each tick, since a tick can lead to this mode being replaced.
    for (int n = 0; n < kMaxLoop && !m_Dropped && ShouldTick(); ++n) Tick();
}

// ---- QelCallbackList ----

int QelCallbackList::Add(std::function<void()> callback) {
    // Ids count up from 1 and are not given out again after a removal, so a stale id cannot remove
    // someone else's callback.
    const int id = m_NextId++;
    m_Callbacks.emplace_back(id, std::move(callback));
    return id;
}

// An unknown id is ignored. The loop must end after the erase, which invalidates the iterator.
void QelCallbackList::Remove(int id) {
    for (auto it = m_Callbacks.begin(); it != m_Callbacks.end(); ++it) {
        if (it->first == id) {
            m_Callbacks.erase(it);
            return;
        }
    }
}

void QelCallbackList::operator()() const {
    // A copy: a callback may add or remove callbacks.
    const auto callbacks = m_Callbacks;
    // Because the copy is walked, a callback removed during this run is still called once more,
    // and one added now first runs next time.
    for (const auto& [id, callback] : callbacks) {
        if (callback) callback();
    }
}

// ---- QelPlatform_GamePlay ----

QelPlatform_GamePlay::QelPlatform_GamePlay() : m_AgentFactory(std::make_unique<QelAILibVornAgentFactory>()) {
    QelDelegateCenter& center = QelAILibInterface::GetDelegateCenter(*m_ContextObj);
    QelAILibVornAgentFactory* factory = m_AgentFactory.get();
    // The hook keeps a raw pointer, so the factory must outlive the context's hub; the destructor
    // sees to that order.
    center.m_QelAICreateVornAgentHandler = [factory](const QelBrainConstData& constData) {
        return factory->CreateVornAgent(constData);
    };
    // Subscribed first, so the delayed steps are flushed before any callback added later runs.
    m_PostTickCallback.Add(&QelAIStateStepVornAgent::HandleDelayedStateSteps);
    center.m_QelAIStateStepHandler =
        std::make_shared<QelDelegateCenter::StateStepDelegate>(&QelVornLibInterface::QelAIStateStepHandler);
    center.m_QelEventCallback = std::make_shared<QelDelegateCenter::EventDelegate>(&QelVornLibInterface::QelEventHandler);

    const QelVornHost& host = QelVornLibInterface::Instance().Host();
    if (const plat::RoomService* room = host.m_RoomService; room != nullptr && room->InRoom()) {
        const std::string name = room->CurrentRoomName();
        // The mode is decided once, here, by the room name's first letter; later room changes do
        // not alter it. The empty test must come first, as front() on an empty string is
        // undefined.
        m_Pvp = !name.empty() && (name.front() == 'p' || name.front() == 'f');
    }
    m_SystemDateStart = host.WallClock().LocalTicks();
    m_MonotonicStart = host.WallClock().MonotonicTicks();
}

// Derived members are destroyed before those of the base, so without the explicit reset the
// factory would be gone while the context still lived.
QelPlatform_GamePlay::~QelPlatform_GamePlay() {
    // The context goes first: its hub holds the factory's creation hook.
    m_ContextObj.reset();
}

int64_t QelPlatform_GamePlay::EngineFrameCount() const {
    const plat::Engine* engine = QelVornLibInterface::Instance().Host().Engine();
    return engine != nullptr ? engine->Time().FrameCount() : 0;
}

float QelPlatform_GamePlay::TimeNow() {
    const QelVornHost& host = QelVornLibInterface::Instance().Host();
    if (!m_Pvp) {
        const plat::Engine* engine = host.Engine();
        return engine != nullptr ? engine->Time().Time() : 0.0f;
    }
    const int64_t frame = EngineFrameCount();
    // m_FrameCount starts at -1, so the first call reads the clock. Later calls in the same frame
    // get the same value, so the time the tick loop has to catch up with does not move while it
    // runs.
    if (frame != m_FrameCount) {
        m_FrameCount = frame;
        const int64_t milliseconds = (host.WallClock().MonotonicTicks() - m_MonotonicStart) / plat::kTicksPerMillisecond;
        m_TimeNow = static_cast<float>(milliseconds) / 1000.0f;
    }
    return m_TimeNow;
}

// Valid only once Update has set m_TimeStart; while that is -1 the result is one second too high.
// With 10 s banked, a start of 20 and now 25, it gives 15. The sum is kept in this order because
// regrouping floats can round differently.
float QelPlatform_GamePlay::ElapsedTime() {
    const float base = m_InitElapsedTime + m_ElapsedTimeBeforePause;
    const float withNow = base + TimeNow();
    return withNow - m_TimeStart;
}

bool QelPlatform_GamePlay::GameEnd() { return ElapsedTime() < 3600.0f; }

void QelPlatform_GamePlay::Tick() {
    // m_Exception is never cleared, so ticks stay off even if SetPause(false) lifts the pause. A
    // tick loop already running may still call in here until its own limit ends it.
    if (m_Exception) return;
    try {
        QelAILibInterface::UpdateAI(*m_ContextObj);
        // A throw from a callback is caught like one from the simulation, and likewise stops the
        // mode.
        if (!m_TickCallback.Empty()) m_TickCallback();
    } catch (...) {
        const std::string errorMsg = ExceptionReport(std::current_exception());
        // Stopped before the report goes out, so a throwing report cannot bring the ticks back.
        m_Pause = true;
        m_Exception = true;
        QelVornLibInterface::WriteErrorReport(m_ContextObj.get(), errorMsg);
    }
}

void QelPlatform_GamePlay::Log(const std::string& message) { plat::Log::Info(message); }
void QelPlatform_GamePlay::LogWarning(const std::string& message) { plat::Log::Warning(message); }
void QelPlatform_GamePlay::LogError(const std::string& message) { plat::Log::Error(message); }
void QelPlatform_GamePlay::LogGameResult(const std::string& message) { plat::Log::Info(message); }

void QelPlatform_GamePlay::Update() {
    if (!m_Pause) {
        // Set on the first running frame and again on the first one after a banked pause, so the
        // paused stretch is not counted.
        if (m_TimeStart < 0) m_TimeStart = TimeNow();
        QelPlatform::Update();
        // A tick may have led to this mode being replaced; the work after the ticks is then
        // skipped.
        if (Dropped()) return;
        PostTick();
        if (!m_PostTickCallback.Empty()) m_PostTickCallback();
    } else if (!m_Pvp && m_TimeStart >= 0) {
        // Banks the running stretch once per pause, as the reset to -1 keeps later paused frames
        // out. Started at 20 and paused at 25, it banks 5; resumed at 40, the elapsed time goes on
        // from 5. In Pvp nothing is banked, so the time runs on through a pause.
        m_ElapsedTimeBeforePause += TimeNow() - m_TimeStart;
        m_TimeStart = -1;
    }
}

void QelPlatform_GamePlay::PostTick() { m_GameTimeLastFrame = TimeNow(); }

// ---- QelPlatform_SingleGamePlay ----

bool QelPlatform_SingleGamePlay::ShouldTick() {
    // While catching up, the current round is read from the level brain before each tick decision;
    // without a level brain the last known round stands.
    if (m_RoundRejoining >= 1 && m_RoundCur < m_RoundRejoining) {
        if (const QelBrainData_Level* level = QelBrainData_Level::GetLevelBrain(m_ContextObj.get())) {
            m_RoundCur = level->m_DynamicStruct.m_Round;
        }
        // Reaching the target round ends the catch-up: with a target of 3, rounds 1 and 2 count as
        // rejoining, and round 3 sets the target to 0.
        if (m_RoundRejoining < 1 || m_RoundCur >= m_RoundRejoining) m_RoundRejoining = 0;
    }
    if (ElapsedTime() > QelAILibInterface::CurrentFrameTime(*m_ContextObj).floatValue()) {
        const int n = m_TickThisFrame;
        // Counts 0 to 63 answer true, which makes 64 ticks; the next call finds 64, answers false
        // and restarts the count for the next frame. A backlog of 200 ticks is thus spread over
        // frames of 64, 64, 64 and 8.
        m_TickThisFrame = n <= MaxTick - 1 ? n + 1 : 0;
        return n < MaxTick;
    }
    // Caught up before the limit: the next frame must start with its full allowance.
    m_TickThisFrame = 0;
    return false;
}

// ---- QelPlatform_Replay ----

void QelPlatform_Replay::Tick() { QelAILibInterface::UpdateAI(*m_ContextObj); }
