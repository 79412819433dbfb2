// The server time carried by the local clock.
#include "scene/bridge/NetworkGameTime.h"

// Each call rebases both terms of the sum below, so elapsed time counts from the newest call;
// m_Delta is kept.
void NetworkGameTime::SetTime(float serverSeconds) {
    m_ServerTimeSeconds = serverSeconds;
    m_ClientTime = Clock().LocalTicks();
    m_ClientMonotonic = Clock().MonotonicTicks();
}

int NetworkGameTime::GetTimeMiliSecondsWithoutDelta() const {
    if (m_ServerTimeSeconds == -1) return -1;
    const int64_t elapsed = (Clock().MonotonicTicks() - m_ClientMonotonic) / plat::kTicksPerMillisecond;
    // Each term is truncated separately: 12.5 server seconds and 250.9 ms elapsed give 250 + 12500
    // = 12750.
    return static_cast<int>(elapsed + static_cast<int64_t>(m_ServerTimeSeconds * 1000.0f));
}

float NetworkGameTime::GetTimeSeconds() const {
    if (m_ServerTimeSeconds == -1) return -1;
    return m_Delta + static_cast<float>(GetTimeMiliSecondsWithoutDelta()) / 1000.0f;
}
