// The rules of the player commands: the match-rules library installs one rule per command type,
// and a command's Process applies the rule installed for its type. A type without a rule changes
// nothing.
#pragma once

#include "simulation/state/QelInput.h"

class QelInputRules {
public:
    using Rule = void (*)(QelInput& input, QelContext& context);

    // Replaces the rule of the type (null removes it).
    static void Install(eQelInput type, Rule rule);
    static Rule Find(eQelInput type);
    // The installed rule of the input's type, when there is one.
    static void Apply(QelInput& input, QelContext& context);
};
