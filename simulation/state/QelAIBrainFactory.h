// The birth of every brain (level, players, units, skills and buffs, projectiles) and the choice of
// each brain's logic singleton by kind, unit row skill and skill id; the logic classes themselves
// come with the rules and skills, which register them here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "config/ConfigEnums.h"
#include "config/TableSkill.h"
#include "simulation/kernel/QelFloat.h"
#include "simulation/kernel/QelVector2.h"
#include "simulation/state/QelBrainData.h"

class QelBrainData_Ammo;
class QelBrainData_Player;
class QelBrainData_Skill;
class QelBrainData_Unit;
class QelBrainLogic;

enum class eTargetType : int32_t { TargetUnit = 0, TargetPositionWithAOE = 1 };

class QelAIBrainFactory {
public:
    // Keys of the unit logics shared by several skills; the other unit logics are registered under
    // their skill id (1001, 1006, 1015 to 1019, 1022 to 1025, 1034, 1040).
    static constexpr int32_t kUnitLogicPlain = 0;         // skill 1000 or below, or above 1041
    static constexpr int32_t kUnitLogicExitQuickly = -1;  // the other skills 1002 to 1041
    static constexpr int32_t kUnitLogicChannel = -2;      // 1035 and 1036
    // Keys of the projectile logics.
    static constexpr int32_t kAmmoLogicPlain = 0;
    static constexpr int32_t kAmmoLogicBounce = 1;  // 1006, 1015, 1023

    // The registry key of the unit logic for a unit row's skill id.
    static int32_t UnitLogicKey(int32_t skillId);
    static int32_t AmmoLogicKey(int32_t ammoType);

    // Registration by the rules and skills (all before the first brain asks for its logic).
    static void RegisterUnitLogic(int32_t key, QelBrainLogic* logic);
    static void RegisterAmmoLogic(int32_t key, QelBrainLogic* logic);
    static void RegisterSkillLogic(eSkillId skillId, QelBrainLogic* logic);
    static void SetPlayerLogic(QelBrainLogic* logic);
    static void SetLevelLogic(QelBrainLogic* logic);
    // Installs GetPureLogic as the logic choice of every brain and the synergy brain maker of the
    // player record. Idempotent.
    static void Install();

    static QelBrainData* CreateBrainData(QelContext& context, const QelSpawnStruct& spawn, bool addToFrame,
                                         bool update, bool createAgent);
    // The unit row for a unit, the skill row for a skill (as the config std::any holds it), empty
    // for other kinds.
    static std::any GetConfigData(QelContext& context, const QelSpawnStruct& spawn);
    static void CreateAgent(QelBrainData& brain);
    // The logic singleton of the brain. A unit whose dedicated logic is not registered falls back
    // to the shared logic of its group, then to the plain unit logic. No logic fails the
    // assertion "<kind> <id in class> logic is null".
    static QelBrainLogic* GetPureLogic(const QelBrainData& brain);
    static QelBrainLogic* GetSkillLogic(eSkillId skillId);

    static QelBrainData_Ammo* CreateBullet(int32_t updateCount, QelBrainData_Unit* target, QelBrainData_Player* player,
                                           const std::shared_ptr<QelBrainConstData>& shooter,
                                           const QelVector2& shooterPosition, QelFloat speed,
                                           const std::string& stepConfig, eTargetType targetType, int32_t ammoType);
    static QelBrainData_Ammo* CreateBullet(QelBrainData_Unit& shooter, int32_t updateCount, const TableSkillData* skill);
    static QelBrainData_Ammo* CreateBullet(QelBrainData_Unit& shooter, QelBrainData_Unit* target, int32_t updateCount,
                                           const TableSkillData* skill);

    static QelBrainData_Skill* CreateSkillBrain(QelBrainData_Unit& caster);
    static QelBrainData_Skill* CreateSkillBrain(const std::shared_ptr<QelBrainConstData>& caster,
                                                QelBrainData_Player& player, eSkillId skillId, int32_t level,
                                                const QelVector2& position, eSide side);
    static QelBrainData_Skill* CreateBuffFromMainSkill(QelBrainData_Skill& mainSkill, eSkillId skillId,
                                                       QelBrainData_Unit* target, bool unique);
    static QelBrainData_Skill* CreateBuffFromCaster(QelBrainData_Unit& caster, eSkillId skillId,
                                                    QelBrainData_Unit* target, bool unique);
    static QelBrainData_Skill* CreateSynergySkillBrain(QelBrainData_Player& player, eUnitSpec synergy, int tier,
                                                       eSide side);
    static QelBrainData_Skill* CreateSynergyBuffBrain(QelBrainData_Player& player, eUnitSpec synergy, int tier,
                                                      eSide side, QelBrainData_Unit* target);
    static QelBrainData_Skill* CreateItemBuffBrain(const std::shared_ptr<QelBrainConstData>& caster,
                                                   QelBrainData_Player& player, eSkillId skillId, eSide side,
                                                   QelBrainData_Unit* target);
};
