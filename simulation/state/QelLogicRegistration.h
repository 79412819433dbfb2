// Which parts of the simulation's logic are installed in this process. A context needs all of
// them: without the rules a start command would do nothing, without the skills or bot states a
// match would run without its casts or its bots, and nothing would say why.
#pragma once

#include <cstdint>
#include <string>

enum class eQelLogicPart : uint8_t { Rules = 1, Skills = 2, BotStates = 4 };

class QelLogicRegistration {
public:
    // Called by each part's registration; idempotent.
    static void Mark(eQelLogicPart part);
    static bool Has(eQelLogicPart part);
    static bool IsComplete();
    // The parts still missing, comma separated ("rules, skills, bot states"); empty when complete.
    static std::string Missing();
    // Logs and throws QelAssertException naming the missing parts unless every part is installed.
    static void RequireComplete();
};
