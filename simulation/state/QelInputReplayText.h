// Reading a replay text back: its schedule (frame keys with their inputs) and its list of every
// received input with the frame it was filed at. The reader is strict: anything the writer
// cannot have produced is an error naming the line.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "simulation/state/QelInput.h"

class QelReplayTextError : public std::runtime_error {
public:
    QelReplayTextError(int line, const std::string& what);
    int Line() const { return m_Line; }

private:
    int m_Line;
};

struct QelReplayRecord {
    int m_Line = 0;  // 1-based line of the text
    std::vector<uint8_t> m_Bytes;
    std::shared_ptr<QelInput> m_Input;
};

struct QelReplayText {
    struct Frame {
        int32_t m_Key = 0;
        int m_Line = 0;
        std::vector<QelReplayRecord> m_Inputs;
    };
    struct Received {
        int32_t m_FrameWhenAdd = 0;
        QelReplayRecord m_Record;
    };
    std::vector<Frame> m_Frames;
    std::vector<Received> m_Received;
};

// The longest replay text accepted, in bytes (8 MiB; a whole match with a scripted seat writes
// under 100 KiB). Readers of replay files read at most this much.
constexpr std::size_t kQelReplayTextMaxBytes = 8 * 1024 * 1024;

// Lines end with a line feed; a carriage return before it is dropped. Each record line holds
// exactly one record; frame keys ascend, a frame's records ascend by sort key and belong to it.
// Lines are read as the parse reaches them, so the first bad line ends the read. A text longer
// than kQelReplayTextMaxBytes is refused (line 1).
QelReplayText QelParseReplayText(std::string_view text);
