// Advancing frame time.
#include "platform/core/Time.h"

namespace plat {

void FrameTime::BeginFrame(float realDelta) {
  if (!(realDelta >= 0)) realDelta = 0;  // also catches NaN
  ++m_FrameCount;
  m_UnscaledDelta = realDelta;
  m_Delta = realDelta * m_TimeScale;
  m_UnscaledAcc += m_UnscaledDelta;
  m_TimeAcc += m_Delta;
  m_UnscaledTime = static_cast<float>(m_UnscaledAcc);
  m_Time = static_cast<float>(m_TimeAcc);
}

}  // namespace plat
