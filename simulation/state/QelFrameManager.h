// The current frame of a context and a ring of six earlier snapshots of it, taken every 30 frames
// while rollback is on; a late input rolls the current frame back to the newest early-enough one.
#pragma once

#include <cstdint>
#include <vector>

#include "simulation/kernel/QelFloat.h"
#include "simulation/state/QelFrameData.h"

class QelContext;

// A fixed ring of pre-made entries overwritten in place.
template <typename T>
class QelStaticRingBuffer {
public:
    explicit QelStaticRingBuffer(int32_t count) : m_List(static_cast<std::size_t>(count)) {}

    int32_t Count() const { return static_cast<int32_t>(m_List.size()); }
    T& Current() { return m_List[static_cast<std::size_t>(m_Index)]; }
    const T& Current() const { return m_List[static_cast<std::size_t>(m_Index)]; }
    // The entry step places before the current one.
    T& Get(int32_t step) { return m_List[static_cast<std::size_t>(Back(step))]; }
    T& At(int32_t position) { return m_List[static_cast<std::size_t>(position)]; }
    const T& Get(int32_t step) const { return m_List[static_cast<std::size_t>(Back(step))]; }
    void BottomToTop(int32_t step) { m_Index = (m_Index + step) % Count(); }
    void TopToBottom(int32_t step) { m_Index = Back(step); }
    int32_t Index() const { return m_Index; }

private:
    int32_t Back(int32_t step) const {
        int32_t at = m_Index - step % Count();
        return at < 0 ? at + Count() : at;
    }

    std::vector<T> m_List;
    int32_t m_Index = 0;
};

class QelFrameManager {
public:
    static constexpr int32_t kSnapshotInterval = 30;  // 1.5 s of 0.05 s ticks

    QelFrameManager();

    QelFrameData& CurrentFrame() { return m_CurrentFrame; }
    const QelFrameData& CurrentFrame() const { return m_CurrentFrame; }
    const QelStaticRingBuffer<QelFrameData>& RingBuffer() const { return m_FrameDataRingBuffer; }

    // One frame step: a snapshot when due, then the frame's own step.
    void Update(QelContext& context);
    // Replaces the current frame by the newest snapshot not later than the time; false (with
    // "rollback failed" logged) when none is left. A time not before the current frame fails the
    // assertion "can't rollback to future".
    bool RollBack(QelFloat time);

private:
    QelStaticRingBuffer<QelFrameData> m_FrameDataRingBuffer;
    QelFrameData m_CurrentFrame;
};
