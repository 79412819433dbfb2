// Fuzz target: arbitrary bytes as input records decoded back to back, and as a replay text.
// Malformed data must end in the decoders' own errors; every record that decodes and can be
// written again must read back to the same bytes; a replay text that is accepted must be exactly
// what the writer prints for what was read (apart from CR before LF).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "simulation/state/QelByteStream.h"
#include "simulation/state/QelInput.h"
#include "simulation/state/QelInputClock.h"
#include "simulation/state/QelInputReplayText.h"

// Decoding never stamps a time; the target has no match to ask.
QelFloat QelInputStampTime(QelContext&) { return QelFloat::FromScaledValue(0); }

namespace {

std::vector<uint8_t> Encode(const QelInput& input) {
    QelByteWriteStream stream;
    input.WriteToStream(stream);
    return stream.Result();
}

void CheckRoundTrip(const QelInput& input) {
    if (!input.EncodingProblem().empty()) return;
    const std::vector<uint8_t> first = Encode(input);
    QelByteReadStream stream(first);
    const auto again = QelInputFactory::CreateInput(stream);
    if (stream.Position() != first.size() || Encode(*again) != first) __builtin_trap();
}

std::string Bytes(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (uint8_t b : bytes) text += std::to_string(static_cast<unsigned>(b)) + ",";
    return text;
}

void CheckReplayText(std::string_view text) {
    QelReplayText replay;
    try {
        replay = QelParseReplayText(text);
    } catch (const QelReplayTextError&) {
        return;
    }
    std::string written;
    for (const auto& frame : replay.m_Frames) {
        written += std::to_string(frame.m_Key) + "\n";
        for (const auto& record : frame.m_Inputs) written += "\t\t" + Bytes(record.m_Bytes) + "\n";
    }
    written += "====\n====\n====\n";
    for (const auto& received : replay.m_Received)
        written += "##" + std::to_string(received.m_FrameWhenAdd) + "\t\t" + Bytes(received.m_Record.m_Bytes) + "\n";
    written += "====\n====\n====\n";
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
    if (plain != written) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    QelByteReadStream stream(std::span<const uint8_t>(data, size));
    try {
        while (!stream.ReachedEnd()) CheckRoundTrip(*QelInputFactory::CreateInput(stream));
    } catch (const QelDecodeError&) {
    }
    CheckReplayText(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
