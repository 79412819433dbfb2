// The step commands and their registry. Only Loop and UpdateAI act in the simulation; the
// others only tell the host what to show.
#include "simulation/kernel/QelAIStateStepCmd.h"

#include <stdexcept>
#include <utility>

namespace {

using VT = QelAIStateStepDataValue::eValueType;

// Defaults are given as text and go through the same typed conversion as script values, so "3.0"
// with Float becomes the number 3. A text that does not read as its type, or a name the step
// already has, throws QelStepScriptError.
void Def(QelAIStateStep& s, const char* name, VT type, std::string_view text) {
    s.Add(name, QelAIStateStepDataValue(type, text));
}

// Defines a command whose only content is its code and its defaults. The second argument is a run
// of statements filling the local step s. Process is not overridden, so such a command inherits
// the base behaviour and never touches the brain or the state.
#define QEL_STEP_CMD(Name, ...)                                                   \
    class QelAIStateStepCmd_##Name : public QelAIStateStepCmd {                   \
    public:                                                                       \
        eQelCmd GetQelCmd() const override { return eQelCmd::Name; }             \
        QelAIStateStep GetDefaultParamList() const override {                     \
            QelAIStateStep s;                                                     \
            __VA_ARGS__;                                                          \
            return s;                                                             \
        }                                                                         \
    };

// Shares one default list between the two commands derived from it. It leaves GetQelCmd pure, so
// it cannot be instantiated or registered itself.
class QelAIStateStepCmd_Animation : public QelAIStateStepCmd {
public:
    QelAIStateStep GetDefaultParamList() const override {
        QelAIStateStep s;
        Def(s, "model", VT::String, "");
        Def(s, "anim", VT::String, "");
        return s;
    }
};
class QelAIStateStepCmd_PlayAnimation : public QelAIStateStepCmd_Animation {
public:
    eQelCmd GetQelCmd() const override { return eQelCmd::PlayAnimation; }
};
class QelAIStateStepCmd_CrossFadeAnimation : public QelAIStateStepCmd_Animation {
public:
    eQelCmd GetQelCmd() const override { return eQelCmd::CrossFadeAnimation; }
};

class QelAIStateStepCmd_Loop : public QelAIStateStepCmd {
public:
    eQelCmd GetQelCmd() const override { return eQelCmd::Loop; }
    QelAIStateStep GetDefaultParamList() const override { return QelAIStateStep(); }
    // The restart rewinds the step index and timer, and false then keeps the driver from going on
    // to a further step in this tick. Returning true would let a list whose steps are all due at 0
    // run round again within the same tick.
    bool Process(const QelAIStateStepList&, int, QelBrainData& brain, QelAIStateStepOwner& state) const override {
        state.RestartSteps(brain);
        return false;
    }
};

class QelAIStateStepCmd_UpdateAI : public QelAIStateStepCmd {
public:
    eQelCmd GetQelCmd() const override { return eQelCmd::UpdateAI; }
    QelAIStateStep GetDefaultParamList() const override { return QelAIStateStep(); }
    // Tells the state which UpdateAI step is firing and how many the list holds, so one state can
    // handle several hits. With UpdateAI at positions 1, 3 and 5 and stepIndex 3, count is 3 and
    // index is 1. The scan reads the command of each step in the list, so a step without "c" makes
    // it throw std::out_of_range.
    bool Process(const QelAIStateStepList& list, int stepIndex, QelBrainData& brain,
                 QelAIStateStepOwner& state) const override {
        int count = 0;
        int index = 0;
        for (int i = 0; i < list.Count(); ++i) {
            if (list.GetCmd(i) != eQelCmd::UpdateAI) continue;
            ++count;
            // The strict comparison leaves the firing step itself out, which makes index
            // zero-based: the first UpdateAI step gets 0.
            if (i < stepIndex) ++index;
        }
        state.DoUpdateAI(brain, count, index);
        return true;
    }
};

// A command without parameters of its own passes (void)s, which gives the macro a statement to
// expand and leaves the default step empty.
QEL_STEP_CMD(DoNothing, (void)s)
QEL_STEP_CMD(UsePrefab, Def(s, "prefab", VT::String, ""); Def(s, "type", VT::Int, "0"))
QEL_STEP_CMD(StopAnimation, Def(s, "model", VT::String, ""))
QEL_STEP_CMD(PlayEffect, Def(s, "name", VT::String, ""); Def(s, "dummy", VT::String, "");
             Def(s, "world", VT::Bool, "true"); Def(s, "duration", VT::Float, "3.0");
             Def(s, "state_stop", VT::Bool, "false"); Def(s, "can_be_paused", VT::Bool, "true");
             Def(s, "max", VT::Int, "8"))
QEL_STEP_CMD(StopEffect, Def(s, "name", VT::String, ""); Def(s, "destroy", VT::Bool, "false"))
QEL_STEP_CMD(PlaySfx, Def(s, "type", VT::Int, "0"); Def(s, "sfx", VT::String, ""))
QEL_STEP_CMD(OrientToTarget, Def(s, "pos", VT::String, ""); Def(s, "duration", VT::Float, "0"))
QEL_STEP_CMD(CallFunction, Def(s, "name", VT::String, ""))
QEL_STEP_CMD(LoopStart, (void)s)
QEL_STEP_CMD(Destroy, (void)s)
QEL_STEP_CMD(MecanimPlayAnimation, Def(s, "model", VT::String, ""); Def(s, "anim", VT::Int, "0");
             Def(s, "loop", VT::Bool, "true"))
QEL_STEP_CMD(UseStepConfig, Def(s, "state", VT::Int, "0"))
QEL_STEP_CMD(SetHurtPos, Def(s, "dummy", VT::String, ""))
QEL_STEP_CMD(SetAmmoPos, Def(s, "dummy", VT::String, ""))
QEL_STEP_CMD(AttachShooterObj, Def(s, "prefab", VT::String, ""); Def(s, "type", VT::Int, "0");
             Def(s, "dummy", VT::String, ""))
QEL_STEP_CMD(DetachShooterObj, (void)s)
QEL_STEP_CMD(SetShooterAmmoPos, Def(s, "prefab", VT::String, ""); Def(s, "type", VT::Int, "0");
             Def(s, "dummy", VT::String, ""))
QEL_STEP_CMD(PlaySound, Def(s, "name", VT::String, ""))
QEL_STEP_CMD(PlayLineAmmoEffect, Def(s, "name", VT::String, ""); Def(s, "dummy", VT::String, "");
             Def(s, "duration", VT::Float, "3.0"); Def(s, "state_stop", VT::Bool, "false");
             Def(s, "width_start", VT::Float, "3.0"); Def(s, "width_end", VT::Float, "3.0"))
QEL_STEP_CMD(SetWeaponBindPos, (void)s)

#undef QEL_STEP_CMD

}  // namespace

// Default for commands that only matter to the host: nothing changes in the simulation and the
// driver may go on.
bool QelAIStateStepCmd::Process(const QelAIStateStepList&, int, QelBrainData&, QelAIStateStepOwner&) const {
    return true;
}

// Builds the registry on the first call and returns the same object afterwards. A new command
// class has to be added to this list as well; until then GetStepInstance throws for its code, as
// it does for LaunchAmmo.
QelAIStateStepCmd::Registry& QelAIStateStepCmd::Tables() {
    static Registry registry;
    static bool built = false;
    if (!built) {
        built = true;
        // Goes straight to Registry::Add, because AddIntoTable would call back into Tables while
        // the list is still being filled.
        auto add = [](std::unique_ptr<QelAIStateStepCmd> cmd) { registry.Add(std::move(cmd)); };
        add(std::make_unique<QelAIStateStepCmd_DoNothing>());
        add(std::make_unique<QelAIStateStepCmd_Loop>());
        add(std::make_unique<QelAIStateStepCmd_UsePrefab>());
        add(std::make_unique<QelAIStateStepCmd_PlayAnimation>());
        add(std::make_unique<QelAIStateStepCmd_CrossFadeAnimation>());
        add(std::make_unique<QelAIStateStepCmd_StopAnimation>());
        add(std::make_unique<QelAIStateStepCmd_PlayEffect>());
        add(std::make_unique<QelAIStateStepCmd_StopEffect>());
        add(std::make_unique<QelAIStateStepCmd_PlaySfx>());
        add(std::make_unique<QelAIStateStepCmd_OrientToTarget>());
        add(std::make_unique<QelAIStateStepCmd_UpdateAI>());
        add(std::make_unique<QelAIStateStepCmd_CallFunction>());
        add(std::make_unique<QelAIStateStepCmd_LoopStart>());
        add(std::make_unique<QelAIStateStepCmd_Destroy>());
        add(std::make_unique<QelAIStateStepCmd_MecanimPlayAnimation>());
        add(std::make_unique<QelAIStateStepCmd_UseStepConfig>());
        add(std::make_unique<QelAIStateStepCmd_SetHurtPos>());
        add(std::make_unique<QelAIStateStepCmd_SetAmmoPos>());
        add(std::make_unique<QelAIStateStepCmd_AttachShooterObj>());
        add(std::make_unique<QelAIStateStepCmd_DetachShooterObj>());
        add(std::make_unique<QelAIStateStepCmd_SetShooterAmmoPos>());
        add(std::make_unique<QelAIStateStepCmd_PlaySound>());
        add(std::make_unique<QelAIStateStepCmd_PlayLineAmmoEffect>());
        add(std::make_unique<QelAIStateStepCmd_SetWeaponBindPos>());
    }
    return registry;
}

// The step must not be null. Tables() fills in the built-in commands first, so a clash with one of
// them is caught too: registering another command with code 1 throws because Loop holds it.
void QelAIStateStepCmd::AddIntoTable(std::unique_ptr<QelAIStateStepCmd> step) {
    Registry& tables = Tables();
    eQelCmd code = step->GetQelCmd();
    if (tables.s_QelStepTable.count(code) != 0) {
        throw std::logic_error("step command " + std::to_string(static_cast<int32_t>(code)) + " registered twice");
    }
    tables.Add(std::move(step));
}

// Does not report a repeated code: emplace keeps the first command and its defaults, and the later
// one is dropped. AddIntoTable checks for this beforehand.
void QelAIStateStepCmd::Registry::Add(std::unique_ptr<QelAIStateStepCmd> step) {
    const eQelCmd code = step->GetQelCmd();
    // The defaults must be taken before the next statement moves the command out of step.
    s_QelStepDefaultParamTable.emplace(code, step->GetDefaultParamList());
    const auto [entry, added] = s_QelStepTable.emplace(code, std::move(step));
    // The unsigned cast lets one comparison reject both ends: code -1 becomes 4294967295 and fails
    // the size test just as 64 does.
    const auto slot = static_cast<uint32_t>(code);
    // The map owns the command; the array holds a plain pointer to it, which stays valid because
    // entries are never removed.
    if (added && slot < m_ByCode.size()) m_ByCode[slot] = entry->second.get();
}

// Tries the array first and falls back to the map, which also holds codes outside 0 to 63. The
// reference stays usable after the call, since the registry is static.
const QelAIStateStepCmd& QelAIStateStepCmd::GetStepInstance(eQelCmd cmd) {
    Registry& tables = Tables();
    const auto slot = static_cast<uint32_t>(cmd);
    if (slot < tables.m_ByCode.size() && tables.m_ByCode[slot] != nullptr) return *tables.m_ByCode[slot];
    auto found = tables.s_QelStepTable.find(cmd);
    if (found == tables.s_QelStepTable.end()) {
        throw std::out_of_range("no step command for code " + std::to_string(static_cast<int32_t>(cmd)));
    }
    return *found->second;
}

// The command's own parameters come first, then "c" and "t". For StopEffect the result is name,
// destroy, c = 7, t = 0.
QelAIStateStep QelAIStateStepCmd::GetDefaultParamList(eQelCmd cmd) {
    QelAIStateStep step = GetStepInstance(cmd).GetDefaultParamList();
    AddBasicParams(step, cmd);
    return step;
}

// Expects a step that has neither "c" nor "t" yet, since Add throws on a repeated name. The code
// is not checked against the registry.
void QelAIStateStepCmd::AddBasicParams(QelAIStateStep& list, eQelCmd cmd) {
    list.Add("c", QelAIStateStepDataValue(VT::Int, std::to_string(static_cast<int32_t>(cmd))));
    list.Add("t", QelAIStateStepDataValue(VT::Float, "0"));
}

// The result refers into dataTable or the registry, so the step must outlive its use. A PlayEffect
// step without "duration" yields the default 3.0.
const QelAIStateStepDataValue& QelAIStateStepCmd::GetValue(eQelCmd cmd, std::string_view dataName,
                                                           const QelAIStateStep& dataTable) {
    if (const QelAIStateStepDataValue* own = dataTable.Find(dataName)) return *own;
    Registry& tables = Tables();
    // These stored defaults lack "c" and "t", so asking for "t" on a step without it throws
    // instead of giving 0.
    auto defaults = tables.s_QelStepDefaultParamTable.find(cmd);
    if (defaults != tables.s_QelStepDefaultParamTable.end()) {
        if (const QelAIStateStepDataValue* def = defaults->second.Find(dataName)) return *def;
    }
    throw std::out_of_range("step parameter \"" + std::string(dataName) + "\" not found for command " +
                            std::to_string(static_cast<int32_t>(cmd)));
}
