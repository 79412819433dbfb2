// The play modes: each owns one simulation context, hands the configuration library and the
// simulation their host hooks, connects the context's event hub to the scene layer, and decides
// in each engine frame how many simulation ticks of 0.05 s to run.
//   QelPlatform                 the abstract base (context, pause, the tick loop)
//   QelPlatform_GamePlay        game clock, pause banking, the stop after a throwing tick
//   QelPlatform_SingleGamePlay  every real game: at most 64 ticks per frame, rejoin catch-up
//   QelPlatform_Replay          replays, stepped by their driver
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "simulation/state/QelContext.h"

class QelAILibVornAgentFactory;

class QelPlatform {
public:
    virtual ~QelPlatform();
    QelPlatform(const QelPlatform&) = delete;
    QelPlatform& operator=(const QelPlatform&) = delete;

    // While set no tick runs and the agents skip their per-frame work.
    bool Pause() const { return m_Pause; }
    void SetPause(bool pause) { m_Pause = pause; }
    QelContext* ContextObj() const { return m_ContextObj.get(); }

    virtual bool ShouldTick() = 0;
    virtual bool GameEnd() = 0;
    virtual void Tick() = 0;
    virtual void Log(const std::string& message) = 0;
    virtual void LogWarning(const std::string& message) = 0;
    virtual void LogError(const std::string& message) = 0;
    virtual void LogGameResult(const std::string& message) = 0;
    // Calls Tick while ShouldTick answers true (never more than kMaxLoop times, so a mode that
    // always wants to tick cannot hang the frame), and stops once the bridge has dropped this mode.
    virtual void Update();

    // Set by the bridge when another mode replaces this one.
    bool Dropped() const { return m_Dropped; }
    void MarkDropped() { m_Dropped = true; }

    static constexpr int kMaxLoop = 128;

protected:
    // Hands the configuration library and the simulation their hooks (the log sinks of the
    // newest play mode replace the older ones), then creates the context.
    QelPlatform();

    bool m_Pause = false;
    std::unique_ptr<QelContext> m_ContextObj;

private:
    bool m_Dropped = false;
};

// A list of callbacks without arguments; Add answers the id that Remove takes.
class QelCallbackList {
public:
    int Add(std::function<void()> callback);
    void Remove(int id);
    bool Empty() const { return m_Callbacks.empty(); }
    void operator()() const;

private:
    std::vector<std::pair<int, std::function<void()>>> m_Callbacks;
    int m_NextId = 1;
};

class QelPlatform_GamePlay : public QelPlatform {
public:
    ~QelPlatform_GamePlay() override;

    QelAILibVornAgentFactory& AgentFactory() const { return *m_AgentFactory; }

    // Outside Pvp the engine's scaled clock (constant within a frame); in Pvp the seconds since
    // this mode was made, in whole milliseconds, read once per engine frame.
    float TimeNow();
    // (initial + banked) + now - start, in single precision.
    float ElapsedTime();
    void InitElapsedTime(float seconds) { m_InitElapsedTime = seconds; }
    void IncreaseElapsedTime(float seconds) { m_InitElapsedTime += seconds; }
    bool IsPvp() const { return m_Pvp; }

    // Runs after the ticks of every Update (the delayed-step flush is always subscribed).
    int AddPostTickCallback(std::function<void()> callback) { return m_PostTickCallback.Add(std::move(callback)); }
    void RemovePostTickCallback(int id) { m_PostTickCallback.Remove(id); }
    // Runs after each successful tick.
    int AddTickCallback(std::function<void()> callback) { return m_TickCallback.Add(std::move(callback)); }
    void RemoveTickCallback(int id) { m_TickCallback.Remove(id); }

    bool GameEnd() override;
    // One simulation tick; a throwing tick reports the error once and stops this mode for good.
    void Tick() override;
    void Log(const std::string& message) override;
    void LogWarning(const std::string& message) override;
    void LogError(const std::string& message) override;
    void LogGameResult(const std::string& message) override;
    void Update() override;
    virtual void PostTick();

    bool HasException() const { return m_Exception; }

protected:
    QelPlatform_GamePlay();
    int64_t EngineFrameCount() const;

    std::unique_ptr<QelAILibVornAgentFactory> m_AgentFactory;
    bool m_Exception = false;
    float m_GameTimeLastFrame = 0;
    QelCallbackList m_PostTickCallback;
    QelCallbackList m_TickCallback;
    float m_TimeStart = -1;
    bool m_Pvp = false;
    float m_InitElapsedTime = 0;
    float m_ElapsedTimeBeforePause = 0;
    int64_t m_FrameCount = -1;
    float m_TimeNow = 0;
    int64_t m_SystemDateStart = 0;  // local wall clock at construction, 100-ns ticks since year 1
    int64_t m_MonotonicStart = 0;   // the monotonic reading then; Pvp time is measured from it
};

class QelPlatform_SingleGamePlay : public QelPlatform_GamePlay {
public:
    QelPlatform_SingleGamePlay() = default;

    static constexpr int MaxTick = 64;

    // Replays the rounds before `round` without visuals (no unit, skill or projectile agents,
    // steps or events); 0 or less: nothing is suppressed.
    void SetRejoining(int16_t round) { m_RoundRejoining = round; }
    bool Rejoining() const { return m_RoundRejoining > 0 && m_RoundCur < m_RoundRejoining; }

    // While the elapsed time is ahead of the simulation's frame time, at most 64 times a frame.
    bool ShouldTick() override;

private:
    int16_t m_RoundRejoining = 0;
    int16_t m_RoundCur = 0;
    int m_TickThisFrame = 0;
};

// Stepped by the replay driver, which feeds the recorded inputs and calls the simulation itself.
class QelPlatform_Replay : public QelPlatform_GamePlay {
public:
    QelPlatform_Replay() = default;
    bool ShouldTick() override { return true; }
    bool GameEnd() override { return false; }
    // One simulation tick without guard or tick callback.
    void Tick() override;
};
