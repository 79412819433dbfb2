// The input schedule of one match: inputs waiting since the last tick, inputs filed by the frame
// of their time stamp, the late input that rolls the match back, and the replay text.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "simulation/kernel/QelFloat.h"
#include "simulation/state/QelInput.h"

class QelContext;

class QelInputManager {
public:
    struct InputDebugInfo {
        int32_t m_FrameWhenAdd = 0;
        std::shared_ptr<QelInput> m_Input;
    };

    // What filing needs from the match: the current frame's time, the rollback switch and the
    // rollback to a snapshot. The context provides it; tests may stand in for it.
    class Lockstep {
    public:
        virtual ~Lockstep() = default;
        virtual QelFloat CurrentFrameTime() const = 0;
        virtual bool RollbackEnabled() const = 0;
        virtual bool RollBack(QelFloat time) = 0;
    };

    std::vector<std::shared_ptr<QelInput>> m_InputWaiting;
    std::map<int32_t, std::vector<std::shared_ptr<QelInput>>> m_InputList;
    std::vector<InputDebugInfo> m_InputListForDebug;

    QelInputManager() = default;

    // Accepts an input for the next tick. An input that cannot be encoded (and so could not be
    // sent, nor written into the replay text) is refused with an error log line.
    bool AddWaiting(std::shared_ptr<QelInput> input);

    // Files the waiting inputs, rolling the match back first when the earliest one is late.
    void UpdateWaiting(QelContext& context);
    void UpdateWaiting(Lockstep& lockstep);

    void AddInputForDebug(QelContext& context, std::shared_ptr<QelInput> input);
    void AddInput(std::shared_ptr<QelInput> input);
    // Applies the inputs filed under the frame of that time, in ascending sort key.
    void Update(QelContext& context, QelFloat time);
    void DelInput(const QelInput& input);

    static int CompareInput(const QelInput& a, const QelInput& b);

    std::string GetReplayStr() const;
    static void ByteToStr(std::string& builder, const std::vector<uint8_t>& bytes);

private:
    void AddInputForDebug(QelFloat currentFrameTime, std::shared_ptr<QelInput> input);
};
