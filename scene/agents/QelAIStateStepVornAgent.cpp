// The step-command table, the show-once wrapper and the delayed-step flush.
#include "scene/agents/QelAIStateStepVornAgent.h"

#include <array>
#include <climits>
#include <cstdint>
#include <map>

#include "platform/anim/Animation.h"
#include "platform/scene/GameObject.h"
#include "scene/agents/QelAILibVornAgent.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Ammo.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelStateStepInterface.h"

namespace {

using StepTable = std::map<eQelCmd, std::unique_ptr<QelAIStateStepVornAgent>>;

// The lambda runs once, on the first call, and the map then stays until the program ends.
// GetStepInstance and AddIntoTable work on this same map, so a replacement takes effect with the
// next lookup.
StepTable& CommandTable() {
    static StepTable table = [] {
        StepTable t;
        auto add = [&t](std::unique_ptr<QelAIStateStepVornAgent> c) {
            // The code is read while c still owns the command, because the move below leaves c
            // empty. Two commands answering the same code would leave just the later one in the
            // table.
            const eQelCmd code = c->GetQelCmd();
            t[code] = std::move(c);
        };
        add(std::make_unique<QelAIStateStepVornAgent_UsePrefab>());
        add(std::make_unique<QelAIStateStepVornAgent_PlayAnimation>());
        add(std::make_unique<QelAIStateStepVornAgent_CrossFadeAnimation>());
        add(std::make_unique<QelAIStateStepVornAgent_PlayEffect>());
        add(std::make_unique<QelAIStateStepVornAgent_OrientToTarget>());
        add(std::make_unique<QelAIStateStepVornAgent_MecanimPlayAnimation>());
        add(std::make_unique<QelAIStateStepVornAgent_SetHurtPos>());
        add(std::make_unique<QelAIStateStepVornAgent_SetAmmoPos>());
        add(std::make_unique<QelAIStateStepVornAgent_SetWeaponBindPos>());
        add(std::make_unique<QelAIStateStepVornAgent_PlaySound>());
        add(std::make_unique<QelAIStateStepVornAgent_PlayLineAmmoEffect>());
        return t;
    }();
    return table;
}

}  // namespace

// Uses find rather than the index operator, so asking for an unknown code does not insert an empty
// entry. The table keeps ownership: the pointer is good until a command is registered again under
// the same code.
QelAIStateStepVornAgent* QelAIStateStepVornAgent::GetStepInstance(eQelCmd cmd) {
    const auto it = CommandTable().find(cmd);
    return it != CommandTable().end() ? it->second.get() : nullptr;
}

// A null command is dropped because it has no code to ask for. Overwriting an entry destroys the
// command it held, so no caller may keep a pointer to it across this call.
void QelAIStateStepVornAgent::AddIntoTable(std::unique_ptr<QelAIStateStepVornAgent> command) {
    if (!command) return;
    const eQelCmd code = command->GetQelCmd();
    CommandTable()[code] = std::move(command);
}

// The lists persist between calls and are handed out by reference: HandleAIStateStep appends in
// place and the flush swaps them empty. A type outside the range falls back to list 0 instead of
// making at() throw.
QelAIStateStepVornAgent::DelayedSteps& QelAIStateStepVornAgent::GetDelayedStepByTypeAI(eQelAIType type) {
    static std::array<DelayedSteps, kQelAITypeCount> delayed;
    const auto index = static_cast<std::size_t>(type);
    return delayed.at(index < delayed.size() ? index : 0);
}

QelContext* QelAIStateStepVornAgent::ContextObj() { return QelVornLibInterface::Instance().ContextObj(); }

// Sends an immediate command straight through the record-checking wrapper and queues a delayed
// one. The queue holds the bare step pointer without owning it, so the step has to outlive the
// next flush.
void QelAIStateStepVornAgent::HandleAIStateStep(QelAIStateStep* step, QelBrainData* brain) {
    if (step == nullptr || brain == nullptr || !brain->m_ConstData) return;
    QelAIStateStepVornAgent* command = GetStepInstance(step->Cmd());
    if (command == nullptr) return;
    if (!command->Delayed()) {
        Process(*command, *step, *brain);
        return;
    }
    // The agent is the key of the queue; the brain is not kept, since the flush looks it up again.
    // Types at or above the count are refused here, before the list getter could put them into
    // list 0.
    QelAILibVornAgent* agent = QelAILibVornAgent::FromAgentObject(brain->m_ConstData->m_AgentObject);
    if (agent == nullptr || static_cast<int>(brain->TypeAI()) >= kQelAITypeCount) return;
    DelayedSteps& kept = GetDelayedStepByTypeAI(brain->TypeAI());
    // One entry per agent, whatever the command: if steps A and then B arrive for one agent before
    // the flush, B takes over A's place in the list and A is not run.
    for (auto& [who, keptStep] : kept) {
        if (who.Get() == agent) {
            keptStep = step;
            return;
        }
    }
    kept.emplace_back(agent, step);
}

// The record is written before the command runs, so a step counts as shown even when the command
// then finds nothing to change, such as a missing clip. Both record calls get the brain and not
// the step, so the brain's present state decides whether this is a repeat. Without an agent
// nothing is recorded.
void QelAIStateStepVornAgent::Process(QelAIStateStepVornAgent& command, QelAIStateStep& step, QelBrainData& brain) {
    QelAILibVornAgent* agent = AgentOf(brain);
    if (agent == nullptr || agent->StateStepHappened(brain)) return;
    agent->AddStateStepRecord(brain);
    command.Process(step, brain);
}

void QelAIStateStepVornAgent::HandleDelayedStateSteps() {
    for (int k = 0; k < kQelAITypeCount; ++k) {
        const auto type = static_cast<eQelAIType>(k);
        DelayedSteps kept;
        // Taking the whole list out first leaves an empty one behind, so a step queued while these
        // run waits for the next flush and cannot disturb the loop. Entries skipped below are
        // dropped, not retried.
        kept.swap(GetDelayedStepByTypeAI(type));
        QelContext* context = ContextObj();
        for (auto& [who, step] : kept) {
            QelAILibVornAgent* agent = who.Get();
            if (agent == nullptr || context == nullptr) continue;
            // The brain is found again from the agent's index and id, because the one seen when
            // the step was queued may no longer be the current one. The command is looked up again
            // too, so a replacement registered meanwhile is the one that runs.
            QelBrainData* brain = QelAILibInterface::GetBrainData(*context, agent->AIArrayIndex(), agent->BrainId(), type);
            QelAIStateStepVornAgent* command = GetStepInstance(step->Cmd());
            if (brain != nullptr && command != nullptr) Process(*command, *step, *brain);
        }
    }
}

// ---- Parameters ----

QelAILibVornAgent* QelAIStateStepVornAgent::AgentOf(const QelBrainData& brain) {
    return brain.m_ConstData ? QelAILibVornAgent::FromAgentObject(brain.m_ConstData->m_AgentObject) : nullptr;
}

// The lookup uses this command's own code, so two commands can share a parameter name and still
// have different defaults.
const QelAIStateStepDataValue& QelAIStateStepVornAgent::GetValue(std::string_view name, const QelAIStateStep& step) const {
    return QelStateStepInterface::GetAIStateStepDataValue(GetQelCmd(), name, step);
}

std::string QelAIStateStepVornAgent::GetString(std::string_view name, const QelAIStateStep& step) const {
    const QelAIStateStepDataValue& v = GetValue(name, step);
    if (const auto* text = std::get_if<std::string>(&v.Obj())) return *text;
    return v.ToString();
}

// The value holds one type at a time, so the order of the tests does not matter. Whole numbers
// beyond 24 bits lose precision: 16777217 reads as 16777216.
float QelAIStateStepVornAgent::GetFloat(std::string_view name, const QelAIStateStep& step) const {
    const QelAIStateStepDataValue::Value& v = GetValue(name, step).Obj();
    if (const auto* f = std::get_if<float>(&v)) return *f;
    if (const auto* i = std::get_if<int32_t>(&v)) return static_cast<float>(*i);
    if (const auto* b = std::get_if<bool>(&v)) return *b ? 1.0f : 0.0f;
    return 0.0f;
}

int QelAIStateStepVornAgent::GetInt(std::string_view name, const QelAIStateStep& step) const {
    const QelAIStateStepDataValue::Value& v = GetValue(name, step).Obj();
    if (const auto* i = std::get_if<int32_t>(&v)) return *i;
    // 2.9 gives 2 and -2.9 gives -2. The comparisons are negated so that NaN, which fails every
    // ordering test, is caught by the first one and yields 0, while -3e9 yields INT32_MIN.
    if (const auto* f = std::get_if<float>(&v)) {
        // Truncated toward zero; out-of-range numbers are clamped rather than left undefined.
        if (!(*f > -2147483648.0f)) return *f < 0 ? INT32_MIN : 0;
        // 2147483648 is one above INT32_MAX and is exact as a float; the next float below it is
        // 2147483520, so whatever passes this test fits the cast.
        if (!(*f < 2147483648.0f)) return INT32_MAX;
        return static_cast<int>(*f);
    }
    if (const auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    return 0;
}

// Anything but zero is true, without truncation: 0.4 is true here although GetInt reads it as 0.
bool QelAIStateStepVornAgent::GetBool(std::string_view name, const QelAIStateStep& step) const {
    const QelAIStateStepDataValue::Value& v = GetValue(name, step).Obj();
    if (const auto* b = std::get_if<bool>(&v)) return *b;
    if (const auto* i = std::get_if<int32_t>(&v)) return *i != 0;
    if (const auto* f = std::get_if<float>(&v)) return *f != 0;
    return false;
}

// ---- Commands ----

void QelAIStateStepVornAgent_UsePrefab::Process(QelAIStateStep& data, QelBrainData& brainData) {
    QelAILibVornAgent* agent = AgentOf(brainData);
    if (agent == nullptr) return;
    std::string name = GetString("prefab", data);
    auto type = static_cast<eQelModelType>(GetInt("type", data));
    std::string overrideName;
    eQelModelType overrideType = eQelModelType::None;
    // The override replaces name and type together, and only when the agent reports one; otherwise
    // the step's own pair goes on to the name lookup.
    if (agent->GetModelNameAndTypeOverride(&brainData, name, type, overrideName, overrideType)) {
        name = overrideName;
        type = overrideType;
    }
    // m_ConstData needs no check here: AgentOf returns an agent only when it is set.
    const std::string final = agent->GetModelName(type, name, brainData.m_ConstData->m_SpawnStruct.m_Level, 0);
    agent->UsePrefab(final, type, &brainData);
}

// Transform, animation component and clip are checked in turn, and the first one missing ends the
// call with the current animation left as it was.
void QelAIStateStepVornAgent_PlayAnimation_CrossFadeAnimation::PlayAnimation(const QelAIStateStep& data,
                                                                             QelAILibVornAgent& agent,
                                                                             bool crossfade) const {
    const std::string path = GetString("model", data);
    const std::string clip = GetString("anim", data);
    plat::Transform* t = agent.FindTransform(path);
    if (t == nullptr) return;
    plat::Animation* animation = t->GetGameObject().GetComponent<plat::Animation>();
    if (animation == nullptr || !animation->HasClip(clip)) return;
    if (crossfade) {
        animation->CrossFade(clip);
    } else {
        animation->Play(clip);
    }
}

void QelAIStateStepVornAgent_PlayAnimation::Process(QelAIStateStep& data, QelBrainData& brainData) {
    if (QelAILibVornAgent* agent = AgentOf(brainData)) PlayAnimation(data, *agent, false);
}

void QelAIStateStepVornAgent_CrossFadeAnimation::Process(QelAIStateStep& data, QelBrainData& brainData) {
    if (QelAILibVornAgent* agent = AgentOf(brainData)) PlayAnimation(data, *agent, true);
}

void QelAIStateStepVornAgent_PlayEffect::Process(QelAIStateStep& data, QelBrainData& brainData) {
    QelAILibVornAgent* agent = AgentOf(brainData);
    if (agent == nullptr) return;
    // Seven values come from the step and the state name from the brain at this moment; the
    // remaining arguments are constants that a step cannot change.
    agent->PlayEffect(GetString("name", data), GetString("dummy", data), plat::Vec3::Zero(), plat::Quat::Identity(),
                      GetBool("world", data), GetFloat("duration", data), GetBool("state_stop", data),
                      GetBool("can_be_paused", data), brainData.m_StaticStruct.m_InfoStruct.m_StateName,
                      GetInt("max", data), 0, plat::Vec3::Zero(), nullptr, nullptr);
}

// The number is cast to the animation type without a range check, and a text parameter arrives as
// 0.
void QelAIStateStepVornAgent_MecanimPlayAnimation::Process(QelAIStateStep& data, QelBrainData& brainData) {
    if (QelAILibVornAgent* agent = AgentOf(brainData)) agent->PlayAnimation(static_cast<eQelAnimationType>(GetInt("anim", data)));
}

void QelAIStateStepVornAgent_SetHurtPos::Process(QelAIStateStep& data, QelBrainData& brainData) {
    if (QelAILibVornAgent* agent = AgentOf(brainData)) agent->SetHurtPosition(GetString("dummy", data));
}

void QelAIStateStepVornAgent_SetAmmoPos::Process(QelAIStateStep& data, QelBrainData& brainData) {
    if (QelAILibVornAgent* agent = AgentOf(brainData)) agent->SetAmmoPosition(GetString("dummy", data));
}

void QelAIStateStepVornAgent_PlaySound::Process(QelAIStateStep& data, QelBrainData& brainData) {
    // These defaults reach PlaySound for brain kinds not handled below, and also when the cast
    // shows that the object is not of the class its type announces.
    int64_t player = -1;
    float volume = 1.0f;
    switch (brainData.TypeAI()) {
        case eQelAIType::Unit:
            if (const auto* unit = dynamic_cast<const QelBrainData_Unit*>(&brainData)) {
                player = unit->m_DynamicStruct.m_PlayerBrain.m_BrainId;
                const eQelAIState state = unit->m_StaticStruct.m_InfoStruct.m_StateName;
                if (state == eQelAIState::Atk || state == eQelAIState::Shoot) volume = 0.6f;
            }
            break;
        case eQelAIType::Ammo:
            if (const auto* ammo = dynamic_cast<const QelBrainData_Ammo*>(&brainData)) {
                player = ammo->m_DynamicStruct.m_PlayerBrain.m_BrainId;
            }
            break;
        default:
            break;
    }
    // Only the unit case lowers the volume, so a projectile's sound plays at 1.0 even while its
    // owner is attacking.
    if (QelAILibVornAgent* agent = AgentOf(brainData)) {
        agent->PlaySound(static_cast<eQelSfxType>(GetInt("type", data)), GetString("sfx", data), player, volume);
    }
}
