// Frame time: scaled time constant within a frame, delta, frame count, time scale and
// unscaled time. The engine advances it once at the start of every frame.
#pragma once
#include <cstdint>

namespace plat {

class FrameTime {
 public:
  // Starts a frame that took `realDelta` seconds of real time.
  void BeginFrame(float realDelta);
  float Time() const { return m_Time; }                    // scaled seconds since start
  float DeltaTime() const { return m_Delta; }              // scaled seconds of this frame
  float UnscaledTime() const { return m_UnscaledTime; }
  float UnscaledDeltaTime() const { return m_UnscaledDelta; }
  std::int64_t FrameCount() const { return m_FrameCount; }  // 1 in the first frame
  float TimeScale() const { return m_TimeScale; }
  void SetTimeScale(float scale) { m_TimeScale = scale < 0 ? 0 : scale; }

 private:
  double m_TimeAcc = 0, m_UnscaledAcc = 0;  // accumulate in double, read in float
  float m_Time = 0, m_Delta = 0, m_UnscaledTime = 0, m_UnscaledDelta = 0;
  float m_TimeScale = 1;
  std::int64_t m_FrameCount = 0;
};

}  // namespace plat
