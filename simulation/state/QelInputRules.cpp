// The rules of the player commands, applied to the current frame. Each command hands itself to the
// rule the match-rules library installed for its type; without one it is accepted and changes
// nothing.
#include "simulation/state/QelInputRules.h"

#include <array>

namespace {
// One array of function pointers, indexed by command type, serves the whole process and so every
// match in it. Install fills it; a command's Process goes through Apply, which picks the rule by
// GetQelInputType. The array has no lock, so rules have to be installed before other threads start
// applying commands.
std::array<QelInputRules::Rule, kQelInputTypeCount>& Rules() {
    // Built on first use, so Install also works from another file's static initialiser; the braces
    // start every entry as null.
    static std::array<QelInputRules::Rule, kQelInputTypeCount> rules{};
    return rules;
}
bool Known(eQelInput type) {
    // The signed value lets one test reject negative and too large types before they become an
    // array index.
    const auto value = static_cast<int32_t>(type);
    return value >= 0 && value < kQelInputTypeCount;
}
}  // namespace

void QelInputRules::Install(eQelInput type, Rule rule) {
    // An unknown type is ignored without an error.
    if (Known(type)) Rules()[static_cast<std::size_t>(type)] = rule;
}

QelInputRules::Rule QelInputRules::Find(eQelInput type) {
    return Known(type) ? Rules()[static_cast<std::size_t>(type)] : nullptr;
}

void QelInputRules::Apply(QelInput& input, QelContext& context) {
    if (Rule rule = Find(input.GetQelInputType())) rule(input, context);
}

// The rule receives the command as a QelInput reference, so it must itself cast down to the class
// of the type it was installed for.
void QelInput_StartGame::Process(QelContext& context) { QelInputRules::Apply(*this, context); }
void QelInput_MoveHero::Process(QelContext& context) { QelInputRules::Apply(*this, context); }
void QelInput_SpawnUnit::Process(QelContext& context) { QelInputRules::Apply(*this, context); }
void QelInput_PickUpCard::Process(QelContext& context) { QelInputRules::Apply(*this, context); }
void QelInput_BuyExp::Process(QelContext& context) { QelInputRules::Apply(*this, context); }
void QelInput_RefreshCards::Process(QelContext& context) { QelInputRules::Apply(*this, context); }
void QelInput_LockCards::Process(QelContext& context) { QelInputRules::Apply(*this, context); }
void QelInput_Cheat::Process(QelContext& context) { QelInputRules::Apply(*this, context); }
void QelInput_SellBenchCard::Process(QelContext& context) { QelInputRules::Apply(*this, context); }
void QelInput_SellBoardCard::Process(QelContext& context) { QelInputRules::Apply(*this, context); }
void QelInput_ChooseItem::Process(QelContext& context) { QelInputRules::Apply(*this, context); }
void QelInput_EquipUnitItem::Process(QelContext& context) { QelInputRules::Apply(*this, context); }
void QelInput_SwitchBenchPosition::Process(QelContext& context) { QelInputRules::Apply(*this, context); }
void QelInput_GachaSpawnUnit::Process(QelContext& context) { QelInputRules::Apply(*this, context); }
void QelInput_GachaStartBattle::Process(QelContext& context) { QelInputRules::Apply(*this, context); }
