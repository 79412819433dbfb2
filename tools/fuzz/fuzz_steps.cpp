// Fuzz target of the state-step script format: any text either fails with the parser's own errors
// or parses to a configuration that the writer writes back (unless a string value holds a
// separator, which the writer refuses) and that reads back equal, to the same text again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "simulation/kernel/QelAIStateStep.h"
#include "simulation/kernel/QelDebug.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    QelAIStateStepConfig first;
    try {
        first = QelAIStateStepFactory::ParseData(text);
    } catch (const QelStepScriptError&) {
        return 0;
    } catch (const QelAssertException&) {
        return 0;  // a value type outside the five
    }
    std::string written;
    try {
        written = QelAIStateStepFactory::EncryptData(&first);
    } catch (const QelStepScriptError&) {
        return 0;  // a name or string value with a separator in it cannot be written
    }
    QelAIStateStepConfig second;
    try {
        second = QelAIStateStepFactory::ParseData(written);
    } catch (const QelStepScriptError&) {
        __builtin_trap();  // the writer wrote what the parser refuses
    }
    if (!(second == first) || QelAIStateStepFactory::EncryptData(&second) != written) __builtin_trap();
    return 0;
}
