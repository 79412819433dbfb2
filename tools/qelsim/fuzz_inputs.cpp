// Fuzz target: arbitrary bytes as input records decoded back to back, and as a replay text.
// Malformed data must end in the decoders' own errors; every record that decodes and can be
// written again must read back to the same bytes.
#include <cstddef>
#include <cstdint>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    QelByteReadStream stream(std::span<const uint8_t>(data, size));
    try {
        while (!stream.ReachedEnd()) CheckRoundTrip(*QelInputFactory::CreateInput(stream));
    } catch (const QelDecodeError&) {
    }
    try {
        QelParseReplayText(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const QelReplayTextError&) {
    }
    return 0;
}
