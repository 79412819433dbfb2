// A server time set once and carried forward by the local clock (its monotonic reading, so a
// change of the device's clock does not move it), with an extra delta on top.
#pragma once
#include <cstdint>

#include "platform/core/Clock.h"

class NetworkGameTime {
public:
    // none: the process clock.
    explicit NetworkGameTime(const plat::WallClock* clock = nullptr) : m_Clock(clock) {}

    // Stores the server seconds and the local clock now.
    void SetTime(float serverSeconds);
    void AddDelta(float seconds) { m_Delta += seconds; }
    // -1 while unset; else the whole milliseconds since SetTime + the server seconds x 1000
    // truncated.
    int GetTimeMiliSecondsWithoutDelta() const;
    // -1 while unset; else the delta + the milliseconds above / 1000.
    float GetTimeSeconds() const;

private:
    const plat::WallClock& Clock() const { return m_Clock != nullptr ? *m_Clock : plat::Clock(); }
    const plat::WallClock* m_Clock;
    float m_ServerTimeSeconds = -1;
    int64_t m_ClientTime = 0;       // local wall clock at SetTime, 100-ns ticks since year 1
    int64_t m_ClientMonotonic = 0;  // the monotonic reading then; differences come from it
    float m_Delta = 0;
};
