// Snapshot cadence and rollback of the current frame.
#include "simulation/state/QelFrameManager.h"

#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/state/QelContext.h"

QelFrameManager::QelFrameManager() : m_FrameDataRingBuffer(QelConstants::FRAME_DATA_SIZE) {
    // Set while the entries are still empty, since a slot's record must come from the frame's own
    // blocks from the first copy on.
    for (int32_t i = 0; i < m_FrameDataRingBuffer.Count(); ++i) m_FrameDataRingBuffer.At(i).SetSnapshotStorage(true);
}

void QelFrameManager::Update(QelContext& context) {
    if (context.m_RollbackEnabled && m_CurrentFrame.FrameCount() % kSnapshotInterval == 0) {
        m_FrameDataRingBuffer.BottomToTop(1);
        // Copied before the frame step, so the snapshot still holds the pending additions and
        // removals, and the step after a rollback applies them again.
        m_CurrentFrame.CopyTo(m_FrameDataRingBuffer.Current());
    }
    m_CurrentFrame.UpdateFrame(context);
}

bool QelFrameManager::RollBack(QelFloat time) {
    QelDebug::Assert(time < m_CurrentFrame.Time(), "can't rollback to future");
    for (int32_t step = 0; step < m_FrameDataRingBuffer.Count(); ++step) {
        // Takes the first snapshot not later than the requested time, so the current frame can
        // land earlier than asked.
        if (time >= m_FrameDataRingBuffer.Get(step).Time()) {
            m_FrameDataRingBuffer.TopToBottom(step);
            // A copy leaves the ring entry intact, and the current frame keeps its own storage
            // mode, so it can still add brains and step.
            m_FrameDataRingBuffer.Current().CopyTo(m_CurrentFrame);
            return true;
        }
    }
    QelDebug::LogError("rollback failed");
    return false;
}
