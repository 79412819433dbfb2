// The process-wide record of installed logic parts and the check a new context runs.
#include "simulation/state/QelLogicRegistration.h"

#include <atomic>

#include "simulation/kernel/QelDebug.h"

namespace {

// Each part sets its own bit in one atomic byte, and nothing here clears a bit again. Has,
// IsComplete and Missing read that byte, and RequireComplete turns a gap into an assertion, so the
// parts must be marked before the first context is created.
std::atomic<uint8_t>& Parts() {
    static std::atomic<uint8_t> parts{0};
    return parts;
}

// 1 | 2 | 4 gives 7. A new part needs its own free bit, an entry here and a line in Missing.
constexpr uint8_t kAllParts = static_cast<uint8_t>(eQelLogicPart::Rules) |
                              static_cast<uint8_t>(eQelLogicPart::Skills) |
                              static_cast<uint8_t>(eQelLogicPart::BotStates);

}  // namespace

// The atomic OR keeps both bits when two threads mark parts at once.
void QelLogicRegistration::Mark(eQelLogicPart part) { Parts() |= static_cast<uint8_t>(part); }

bool QelLogicRegistration::Has(eQelLogicPart part) { return (Parts() & static_cast<uint8_t>(part)) != 0; }

bool QelLogicRegistration::IsComplete() { return (Parts() & kAllParts) == kAllParts; }

std::string QelLogicRegistration::Missing() {
    std::string missing;
    auto add = [&missing](eQelLogicPart part, const char* name) {
        if (Has(part)) return;
        if (!missing.empty()) missing += ", ";
        missing += name;
    };
    add(eQelLogicPart::Rules, "rules");
    add(eQelLogicPart::Skills, "skills");
    add(eQelLogicPart::BotStates, "bot states");
    return missing;
}

void QelLogicRegistration::RequireComplete() {
    if (IsComplete()) return;
    QelDebug::Assert(false, [&] { return "CreateContext: the simulation logic is not registered (missing: " + Missing() +
                                "); call QelRegisterSimulation before creating a context"; });
}
