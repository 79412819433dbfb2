// Filing inputs by frame, the late-input rollback, applying a frame's inputs and writing the
// replay text.
#include "simulation/state/QelInputManager.h"

#include <algorithm>

#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/state/QelByteStream.h"
#include "simulation/state/QelContext.h"

namespace {

// The match as filing sees it: the context's current frame, rollback switch and frame manager.
class QelContextLockstep final : public QelInputManager::Lockstep {
public:
    explicit QelContextLockstep(QelContext& context) : m_Context(context) {}
    QelFloat CurrentFrameTime() const override { return m_Context.CurrentFrame().Time(); }
    bool RollbackEnabled() const override { return m_Context.m_RollbackEnabled; }
    bool RollBack(QelFloat time) override { return m_Context.m_QelFrameManager.RollBack(time); }

private:
    // Not owned; the adapter is a local of the call that builds it, so the context needs to
    // outlive only that call.
    QelContext& m_Context;
};

QelFloat Tick() { return QelConstants::TICK_TIME_INTERVAL_QELFLOAT; }

std::string TypeName(const QelInput& input) { return QelInputTypeName(input.GetQelInputType()); }

}  // namespace

// Queues an input for the next UpdateWaiting; nothing is filed or applied yet. False means it was
// refused and logged. The time stamp is tested only for fitting its field, so a late or negative
// one is dealt with in UpdateWaiting.
bool QelInputManager::AddWaiting(std::shared_ptr<QelInput> input) {
    if (!input) {
        QelDebug::LogError("Input refused: no input");
        return false;
    }
    const std::string problem = input->EncodingProblem();
    if (!problem.empty()) {
        QelDebug::LogError("Input refused: " + TypeName(*input) + "  " + problem);
        return false;
    }
    m_InputWaiting.push_back(std::move(input));
    return true;
}

void QelInputManager::UpdateWaiting(QelContext& context) {
    QelContextLockstep lockstep(context);
    UpdateWaiting(lockstep);
}

void QelInputManager::UpdateWaiting(Lockstep& lockstep) {
    // An input stamped before the match began can never be applied; it would also hide a late
    // input of the same batch from the test below, so it goes first.
    for (auto it = m_InputWaiting.begin(); it != m_InputWaiting.end();) {
        if ((*it)->m_Time < QelFloat::ZERO()) {
            QelDebug::LogError(TypeName(**it) + "  " + (*it)->m_Time.ToString() +
                               "  negative time stamp, input dropped");
            it = m_InputWaiting.erase(it);
        } else {
            ++it;
        }
    }

    // Each round takes the earliest waiting stamp. If no rollback reaches it, its inputs are
    // dropped and the next earliest is tried, so the batch shrinks until the loop ends.
    for (;;) {
        // With an empty batch this negative start value remains, fails the test below and ends the
        // loop.
        QelFloat earliest = QelFloat::FromScaledValue(-10000);
        bool first = true;
        for (const auto& input : m_InputWaiting) {
            if (first || input->m_Time < earliest) earliest = input->m_Time;
            first = false;
        }
        const QelFloat now = lockstep.CurrentFrameTime();
        // With the current frame at 2.00 s and a 0.05 s tick, a stamp of 2.04 s is late and needs
        // a rollback, while 2.05 s can simply be filed.
        if (!(earliest >= QelFloat::ZERO() && earliest < now + Tick())) break;

        QelDebug::Assert(lockstep.RollbackEnabled(), "m_RollbackEnabled");
        // One tick earlier, so that the input's own frame is still to be stepped: 2.04 s asks for
        // a snapshot at 1.99 s or before. As earliest < now + tick, the target is before the
        // current frame, which RollBack requires. One success serves the whole batch, since no
        // other stamp is earlier.
        if (lockstep.RollBack(earliest - Tick())) break;

        // No snapshot is early enough: the inputs of that time cannot be applied here.
        for (std::size_t i = m_InputWaiting.size(); i-- > 0;) {
            // Walking from the back keeps the indices still to be visited valid after an erase.
            if (m_InputWaiting[i]->m_Time == earliest) {
                QelDebug::LogError(TypeName(*m_InputWaiting[i]) + "  " + earliest.ToString() + "  " +
                                   now.ToString());
                m_InputWaiting.erase(m_InputWaiting.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }

    // Read again after the loop, because a rollback may have moved the current frame back.
    const QelFloat filedAt = lockstep.CurrentFrameTime();
    for (auto& input : m_InputWaiting) {
        AddInputForDebug(filedAt, input);
        AddInput(input);
    }
    m_InputWaiting.clear();
}

void QelInputManager::AddInputForDebug(QelContext& context, std::shared_ptr<QelInput> input) {
    QelContextLockstep lockstep(context);
    AddInputForDebug(lockstep.CurrentFrameTime(), std::move(input));
}

void QelInputManager::AddInputForDebug(QelFloat currentFrameTime, std::shared_ptr<QelInput> input) {
    // Keeps arrival order and also inputs that AddInput later replaces, so this list can hold more
    // than m_InputList.
    m_InputListForDebug.push_back(InputDebugInfo{QelInputFrameKey(currentFrameTime), std::move(input)});
}

void QelInputManager::AddInput(std::shared_ptr<QelInput> input) {
    auto& list = m_InputList[QelInputFrameKey(input->m_Time)];
    const int64_t order = input->GetSortOrder();
    for (auto& filed : list) {
        // The same player and command type in one frame: the later input wins. Equal keys mean the
        // list stays sorted without another sort.
        if (filed->GetSortOrder() == order) {
            filed = std::move(input);
            return;
        }
    }
    list.push_back(std::move(input));
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return CompareInput(*a, *b) < 0;
    });
}

void QelInputManager::Update(QelContext& context, QelFloat time) {
    const auto it = m_InputList.find(QelInputFrameKey(time));
    if (it == m_InputList.end()) return;
    // A copy: a rule may hand new inputs to the facade while its frame is applied.
    const std::vector<std::shared_ptr<QelInput>> inputs = it->second;
    for (const auto& input : inputs) {
        // A refused input is skipped alone; the rest of the frame still runs.
        if (!input->Prepare(context)) continue;
        input->Process(context);
        if (input->m_Callback) input->m_Callback(*input);
    }
}

// Matches the object itself, not its sort key, and looks only in the frame given by its present
// m_Time. The debug record stays.
void QelInputManager::DelInput(const QelInput& input) {
    const auto it = m_InputList.find(QelInputFrameKey(input.m_Time));
    if (it == m_InputList.end()) return;
    auto& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const auto& filed) { return filed.get() == &input; }),
               list.end());
}

// Compares instead of subtracting, as a difference of two 64-bit keys could overflow.
int QelInputManager::CompareInput(const QelInput& a, const QelInput& b) {
    const int64_t x = a.GetSortOrder();
    const int64_t y = b.GetSortOrder();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Decimal values, each followed by a comma: bytes 3, 2, 0 become "3,2,0,".
void QelInputManager::ByteToStr(std::string& builder, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) {
        builder += std::to_string(static_cast<unsigned>(b));
        builder += ',';
    }
}

// First the filed inputs under their frame key, then, after a separator, the debug records in
// arrival order, each led by "##" and the frame current when it was added.
std::string QelInputManager::GetReplayStr() const {
    // Only encodable inputs are filed. One changed since (its holder keeps a handle on it) is
    // left out with an error line rather than failing the text, which error reports rely on.
    std::string text;
    QelByteWriteStream stream;
    auto encodable = [](const QelInput& input) {
        const std::string problem = input.EncodingProblem();
        if (problem.empty()) return true;
        QelDebug::LogError("GetReplayStr: " + TypeName(input) + " left out: " + problem);
        return false;
    };
    auto appendRecord = [&](const QelInput& input) {
        // The stream is shared by all records, so it is emptied first; otherwise each line would
        // repeat the earlier ones.
        stream.Clear();
        input.WriteToStream(stream);
        ByteToStr(text, stream.Result());
    };
    for (const auto& [key, inputs] : m_InputList) {
        text += std::to_string(key);
        text += '\n';
        for (const auto& input : inputs) {
            if (!encodable(*input)) continue;
            text += "\t\t";
            appendRecord(*input);
            text += '\n';
        }
    }
    text += "====\n====\n====\n";
    for (const InputDebugInfo& info : m_InputListForDebug) {
        if (!encodable(*info.m_Input)) continue;
        text += "##";
        text += std::to_string(info.m_FrameWhenAdd);
        text += "\t\t";
        appendRecord(*info.m_Input);
        text += '\n';
    }
    text += "====\n====\n====\n";
    stream.Close();
    return text;
}
