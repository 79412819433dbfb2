// Brain creation (record, const part, frame slot, host agent, first update), the creators of
// projectiles, skills, buffs and synergy effects, and the logic choice.
#include "simulation/state/QelAIBrainFactory.h"

#include "config/ConfigLibInterface.h"
#include "simulation/kernel/QelDebug.h"
#include "simulation/state/QelBrainData_Ammo.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelBrainLogic.h"
#include "simulation/state/QelBrainRecords.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelFrameData.h"

namespace {

// Returns a reference to the one pointer, so SetPlayerLogic writes what GetPureLogic later reads.
// It is null until set, and nothing here deletes the logic.
QelBrainLogic*& PlayerLogicSlot() {
    static QelBrainLogic* logic = nullptr;
    return logic;
}
QelBrainLogic*& LevelLogicSlot() {
    static QelBrainLogic* logic = nullptr;
    return logic;
}

// GetPureLogic hands out the level logic only to a level brain with this id. Any other level brain
// ends in the null-logic assertion.
constexpr int64_t kLevelBrainId = 255;

// Lists the skill ids whose units use a logic registered under the skill id itself. A new
// dedicated unit logic needs an entry here as well as its registration, or UnitLogicKey sends its
// units to the shared exit-quickly logic.
bool HasDedicatedUnitLogic(int32_t skillId) {
    switch (skillId) {
        case 1001: case 1006: case 1015: case 1016: case 1017: case 1018: case 1019:
        case 1022: case 1023: case 1024: case 1025: case 1034: case 1040:
            return true;
        default:
            return false;
    }
}

QelBrainLogic* ResolveThroughFactory(const QelBrainData& brain) { return QelAIBrainFactory::GetPureLogic(brain); }

QelBrainData_Skill* MakeSynergyBrain(QelBrainData_Player& player, eUnitSpec synergy, int tier, eSide side) {
    return QelAIBrainFactory::CreateSynergySkillBrain(player, synergy, tier, side);
}

// A buff needs a target with HP above zero. The synergy and item creators below do not use this
// test: they turn away a null target only.
bool CanTakeBuff(const QelBrainData_Unit* target) { return target != nullptr && target->Hp() > QelFloat(); }

}  // namespace

// Maps a unit's skill id to the key of its logic. For example, 1000 and 1042 lie outside the range
// and give the plain key, 1035 gives the channel key, 1006 gives 1006 itself, and 1002, in range
// but not listed, gives the exit-quickly key.
int32_t QelAIBrainFactory::UnitLogicKey(int32_t skillId) {
    if (skillId <= 1000 || skillId > 1041) return kUnitLogicPlain;
    if (skillId == 1035 || skillId == 1036) return kUnitLogicChannel;
    if (HasDedicatedUnitLogic(skillId)) return skillId;
    return kUnitLogicExitQuickly;
}

// The ammo type is the id of the skill that fired the projectile, or 0 for an ordinary shot, as
// CreateBullet passes it. These three ids therefore name skills, and 0 falls to the plain logic.
int32_t QelAIBrainFactory::AmmoLogicKey(int32_t ammoType) {
    return (ammoType == 1006 || ammoType == 1015 || ammoType == 1023) ? kAmmoLogicBounce : kAmmoLogicPlain;
}

void QelAIBrainFactory::RegisterUnitLogic(int32_t key, QelBrainLogic* logic) { QelBrainLogicRegistry::RegisterUnitLogic(key, logic); }
void QelAIBrainFactory::RegisterAmmoLogic(int32_t key, QelBrainLogic* logic) { QelBrainLogicRegistry::RegisterAmmoLogic(key, logic); }
void QelAIBrainFactory::RegisterSkillLogic(eSkillId skillId, QelBrainLogic* logic) {
    QelBrainLogicRegistry::RegisterSkillLogic(static_cast<int32_t>(skillId), logic);
}
void QelAIBrainFactory::SetPlayerLogic(QelBrainLogic* logic) { PlayerLogicSlot() = logic; }
void QelAIBrainFactory::SetLevelLogic(QelBrainLogic* logic) { LevelLogicSlot() = logic; }

// Connects the factory to the registry and to the player data through function pointers. It
// registers no logic itself: those arrive through the Register and Set functions above, and a
// brain for which none is found fails the assertion in GetPureLogic.
void QelAIBrainFactory::Install() {
    QelRegisterBrainRecordClasses();
    QelBrainLogicRegistry::SetResolver(&ResolveThroughFactory);
    QelBrainData_Player::SetSynergySkillBrainMaker(&MakeSynergyBrain);
}

// Builds the record and its shared const part, moves the record into the current frame, then
// completes the input data, creates the agent and runs the first update. The frame owns the brain
// afterwards, so the returned pointer must not be deleted.
QelBrainData* QelAIBrainFactory::CreateBrainData(QelContext& context, const QelSpawnStruct& spawn, bool addToFrame,
                                                 bool update, bool createAgent) {
    std::unique_ptr<QelBrainData> record = context.GenerateBrainData(spawn.m_TypeAI, true);
    std::any row = GetConfigData(context, spawn);
    auto constData = std::make_shared<QelBrainConstData>();
    constData->m_Context = &context;
    constData->SetSpawnStruct(spawn);
    record->SetConstData(constData);
    const QelFloat created = context.CurrentFrame().Time();
    // The raw pointer has to be taken before the record is moved into the frame, as the unique_ptr
    // is empty after that.
    QelBrainData* brain = record.get();
    // Every creator of the rules files its brain; a brain outside every frame would have no owner.
    QelDebug::Assert(addToFrame, "CreateBrainData: a brain must be added to the frame");
    const int32_t slot = context.CurrentFrame().AddBrain(std::move(record));
    // The input part can be filled only now, because the slot index is known only once the frame
    // has taken the brain.
    QelInputStruct input;
    input.m_ArrayIndex = slot;
    input.m_TimeCreated = created;
    input.m_ConfigData = std::move(row);
    constData->SetInputStruct(input);
    if (createAgent) CreateAgent(*brain);
    // With update set, the first update runs before this function returns. Whatever a creator
    // below sets on the new brain afterwards, such as its target or player, is not yet there
    // during that update.
    if (update) QelBrainLogic::Update(*brain);
    return brain;
}

// Wraps the config row pointer in an any. Readers must cast to the exact pointer type stored: for
// units, GetPureLogic expects a const TableUnitData pointer and would treat another type as having
// no row. Types without a row get an empty any, which CreateBullet later fills for projectiles.
std::any QelAIBrainFactory::GetConfigData(QelContext&, const QelSpawnStruct& spawn) {
    ConfigLibInterface& config = ConfigLibInterface::Instance();
    switch (spawn.m_TypeAI) {
        case eQelAIType::Skill:
            return config.GetSkillData(static_cast<eSkillId>(spawn.m_IdInMyClass), spawn.m_Level);
        case eQelAIType::Unit:
            return config.GetTableUnit().GetUnitData(spawn.m_IdInMyClass, spawn.m_Level);
        default:
            return {};
    }
}

// Asks the host for the brain's outward object through the delegate. A brain that already has one
// keeps it, and with no handler installed the brain simply stays without one, so the simulation
// can run without a host.
void QelAIBrainFactory::CreateAgent(QelBrainData& brain) {
    QelContext* context = brain.Context();
    if (context == nullptr || brain.m_ConstData->m_AgentObject.has_value()) return;
    const auto& handler = context->m_QelDelegateCenter.m_QelAICreateVornAgentHandler;
    if (!handler) return;
    brain.m_ConstData->SetAgent(handler(*brain.m_ConstData));
}

QelBrainLogic* QelAIBrainFactory::GetSkillLogic(eSkillId skillId) {
    return QelBrainLogicRegistry::FindSkillLogic(static_cast<int32_t>(skillId));
}

// Chooses the logic from the spawn type. Units and projectiles fall back to more general logics
// when none is registered for their key, while skills, players and levels have no substitute.
QelBrainLogic* QelAIBrainFactory::GetPureLogic(const QelBrainData& brain) {
    const QelSpawnStruct& spawn = brain.m_ConstData->m_SpawnStruct;
    QelBrainLogic* logic = nullptr;
    switch (spawn.m_TypeAI) {
        case eQelAIType::Unit: {
            int32_t skillId = 0;
            // The pointer form of any_cast yields null on a wrong or empty any instead of
            // throwing. The stored row pointer may itself be null, hence the double test. In
            // either case the skill id stays 0 and the unit counts as plain.
            const auto* row = std::any_cast<const TableUnit::TableUnitData*>(&brain.m_ConstData->m_InputStruct.m_ConfigData);
            if (row != nullptr && *row != nullptr) skillId = static_cast<int32_t>((*row)->Ref().m_SkillId);
            const int32_t key = UnitLogicKey(skillId);
            logic = QelBrainLogicRegistry::FindUnitLogic(key);
            // The fallback goes from special to general: a unit with skill 1006 and no logic under
            // that key tries exit-quickly, then plain. A unit whose key is already plain skips the
            // middle step, so it never gets the exit-quickly behaviour by accident.
            if (logic == nullptr && key != kUnitLogicPlain) {
                logic = QelBrainLogicRegistry::FindUnitLogic(kUnitLogicExitQuickly);
            }
            if (logic == nullptr) logic = QelBrainLogicRegistry::FindUnitLogic(kUnitLogicPlain);
            break;
        }
        case eQelAIType::Skill:
            logic = GetSkillLogic(static_cast<eSkillId>(spawn.m_IdInMyClass));
            break;
        case eQelAIType::Ammo:
            logic = QelBrainLogicRegistry::FindAmmoLogic(AmmoLogicKey(spawn.m_IdInMyClass));
            if (logic == nullptr) logic = QelBrainLogicRegistry::FindAmmoLogic(kAmmoLogicPlain);
            break;
        case eQelAIType::Player:
            logic = PlayerLogicSlot();
            break;
        case eQelAIType::Level:
            if (spawn.m_BrainId == kLevelBrainId) logic = LevelLogicSlot();
            break;
        default:
            break;
    }
    // All fallbacks are used up at this point. If the assertion returns, the caller receives null.
    if (logic == nullptr) {
        QelDebug::Assert(false, [&] { return QelAITypeName(spawn.m_TypeAI) + " " + std::to_string(spawn.m_IdInMyClass) +
                                    " logic is null"; });
    }
    return logic;
}

// The overload that does the work; the two below only gather its arguments. The projectile aims at
// the point where the target stands at launch and takes its level and side from the shooter.
QelBrainData_Ammo* QelAIBrainFactory::CreateBullet(int32_t updateCount, QelBrainData_Unit* target,
                                                   QelBrainData_Player* player,
                                                   const std::shared_ptr<QelBrainConstData>& shooter,
                                                   const QelVector2& shooterPosition, QelFloat speed,
                                                   const std::string& stepConfig, eTargetType targetType,
                                                   int32_t ammoType) {
    // This comes first because the context is taken from the target. Callers must be ready for a
    // null result.
    if (target == nullptr) return nullptr;
    QelContext* context = target->Context();
    QelSpawnStruct spawn;
    spawn.m_BrainId = context->CurrentFrame().GetBrainIdSuggestion(eQelAIType::Ammo);
    // The parent is a shared reference to the shooter's const part, which keeps that data alive
    // while the projectile exists, even if the shooter is gone by then.
    spawn.m_Parent = shooter;
    spawn.m_Position = shooterPosition;
    spawn.m_TypeAI = eQelAIType::Ammo;
    spawn.m_IdInMyClass = ammoType;
    // Without a shooter the level and side keep the defaults of the spawn struct.
    if (shooter) {
        spawn.m_Level = shooter->m_SpawnStruct.m_Level;
        spawn.m_Side = shooter->m_SpawnStruct.m_Side;
    }
    spawn.m_StepConfigFileName = stepConfig;
    auto* ammo = QelBrainCast<QelBrainData_Ammo>(CreateBrainData(*context, spawn, true, true, true));
    QelDebug::Assert(ammo != nullptr, "CreateBullet: not a projectile record");
    // Projectiles have no table row, so this field carries the shooter's const part instead. Code
    // reading it must cast to the shared_ptr type, not to a row pointer. It is set after the first
    // update, which still sees an empty any.
    ammo->m_ConstData->m_InputStruct.m_ConfigData = shooter;
    QelDynamicBrainStruct_Ammo& d = ammo->m_DynamicStruct;
    // A shot at a position with an area effect gets no target brain, only the position stored
    // below.
    if (targetType != eTargetType::TargetPositionWithAOE) d.m_TargetBrain.Set(target);
    d.m_PlayerBrain.Set(player);
    d.m_TargetPosition = target->m_DynamicStruct.m_Position;
    QelTaskStruct task;
    // Flight time is distance over speed: 6 units at speed 12 take 0.5 s. The test also keeps a
    // speed of zero from reaching the division.
    if (speed > QelFloat()) {
        d.m_Duration = (shooterPosition - d.m_TargetPosition).magnitude() / speed;
        QelAITaskFactory::FillTask(task, eQelAIState::AmmoFlying, 100);
    } else {
        // With no usable speed the projectile skips the flight and goes straight to its action,
        // and the duration is left as it was.
        QelDebug::LogError("bullet speed is 0");
        QelAITaskFactory::FillTask(task, eQelAIState::AmmoAction, 100);
    }
    d.m_UpdateAICount = updateCount;
    QelBrainLogicExtension::PushTask(*ammo, task);
    return ammo;
}

// Uses the target the shooter currently holds. If that resolves to null, no projectile is made.
QelBrainData_Ammo* QelAIBrainFactory::CreateBullet(QelBrainData_Unit& shooter, int32_t updateCount,
                                                   const TableSkillData* skill) {
    auto* target = QelBrainCast<QelBrainData_Unit>(shooter.m_DynamicStruct.m_TargetBrain.Get(shooter.Context()));
    return CreateBullet(shooter, target, updateCount, skill);
}

QelBrainData_Ammo* QelAIBrainFactory::CreateBullet(QelBrainData_Unit& shooter, QelBrainData_Unit* target,
                                                   int32_t updateCount, const TableSkillData* skill) {
    const TableUnit::TableUnitData* row = shooter.TableConfig();
    std::string config;
    float speed = 0.0f;
    // Without a unit row the speed stays 0, so the projectile acts at once and an error is logged.
    if (row != nullptr) {
        config = row->Ref().m_BulletConfig;
        speed = row->Ref().m_BulletSpeed;
    }
    // A skill replaces the projectile's config only when it names one of its own. The speed is the
    // unit's in both cases.
    if (skill != nullptr && !skill->Ref().BulletConfig.empty()) config = skill->Ref().BulletConfig;
    // The skill id becomes the ammo type, from which AmmoLogicKey later picks bouncing or plain
    // behaviour.
    const int32_t ammoType = skill != nullptr ? static_cast<int32_t>(skill->Ref().SkillId) : 0;
    return CreateBullet(updateCount, target, shooter.PlayerBrain(), shooter.m_ConstData,
                        shooter.m_DynamicStruct.m_Position, QelFloat(speed), config, eTargetType::TargetUnit, ammoType);
}

// Casts the unit's own skill: the id comes from its row, or is None without a row, and the level
// and side are those of the unit.
QelBrainData_Skill* QelAIBrainFactory::CreateSkillBrain(QelBrainData_Unit& caster) {
    QelBrainData_Player* player = caster.PlayerBrain();
    QelDebug::Assert(player != nullptr, "CreateSkillBrain: the caster has no player");
    const TableUnit::TableUnitData* row = caster.TableConfig();
    const eSkillId skillId = row != nullptr ? row->Ref().m_SkillId : eSkillId::None;
    const QelSpawnStruct& spawn = caster.m_ConstData->m_SpawnStruct;
    return CreateSkillBrain(caster.m_ConstData, *player, skillId, spawn.m_Level, caster.m_DynamicStruct.m_Position,
                            spawn.m_Side);
}

// Every skill, buff, synergy and item brain in this file is made here. The parent is the const
// part of whoever counts as the caster, which is a player for synergies.
QelBrainData_Skill* QelAIBrainFactory::CreateSkillBrain(const std::shared_ptr<QelBrainConstData>& caster,
                                                        QelBrainData_Player& player, eSkillId skillId, int32_t level,
                                                        const QelVector2& position, eSide side) {
    QelContext* context = player.Context();
    QelSpawnStruct spawn;
    spawn.m_BrainId = context->CurrentFrame().GetBrainIdSuggestion(eQelAIType::Skill);
    spawn.m_Parent = caster;
    spawn.m_Position = position;
    spawn.m_TypeAI = eQelAIType::Skill;
    spawn.m_IdInMyClass = static_cast<int32_t>(skillId);
    spawn.m_Level = level;
    spawn.m_StepConfigFileName = "skillBrain";
    spawn.m_Side = side;
    const TableSkillData* row = ConfigLibInterface::Instance().GetSkillData(skillId, level);
    // Only a skill whose row names an effect prefab gets an agent, so one without visuals costs
    // the host nothing. The row is looked up here because the choice has to be made before the
    // brain is created.
    const bool agent = row != nullptr && !row->Ref().EffectPrefab.empty();
    auto* skill = QelBrainCast<QelBrainData_Skill>(CreateBrainData(*context, spawn, true, true, agent));
    QelDebug::Assert(skill != nullptr, "CreateSkillBrain: not a skill record");
    // The player is set only after the first update has run, and the buff creators set the target
    // later still. Logic that needs either must not count on finding it in that update.
    skill->m_DynamicStruct.m_PlayerBrain.Set(&player);
    return skill;
}

// The buff's parent is the main skill's own parent, so it is credited to the original caster and
// not to the skill. Level, position and side come from the main skill's spawn data. A null or dead
// target gives null, and no brain is made.
QelBrainData_Skill* QelAIBrainFactory::CreateBuffFromMainSkill(QelBrainData_Skill& mainSkill, eSkillId skillId,
                                                               QelBrainData_Unit* target, bool unique) {
    if (!CanTakeBuff(target)) return nullptr;
    QelBrainData_Player* player = mainSkill.PlayerBrain();
    QelDebug::Assert(player != nullptr, "CreateBuffFromMainSkill: the skill has no player");
    const QelSpawnStruct& spawn = mainSkill.m_ConstData->m_SpawnStruct;
    QelBrainData_Skill* buff =
        CreateSkillBrain(spawn.m_Parent, *player, skillId, spawn.m_Level, spawn.m_Position, spawn.m_Side);
    // The target is set before AddBuff, so the buff already knows its bearer when it joins the
    // list.
    buff->m_DynamicStruct.m_TargetBrain.Set(target);
    target->AddBuff(buff, unique);
    return buff;
}

// Like CreateBuffFromMainSkill, but the unit itself is the parent, and the buff starts from where
// that unit stands now.
QelBrainData_Skill* QelAIBrainFactory::CreateBuffFromCaster(QelBrainData_Unit& caster, eSkillId skillId,
                                                            QelBrainData_Unit* target, bool unique) {
    if (!CanTakeBuff(target)) return nullptr;
    QelBrainData_Player* player = caster.PlayerBrain();
    QelDebug::Assert(player != nullptr, "CreateBuffFromCaster: the caster has no player");
    const QelSpawnStruct& spawn = caster.m_ConstData->m_SpawnStruct;
    QelBrainData_Skill* buff = CreateSkillBrain(caster.m_ConstData, *player, skillId, spawn.m_Level,
                                                caster.m_DynamicStruct.m_Position, spawn.m_Side);
    buff->m_DynamicStruct.m_TargetBrain.Set(target);
    target->AddBuff(buff, unique);
    return buff;
}

// The player's const part serves as parent, the tier as skill level and the zero vector as
// position. A synergy without a row fails the assertion, since the row is dereferenced right after
// it.
QelBrainData_Skill* QelAIBrainFactory::CreateSynergySkillBrain(QelBrainData_Player& player, eUnitSpec synergy,
                                                               int tier, eSide side) {
    const TableSynergyData* row = ConfigLibInterface::Instance().GetSynergyData(synergy);
    QelDebug::Assert(row != nullptr, [&] { return "CreateSynergySkillBrain: no synergy row " + std::to_string(static_cast<int>(synergy)); });
    return CreateSkillBrain(player.m_ConstData, player, row->Ref().m_SkillId, tier, QelVector2(), side);
}

QelBrainData_Skill* QelAIBrainFactory::CreateSynergyBuffBrain(QelBrainData_Player& player, eUnitSpec synergy, int tier,
                                                              eSide side, QelBrainData_Unit* target) {
    // Testing before creation matters: the brain joins the frame as soon as it is made, so a later
    // test would leave a buff there without a bearer.
    if (target == nullptr) return nullptr;
    QelBrainData_Skill* buff = CreateSynergySkillBrain(player, synergy, tier, side);
    buff->m_DynamicStruct.m_TargetBrain.Set(target);
    target->AddBuff(buff, true);
    return buff;
}

QelBrainData_Skill* QelAIBrainFactory::CreateItemBuffBrain(const std::shared_ptr<QelBrainConstData>& caster,
                                                           QelBrainData_Player& player, eSkillId skillId, eSide side,
                                                           QelBrainData_Unit* target) {
    if (target == nullptr) return nullptr;
    // Item buffs are always made at level 1, so that is the row looked up for them, whatever the
    // level of the unit that carries the item.
    QelBrainData_Skill* buff = CreateSkillBrain(caster, player, skillId, 1, QelVector2(), side);
    buff->m_DynamicStruct.m_TargetBrain.Set(target);
    target->AddBuff(buff, true);
    return buff;
}
