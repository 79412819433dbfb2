// The unit agent: start, placement with hops, bump and wobble, the event table, the level ring,
// stun, shield, summon and tile effects, the death sink, the see-through swap and turning.
#include "scene/agents/QelAILibVornAgent_Unit.h"

#include <algorithm>
#include <cmath>

#include "config/ConfigLibInterface.h"
#include "platform/anim/Animation.h"
#include "platform/assets/Asset.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "scene/agents/AgentEffect.h"
#include "scene/agents/QelAILibVornAgentModelRoot.h"
#include "scene/agents/QelAILibVornAgent_Player.h"
#include "scene/assets/QelAssetBundleManager.h"
#include "scene/assets/QelPrefabLoader.h"
#include "scene/assets/QelStage.h"
#include "scene/bridge/QelExtensions.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"

using Event = QelDelegateCenter::Event;

namespace {

// Until the client has installed HandleEvent the event is simply dropped, so nothing here may
// depend on the client having received it.
void Forward(Event ev, QelBrainData* brain, std::any obj, int64_t p1, int64_t p2, int64_t p3) {
    if (QelExtensions::HandleEvent) QelExtensions::HandleEvent(ev, brain, std::move(obj), p1, p2, p3);
}

const TableUnit::TableUnitData* UnitRow(const QelBrainConstData& constData) {
    // The pointer form of any_cast matches the stored type exactly and gives null for anything
    // else, so a brain whose config is not a const unit row pointer yields null here instead of
    // throwing. Callers must handle null in either case.
    const auto* row = std::any_cast<const TableUnit::TableUnitData*>(&constData.m_InputStruct.m_ConfigData);
    return row != nullptr ? *row : nullptr;
}

plat::Quat LookAlong(const QelVector2& direction) {
    return plat::Quat::LookRotation(QelExtensions::ToVector3(direction));
}

}  // namespace

QelAILibVornAgent_Unit::QelAILibVornAgent_Unit() = default;

// Goes from the unit's player brain to its const data, then to the agent object recorded there. It
// answers null if the brain or its const data is missing, or if the agent found is not a player
// agent, so each caller checks the result.
QelAILibVornAgent_Player* QelAILibVornAgent_Unit::PlayerAgentOf(const QelBrainData_Unit& unit) {
    const QelBrainData_Player* player = unit.PlayerBrain();
    if (player == nullptr || !player->m_ConstData) return nullptr;
    return dynamic_cast<QelAILibVornAgent_Player*>(QelAILibVornAgent::FromAgentObject(player->m_ConstData->m_AgentObject));
}

std::string QelAILibVornAgent_Unit::GetModelName(eQelModelType, const std::string& itemName, int level, int) {
    // Integer division drops the remainder: 300 becomes level 3, 250 becomes 2, and levels below
    // 100 stay as they are. Both name sources below get the reduced level.
    if (level >= 100) level /= 100;
    if (ModelNameHandler) {
        if (const TableUnit::TableUnitData* row = UnitRow(BrainConstData())) {
            std::string name = ModelNameHandler(*row, level);
            if (!name.empty()) return name;
        }
    }
    return ConfigLibInterface::Instance().GetTableModelUnitData().GetModelName(itemName, level, 0);
}

float QelAILibVornAgent_Unit::Now() const { return GetEngine().Time().Time(); }

plat::SphereCollider* QelAILibVornAgent_Unit::Collider() {
    if (!m_collder) m_collder = GetGameObject().GetComponentInChildren<plat::SphereCollider>();
    return m_collder.Get();
}

int QelAILibVornAgent_Unit::PlayEffect(const std::string& effectName, const std::string& dummyName,
                                       plat::Vec3 positionOffset, plat::Quat localRotation, bool worldspace,
                                       float duration, bool stopWhenSwitchState, bool canBePaused,
                                       eQelAIState stateName, int maxEffectCount, float delay, plat::Vec3 dir,
                                       EffectCreated onEffectCreated, plat::Transform* effectAnchor) {
    return QelAILibVornAgent::PlayEffect(effectName, dummyName, positionOffset, localRotation, worldspace, duration,
                                         stopWhenSwitchState, canBePaused, stateName, maxEffectCount, delay, dir,
                                         std::move(onEffectCreated), effectAnchor);
}

// ---- Start ----

void QelAILibVornAgent_Unit::OnStart(QelBrainData* brain) {
    auto* unit = dynamic_cast<QelBrainData_Unit*>(brain);
    if (unit == nullptr) {
        plat::Log::Warning("brain null when start");
        return;
    }
    // The positions written later are local ones, so they count from the player agent's transform.
    // Without that parent the unit still starts and only logs a warning.
    if (QelAILibVornAgent_Player* player = PlayerAgentOf(*unit)) {
        MyTransform().SetParent(&player->MyTransform(), false);
    } else {
        plat::Log::Warning("unit " + std::to_string(BrainId()) + " started without its player's agent; it stays where it was made");
    }
    const eSide side = BrainConstData().m_SpawnStruct.m_Side;
    // Only a first facing: once the model exists, UpdateTransform turns the agent along the
    // brain's direction. Units of other sides keep the rotation they were made with.
    if (side == eSide::Player) MyTransform().SetLocalRotation(plat::Quat::LookRotation({0, 0, 1}));
    if (side == eSide::Enemy) MyTransform().SetLocalRotation(plat::Quat::LookRotation({0, 0, -1}));
    m_collder = GetGameObject().GetComponentInChildren<plat::SphereCollider>();
    levelBrain = QelBrainData_Level::GetLevelBrain(ContextObj());
    // The dispatcher is given this agent itself as listener, and OnDestroy takes the registration
    // back.
    if (InputDispatcher* dispatcher = InputDispatcher::CreateInstance()) dispatcher->RegTouchListener(this);
    if (side == eSide::Player) PlayLvFx(unit);
    RefreshGridEft(unit->PlayerBrain());
}

// ---- Level ring, shield, tile ----

void QelAILibVornAgent_Unit::PlayLvFx(const QelBrainData_Unit* unit) {
    if (unit == nullptr) return;
    const TableUnit::TableUnitData* row = unit->TableConfig();
    // Leaves before the id is cleared, so for these units m_LevelEffectId keeps its value.
    if (row != nullptr && row->Ref().m_Id > 10000) return;
    m_LevelEffectId = 0;
    const int level = unit->m_ConstData->m_SpawnStruct.m_Level;
    if (level != 2 && level != 3) return;
    // The level is part of the effect name, so level 2 plays fx_UnitLevel2. The duration is long
    // enough that the ring in practice ends through StopEffect, at BattleStart or BrainDel, which
    // is why its uid is kept.
    m_LevelEffectId = PlayEffect("fx_UnitLevel" + std::to_string(level), "root", {}, plat::Quat::Identity(), false,
                                 100000, false, false, eQelAIState::None, 5, 0, {}, nullptr, nullptr);
}

void QelAILibVornAgent_Unit::SwitchLvFx(bool show) {
    if (m_LevelEffectId <= 0) return;
    if (plat::Transform* ring = GetEffectTransformByUId(m_LevelEffectId)) ring->GetGameObject().SetActive(show);
}

void QelAILibVornAgent_Unit::PlayEternalFx() {
    // A stored uid alone does not prove that the shield is still showing, since the effect is
    // played for 100 s. Only a uid that still finds its effect blocks a second shield.
    if (curEternalFx > 0 && GetAgentEffectByUId(curEternalFx) != nullptr) return;
    curEternalFx = PlayEffect("fx_EternalShield", "root", {}, plat::Quat::Identity(), false, 100, false, true,
                              eQelAIState::None, 5, 0, {}, nullptr, nullptr);
}

void QelAILibVornAgent_Unit::StopEternalFx() {
    // The break effect belongs to a shield that was played; without one, nothing happens. Clearing
    // the uid at the end makes a second EternalBreak do nothing and lets PlayEternalFx start
    // afresh.
    if (curEternalFx <= 0) return;
    PlayEffect("fx_EternalBreak", "root", {}, plat::Quat::Identity(), false, 2, false, true, eQelAIState::None, 5, 0,
               {}, nullptr, nullptr);
    StopEffect(curEternalFx);
    curEternalFx = 0;
}

void QelAILibVornAgent_Unit::RefreshGridEft(const QelBrainData_Player* player) {
    const eSide side = BrainConstData().m_SpawnStruct.m_Side;
    // A null player counts as not outside, so calling with null removes an existing tile. The same
    // goes for units that are neither on the player's nor on the enemy's side.
    const bool outside = player != nullptr && (side == eSide::Player || side == eSide::Enemy) &&
                         !QelAILibInterface::IsUnitInsideBoardRange(BrainId(), *player);
    if (!outside) {
        if (plat::GameObject* tile = mGridEffect.Get()) GetEngine().Destroy(tile);
        mGridEffect.Reset();
        return;
    }
    // The tile is a child of the agent and moves with it, so repeated calls while the unit stays
    // outside keep the one already there.
    if (mGridEffect) return;
    plat::GameObject* tile = QelPrefabLoader::GetEffect("fx_TileHighlight", MyTransform().Position(),
                                                        plat::Quat::Identity(), &MyTransform());
    if (tile == nullptr) return;
    // A pooled object comes back where it was parked: it is placed here in every case.
    tile->GetTransform().SetParent(&MyTransform(), false);
    tile->GetTransform().SetLocalPosition({-0.5f, 0, -0.5f});
    tile->GetTransform().SetLocalRotation(plat::Quat::Identity());
    if (plat::Transform* first = tile->GetTransform().Child(0)) {
        if (auto* renderer = first->GetGameObject().GetComponent<plat::MeshRenderer>()) {
            if (std::shared_ptr<plat::Material> material = renderer->GetMaterial()) material->SetMainColor({1, 0, 0, 0.5f});
        }
    }
    mGridEffect = tile;
}

void QelAILibVornAgent_Unit::JumpFromBench(plat::Vec3 benchPos) {
    // Only records the hop. UpdateTransform plays it on the following frames, ahead of any
    // movement of the brain, for as long as m_JumpDuration is above 0.
    m_JumpSrc = benchPos;
    m_JumpDuration = kBenchJumpTime;
    m_JumpTimer = 0;
}

// ---- Per frame ----

void QelAILibVornAgent_Unit::OnUpdate(QelBrainData* brain) {
    auto* unit = dynamic_cast<QelBrainData_Unit*>(brain);
    if (unit == nullptr) return;
    CheckClickWait();
    levelBrain = QelBrainData_Level::GetLevelBrain(unit->Context());
    const eQelAIState levelState =
        levelBrain != nullptr ? levelBrain->m_StaticStruct.m_InfoStruct.m_StateName : eQelAIState::None;
    // Once the level is in Run, a drag in progress is given up. Clearing the binding here, before
    // the check further down, lets the unit follow its brain again in this same frame, and the two
    // -1 values tell the client that no cell is under the finger.
    if (levelState == eQelAIState::Run && levelState != lastLevelState && m_boundTouch != nullptr) {
        m_boundTouch = nullptr;
        Forward(Event::UnitTouchBoardMove, unit, std::any(), -1, -1, 0);
    }
    // Comes before UpdateTransform, which is skipped while a touch is bound; a stale binding left
    // in place would keep the unit from following its brain.
    if (m_boundTouch != nullptr && (m_boundTouch->Owner != this || m_boundTouch->IsEnded())) DropStaleBinding();
    if (m_boundTouch == nullptr) UpdateTransform(*unit);
    UpdateSummonState(*unit);
}

void QelAILibVornAgent_Unit::UpdateTransform(QelBrainData_Unit& unit) {
    // Nothing is placed or turned until the model exists. After that the first matching case wins:
    // bench hop, run to the next cell, throw while stunned, or standing still.
    if (ModelTransform() == nullptr) return;
    const QelDynamicBrainStruct_Unit& d = unit.m_DynamicStruct;
    const plat::Vec3 position = QelExtensions::ToVector3(d.m_Position);
    const eQelAIState state = unit.m_StaticStruct.m_InfoStruct.m_StateName;
    QelVector2 next;
    if (m_JumpDuration > 0) {
        // The timer starts at 0 and grows after each call. With frames of 0.1 s it passes 0, 0.1,
        // 0.2, 0.3 and 0.4; the last is above 0.33, so UpdateJump answers false and the hop ends.
        // The position blend is cleared on every frame before that.
        if (UpdateJump(m_JumpSrc, position, m_JumpTimer, m_JumpDuration, -1)) {
            ClearTransformPositionBlendInfo();
        } else {
            m_JumpDuration = 0;
        }
        m_JumpTimer += GetEngine().Time().DeltaTime();
    } else if (state == eQelAIState::Run && unit.GetNextGridPosition(next)) {
        // The answer is not needed here, because the brain's own state decides when the run ends.
        UpdateJump(position, QelExtensions::ToVector3(next), d.m_RunTimer.floatValue(), d.m_RunDuration.floatValue(), -1);
    } else if (state == eQelAIState::Stun && d.m_RunDuration > QelFloat() && unit.GetNextGridPosition(next)) {
        // Thrown by a skill.
        UpdateJump(position, QelExtensions::ToVector3(next), d.m_RunTimer.floatValue(), d.m_RunDuration.floatValue(), 3.0f);
    } else {
        // Zero means that no hop is under way. Without this reset the next hop would measure its
        // time from the start of an earlier one and appear at its end at once.
        m_UpdateJumpStart = 0;
        MyTransform().SetLocalPosition(BlendTransformPosition(position));
        // A bump advances only in this branch, so it pauses while the unit hops or is dragged. The
        // wobble is added only above the ground; at height 0 the model rests at 0.
        UpdatePopupHeight();
        float height = m_PopupHeight;
        if (height > 0) height += Wobble(m_PopupShake, Now());
        SetModelHeight(height);
    }
    MyTransform().SetLocalRotation(BlendTransformRotation(LookAlong(d.m_Direction)));
}

void QelAILibVornAgent_Unit::SetModelHeight(float height) {
    plat::Transform* model = ModelTransform();
    if (model == nullptr) return;
    // Only the model's local height changes, while the agent's own transform stays on the ground
    // path. Hops, bumps and sinking all write this one value, so the last writer in a frame wins.
    const plat::Vec3 local = model->LocalPosition();
    model->SetLocalPosition({local.x, height, local.z});
}

bool QelAILibVornAgent_Unit::UpdateJump(plat::Vec3 src, plat::Vec3 dst, float runTimer, float runDuration, float maxHeight) {
    // Also guards the divisions by runDuration and by half further down.
    if (runTimer < 0 || runDuration == 0) return false;
    if (maxHeight < 0) {
        const TableUnit::TableUnitData* row = UnitRow(BrainConstData());
        maxHeight = row != nullptr && row->Ref().m_UnitType == eUnitType::Rogue ? 2.0f : 1.0f;
    }
    const float now = Now();
    // The start is dated back by the time already run, and from then on the engine clock drives
    // the hop, so it advances even in frames where the simulation's timer stands still. First seen
    // at time 50.0 with a timer of 0.1, the start is 49.9; at 50.02 the elapsed time is 0.12.
    if (m_UpdateJumpStart == 0) m_UpdateJumpStart = now - runTimer;
    const float elapsed = now - m_UpdateJumpStart;
    const float half = runDuration * 0.5f;
    if (elapsed > half) ClearTransformPositionBlendInfo();
    // Holds the agent at dst if the engine clock runs past the duration before the caller stops
    // the hop.
    const float t = std::min(elapsed, runDuration);
    MyTransform().SetLocalPosition(plat::Vec3::Lerp(src, dst, t / runDuration));
    if (ModelTransform() != nullptr) {
        // A parabola, with k going from 1 through 0 to -1. For a duration of 0.4 and a height of
        // 2, t = 0 gives 0, t = 0.1 gives k = 0.5 and height 1.5, t = 0.2 gives the full 2, and t
        // = 0.4 is back at 0.
        const float k = (half - t) / half;
        SetModelHeight(maxHeight * (1 - k * k));
    }
    // Tests the caller's timer, not the elapsed time used for the motion; the bench hop relies on
    // this answer to end itself.
    return runTimer <= runDuration;
}

void QelAILibVornAgent_Unit::Popup(float initSpeed, float shake) {
    m_PopupSpeed = initSpeed;
    // UpdatePopupHeight ignores a height of 0, so a unit on the ground needs this small lift for
    // the bump to begin. A unit already in the air keeps its height and only gets the new speed.
    if (m_PopupHeight == 0) m_PopupHeight = 0.01f;
    m_PopupShake = shake;
}

void QelAILibVornAgent_Unit::UpdatePopupHeight() {
    if (m_PopupHeight <= 0) return;
    const float dt = GetEngine().Time().DeltaTime();
    // Speed changes before height: from 0.01 with speed 6 and a frame of 0.1 s, the speed drops to
    // 4 and the height becomes 0.41. Clamping at 0 is what ends the bump, since the next call
    // returns early.
    m_PopupSpeed -= dt * PopupG;
    m_PopupHeight = std::max(m_PopupHeight + m_PopupSpeed * dt, 0.0f);
}

float QelAILibVornAgent_Unit::Wobble(float amplitude, float time) {
    // Also keeps fmod from dividing by zero. With amplitude 0.2 the result is 0 at time 0, 0.1 at
    // 0.05, 0.2 at 0.1, 0.1 at 0.15 and 0 again at 0.2.
    if (amplitude <= 0) return 0;
    return amplitude - std::fabs(std::fmod(2 * time, 2 * amplitude) - amplitude);
}

// ---- Events ----

void QelAILibVornAgent_Unit::OnEvent(QelBrainData* brain, Event ev, const std::any& obj, int64_t p1, int64_t p2,
                                     int64_t p3) {
    // Null when the brain is not a unit brain; the cases that read the unit test it first.
    auto* unit = dynamic_cast<QelBrainData_Unit*>(brain);
    switch (ev) {
        case Event::StateChange: {
            // p1 carries the state entered and p2 the state left, and one event can matter for
            // both: the stun effect starts on entering Stun and stops on leaving it.
            const auto now = static_cast<eQelAIState>(p1);
            const auto before = static_cast<eQelAIState>(p2);
            if (now == eQelAIState::Die) {
                if (plat::Transform* model = ModelTransform()) model->GetGameObject().SetActive(true);
                if (QelAILibVornAgentModelRoot* root = ModelRoot()) {
                    if (plat::Animator* animator = root->Animator()) animator->SetSpeed(1);
                }
            }
            // m_StunType comes from BuffAdded, so that event must arrive before the change to Stun
            // for the effect to show. The uid test prevents a second effect while one is held.
            if (now == eQelAIState::Stun && m_StunnedEffectUid <= 0 && m_StunType == eStunType::StunWithEffect) {
                const TableUnit::TableUnitData* row = UnitRow(BrainConstData());
                const float height = row != nullptr ? row->Ref().m_Height : 0.0f;
                // Sits 0.2 above the height in the unit's row: a height of 1.5 gives 1.7, and
                // without a row it is 0.2.
                m_StunnedEffectUid = PlayEffect("fx_Stunned", "root", {0, height + 0.2f, 0}, plat::Quat::Identity(), false,
                                                100, false, true, eQelAIState::None, 5, 0, {}, nullptr, nullptr);
            }
            if (before == eQelAIState::Stun && m_StunnedEffectUid > 0) {
                StopEffect(m_StunnedEffectUid);
                m_StunnedEffectUid = 0;
            }
            // The client gets an empty payload here, whatever obj held.
            Forward(ev, brain, std::any(), p1, p2, p3);
            break;
        }
        case Event::HpChange: {
            // The payload must be stored as a pointer to const; any other type, even the non-const
            // pointer, gives null, and the damage is then forwarded without being credited.
            const auto* attacker = std::any_cast<const QelBrainConstData*>(&obj);
            if (unit != nullptr && attacker != nullptr && *attacker != nullptr &&
                (*attacker)->m_SpawnStruct.m_Side == eSide::Player) {
                QelAILibVornAgent_Player* player = PlayerAgentOf(*unit);
                // Credits the damage only if the attacker is on the player's side and the damaged
                // unit's player agent is the local one. p1 is a scaled fixed-point amount and has
                // to be converted first.
                if (player != nullptr && player->IsMe()) player->AddUnitDamage(**attacker, QelFloat::FromScaledValue(p1));
            }
            Forward(ev, brain, obj, p1, p2, p3);
            break;
        }
        case Event::BrainDel:
            if (m_LevelEffectId > 0) StopEffect(m_LevelEffectId);
            m_LevelEffectId = 0;
            // DestroyAgent reads this mark, so the event must come before it. A unit removed with
            // hit points left stays at DontSink and disappears without sinking.
            if (unit != nullptr && unit->Hp() <= QelFloat()) m_SinkState = eSinkState::GonnaSink;
            break;
        case Event::BuffAdded: {
            // Here the payload must be a non-const brain pointer. If it is not, or if the brain is
            // no skill or has no row, the event is ignored.
            const auto* object = std::any_cast<QelBrainData*>(&obj);
            const auto* skill = object != nullptr ? dynamic_cast<const QelBrainData_Skill*>(*object) : nullptr;
            const TableSkillData* row = skill != nullptr ? skill->TableConfig() : nullptr;
            if (row == nullptr) break;
            const eSkillId id = row->Ref().SkillId;
            // With gravity 20, a speed of 6 lifts the model about 0.9 (36 / 40) for roughly 0.6 s.
            // The 12 below gives about 3.6 for 1.2 s, with a wobble on top.
            if (id == eSkillId::RavageDebuff || id == eSkillId::BurrowStrikeDebuff) Popup(6, 0);
            if (id == eSkillId::WalrusPunchDebuff) Popup(12, 0.2f);
            // Buffs without a stun type leave the remembered one alone, so they cannot cancel the
            // effect of a stun about to begin.
            if (row->Ref().BuffStun != eStunType::None) m_StunType = row->Ref().BuffStun;
            break;
        }
        case Event::BattleStart:
            if (m_LevelEffectId > 0) StopEffect(m_LevelEffectId);
            Forward(ev, brain, obj, p1, p2, p3);
            break;
        case Event::MpChange:
        case Event::UnitLvUp:
        case Event::UnitSpawn:
        case Event::Channel:
        case Event::PlayFX:
        case Event::CriticalDamage:
            Forward(ev, brain, obj, p1, p2, p3);
            break;
        case Event::EternalBreak:
            StopEternalFx();
            break;
        default:
            break;
    }
}

// ---- Summon ----

void QelAILibVornAgent_Unit::OnEnemySummon(const QelBrainData_Unit* unit) {
    if (unit == nullptr || !unit->m_ConstData) return;
    const QelSpawnStruct& spawn = unit->m_ConstData->m_SpawnStruct;
    if (spawn.m_Side == eSide::Player) return;
    const TableUnit::TableUnitData* row = unit->TableConfig();
    if (row != nullptr && row->Ref().m_Id > 9999) return;
    if (spawn.m_Level < 1 || spawn.m_Level > 3) return;
    summonState = 1;
    summonTime = Now();
    // Each unit draws its own delay, so units summoned together do not all appear in the same
    // frame. UpdateSummonState takes over from here.
    summonFxTime = plat::Cosmetic().Range(0.05f, 0.35f);
}

void QelAILibVornAgent_Unit::UpdateSummonState(QelBrainData_Unit& unit) {
    const int64_t playerId = unit.m_DynamicStruct.m_PlayerBrain.m_BrainId;
    if (summonState == 1) {
        // Repeated on every frame of state 1, because the model root may only turn up after the
        // summon began.
        if (QelAILibVornAgentModelRoot* root = ModelRoot()) root->GetGameObject().SetActive(false);
        if (Now() - summonTime > summonFxTime) {
            PlayEffect("fx_SummonUnit_" + std::to_string(unit.m_ConstData->m_SpawnStruct.m_Level), "root", {},
                       plat::Quat::Identity(), true, 5, false, true, eQelAIState::None, 5, 0, {}, nullptr, nullptr);
            PlaySound(eQelSfxType::Unit, "SummonUnit_1", playerId, 1);
            summonState = 2;
            // The clock restarts for the second wait. With a random delay of 0.2 s, the model is
            // shown about 1.7 s after OnEnemySummon.
            summonTime = Now();
        }
    } else if (summonState == 2) {
        QelAILibVornAgentModelRoot* root = ModelRoot();
        // If the time is up but there is no model root yet, state 2 simply goes on, so the client
        // hears OnEnemyUnitShow only once there is a model to show.
        if (Now() - summonTime > kSummonShowTime && root != nullptr) {
            PlaySound(eQelSfxType::Unit, "SummonUnit_2", playerId, 1);
            root->GetGameObject().SetActive(true);
            summonState = 0;
            Forward(Event::OnEnemyUnitShow, &unit, std::any(), 0, 0, 0);
        }
    }
}

// ---- Death ----

void QelAILibVornAgent_Unit::DestroyAgent() {
    if (!ModelNameHandler) {
        QelAILibVornAgent::DestroyAgent();
        return;
    }
    switch (m_SinkState) {
        case eSinkState::GonnaSink:
            // Set before the routine starts, so that further calls during the sinking fall into
            // the Sinking case and neither restart it nor cut it short.
            m_SinkState = eSinkState::Sinking;
            StartRoutine("_Sink", SinkRoutine());
            break;
        case eSinkState::Sinking:
            break;
        case eSinkState::DontSink:
            QelAILibVornAgent::DestroyAgent();
            break;
    }
}

plat::Routine QelAILibVornAgent_Unit::SinkRoutine() {
    const float start = Now();
    co_await plat::EndOfFrame();
    for (;;) {
        const float elapsed = Now() - start;
        if (elapsed >= kSinkTime || ModelTransform() == nullptr) {
            // Must be the base version: this class's own DestroyAgent does nothing in the Sinking
            // state, and the agent would stay forever. Losing the model ends the wait early, as
            // there is nothing left to lower.
            QelAILibVornAgent::DestroyAgent();
            co_return;
        }
        // Depth grows evenly with time: 0.6 s gives about -0.2, and the end at 1.2 s is near -0.4.
        SetModelHeight(elapsed * -kSinkSpeed);
        co_await plat::EndOfFrame();
    }
}

void QelAILibVornAgent_Unit::OnDestroy() {
    if (InputDispatcher* dispatcher = InputDispatcher::Instance()) dispatcher->UnRegTouchListener(this);
    QelAILibVornAgent::OnDestroy();
    // Forward is not used because there is no brain to pass any more; the client identifies the
    // unit by the id in p1.
    if (QelExtensions::HandleEvent) QelExtensions::HandleEvent(Event::AgentDestroy, std::any(), std::any(), BrainId(), 0, 0);
}

// ---- See-through swap ----

void QelAILibVornAgent_Unit::SwitchTransparent(bool setTrans) {
    // The counter is a member shared by all runs, so it is reset to give each request its full 30
    // frames of waiting for the model.
    renderWaitFrames = 0;
    StartRoutine("_SwitchTransparent", TransparentRoutine(setTrans));
}

plat::Routine QelAILibVornAgent_Unit::TransparentRoutine(bool setTrans) {
    while (ModelRoot() == nullptr && renderWaitFrames < 30) {
        ++renderWaitFrames;
        co_await plat::NextFrame();
    }
    QelAILibVornAgentModelRoot* root = ModelRoot();
    if (root == nullptr || root->Renderers().empty()) co_return;
    // The originals are captured once, before the first change below. Capturing again after a swap
    // would store the see-through look as the original. A run that left earlier for want of a
    // model has not set the flag, so a later one can still capture.
    if (!initedRenderer) {
        initedRenderer = true;
        transpanrentShader = plat::Shader::Find(GetEngine(), "Custom/Rimlight_Alpha");
        for (const plat::Ref<plat::Renderer>& renderer : root->Renderers()) {
            auto* skinned = dynamic_cast<plat::SkinnedMeshRenderer*>(renderer.Get());
            if (skinned == nullptr) continue;
            skinnedRenderers.emplace_back(skinned);
            for (const std::shared_ptr<plat::Material>& material : skinned->GetMaterials()) {
                originShaders.push_back(material->Shader());
                originShaderColors.push_back(material->MainColor());
                // Each material adds one entry to all three lists, so a single index finds its
                // shader, colour and outline. The 0 keeps the place of a material without the
                // property.
                originShaderParams.push_back(material->HasProperty("_Outline") ? material->GetFloat("_Outline") : 0.0f);
            }
        }
    }
    if (skinnedRenderers.empty()) co_return;
    std::size_t index = 0;
    for (const plat::Ref<plat::SkinnedMeshRenderer>& ref : skinnedRenderers) {
        plat::SkinnedMeshRenderer* renderer = ref.Get();
        if (renderer == nullptr) continue;
        for (const std::shared_ptr<plat::Material>& material : renderer->GetMaterials()) {
            if (setTrans) {
                // If the shader was not found, the materials keep their own and only the queue and
                // colour change.
                if (transpanrentShader) material->SetShader(transpanrentShader->Name());
                material->SetRenderQueue(3010);
                if (material->HasProperty("_Color")) material->SetMainColor({1, 1, 1, 0.5f});
            } else if (index < originShaders.size()) {
                material->SetShader(originShaders[index]);
                material->SetMainColor(originShaderColors[index]);
                if (material->HasProperty("_Outline")) material->SetFloat("_Outline", originShaderParams[index]);
            }
            ++index;
        }
    }
}

// ---- Turning and effect objects ----

void QelAILibVornAgent_Unit::UpdateTransformRotation(const QelVector2& direction) {
    if (direction != m_UpdateRotationLastDir) {
        m_UpdateRotationLastDir = direction;
        m_UpdateRotationTimer = 0;
    } else if (m_UpdateRotationTimer >= 1.2f) {
        return;
    }
    const float dt = GetEngine().Time().DeltaTime();
    m_UpdateRotationTimer += dt;
    const plat::Vec3 to = QelExtensions::ToVector3(direction);
    // A zero direction has no angle; atan2 would answer 0 and turn the unit toward +z.
    if (to.x == 0 && to.z == 0) return;
    constexpr float kDegrees = 57.29578f;
    const float target = std::atan2(to.x, to.z) * kDegrees;
    const float current = MyTransform().EulerAngles().y;
    // Brings the difference into -180 to 180 so that the unit turns the shorter way: from 350 to
    // 10 the raw -340 becomes 20. With a frame of 0.02 s, the step is then limited to 3.6 degrees.
    const float delta = std::remainder(target - current, 360.0f);
    const float step = std::clamp(delta, -180.0f * dt, 180.0f * dt);
    MyTransform().SetRotation(plat::Quat::Euler({0, current + step, 0}));
}

void QelAILibVornAgent_Unit::LoadEffect(plat::Ref<plat::Transform>& effect, const std::string& name, float) {
    if (effect) return;
    plat::GameObject* object = nullptr;
    // The stage's cache is asked first, and a new object is made from the Skill bundle only if it
    // has none. If both fail, effect stays empty and a later call tries again.
    if (QelStage* stage = QelStage::Instance()) object = stage->GetEffectFromCache(name);
    if (object == nullptr) {
        QelAssetBundleManager* bundles = QelAssetBundleManager::Instance();
        QelAssetBundle* bundle = bundles != nullptr ? bundles->GetBundle("Skill") : nullptr;
        if (std::shared_ptr<plat::Template> prefab = bundle != nullptr ? bundle->LoadPrefab(name) : nullptr) {
            object = &plat::Instantiate(GetEngine(), *prefab);
        }
    }
    if (object == nullptr) return;
    object->GetTransform().SetParent(&MyTransform(), false);
    object->GetTransform().SetLocalPosition({0, 0, 1});
    effect = &object->GetTransform();
}

void QelAILibVornAgent_Unit::UnloadEffect(plat::Ref<plat::Transform>& effect, const std::string& name) {
    plat::Transform* held = effect.Get();
    if (held == nullptr) return;
    // The object is taken before the reference is reset, which would lose it. The name is the key
    // under which LoadEffect looks in the cache, so it must be the one used for loading.
    plat::GameObject* object = &held->GetGameObject();
    effect.Reset();
    if (QelStage* stage = QelStage::Instance()) stage->AddEffectToCache(object, name);
}
