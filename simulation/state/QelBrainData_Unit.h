// The record of one unit on a board: hit points and mana, position and path, timers, target and
// skill references, the buffs acting on it and its equipped items; with the derived values the
// rules ask for (maximum HP, attack range, attack power, combined buff effects, item sums) and the
// orderings used to pick targets.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "config/ConfigEnums.h"
#include "config/TableItem.h"
#include "config/TableSkill.h"
#include "config/TableUnit.h"
#include "simulation/kernel/QelFloat.h"
#include "simulation/kernel/QelStorageKeeping.h"
#include "simulation/kernel/QelVector2.h"
#include "simulation/state/CardInfo.h"
#include "simulation/state/QelBrainData.h"
#include "simulation/state/QelBrainInfo.h"
#include "simulation/state/SkillTargetInfo.h"

class QelBrainData_Player;
class QelBrainData_Skill;

struct QelDynamicBrainStruct_Unit {
    QelBrainInfo m_PlayerBrain;          // the player whose board the unit stands on
    QelBrainInfo m_TargetBrain;          // current attack target
    QelBrainInfo m_SkillBrain;           // skill brain being cast
    QelBrainInfo m_SkillBrainAfterRun;   // skill to use once the current move ends
    SkillTargetInfo m_SkillTargetInfo;   // target of the skill being cast
    QelFloat m_Hp;                       // stored as set: below 0 after a killing blow
    QelFloat m_Mp;                       // at most 100
    QelVector2 m_TargetBrainPosition;    // the target's position when it was chosen
    QelVector2 m_Position;
    QelVector2 m_Direction;
    QelStorageKeepingList<int32_t> m_Path;  // map cell indices x + z * 6
    int16_t m_NextPathArrayIdx = 0;
    QelFloat m_RunTimer;
    QelFloat m_RunDuration;
    QelFloat m_LastActionTime;
    QelFloat m_LastSkillTime;
    QelFloat m_AtkIntervalTime;
    QelFloat m_IdleDecisonTime;  // also the tie-breaker of the target orderings
    QelStorageKeepingList<QelBrainInfo> m_BuffList;                   // skill brains, in the order added
    QelStorageKeepingList<const TableItemData*> m_ItemList;           // at most 2 rows

    // Plain access: no clamp, no event.
    QelFloat Hp__() const { return m_Hp; }
    void Hp__(QelFloat value) { m_Hp = value; }
    QelFloat Mp__() const { return m_Mp; }
    void Mp__(QelFloat value) { m_Mp = value; }
    const std::optional<std::vector<QelBrainInfo>>& BuffList() const { return m_BuffList; }
    const std::optional<std::vector<const TableItemData*>>& ItemList() const { return m_ItemList; }

    // The buff-list walks: each goes from the last entry to the first and removes the entries
    // that no longer resolve in the current frame as it passes them.
    // Removes every entry with the buff's brain id (the buff must not be null).
    void DelBuff(const QelBrainData_Skill* buff);
    // Removes every entry whose skill row has the row's skill id and level (row must not be null).
    void DelBuff(const QelContext* context, const TableSkillData* skillRow);
    // True at the first live entry whose skill row has the skill id.
    bool ContainsBuff(const QelContext* context, eSkillId skillId);
    // True at the first live entry with the buff's brain id.
    bool ContainsBuff(const QelBrainData_Skill* buff);
    // The first live skill cast by the caster (same brain id) with the skill id; null if none.
    QelBrainData_Skill* GetBuffByCaster(const QelBrainConstData* caster, eSkillId skillId);
};

class QelBrainData_Unit final : public QelBrainDataOf<QelDynamicBrainStruct_Unit, TableUnit::TableUnitData> {
public:
    static constexpr eQelAIType kRecordClass = eQelAIType::Unit;
    QelBrainData_Unit() : QelBrainDataOf<QelDynamicBrainStruct_Unit, TableUnit::TableUnitData>(kRecordClass) {}

    // m_PlayerBrain resolved in the current frame.
    QelBrainData_Player* PlayerBrain() const;
    // The player the unit really belongs to: for side Player the player of m_PlayerBrain, for side
    // Enemy that player's opponent of the round, for the gauntlet sides none.
    QelBrainData_Player* Owner() const;
    QelBrainLogic* UnitLogic() const { return Logic(); }
    // The skill row of (the unit row's skill, the spawn level).
    const TableSkillData* SkillData() const;

    QelFloat Hp() const { return m_DynamicStruct.m_Hp; }
    // Stores the value and raises HpChange (changer, old - max(0, value), max HP, max(0, value)).
    // A gauntlet winner's unit is never set to 0 or below.
    void SetHp(QelFloat value, const QelBrainConstData* changer);
    QelFloat Mp() const { return m_DynamicStruct.m_Mp; }
    // At most 100, no lower clamp; raises MpChange. Units of passive-skill logic never change.
    void SetMp(QelFloat value);

    QelFloat GetMaxHp() const;
    QelFloat GetAtkRange() const;
    // The physical attack range of the unit row in the const data, with the gauntlet winner's power.
    static void GetPhysicPower(const QelBrainConstData& constData, QelFloat& low, QelFloat& high);

    // The centre of the path cell at m_NextPathArrayIdx and the cell; false with (0, 0) and
    // (-1, -1) when the path is used up.
    bool GetNextGridPosition(QelVector2& position) const;
    bool GetNextGridPosition(QelVector2& position, int& x, int& z) const;
    bool HaveItemSlot() const;
    // Same spawn cell (this unit's seen from the other half when mirrored) and same unit row.
    bool UnitInfoEqualTo(const QelBrainData_Unit& other, bool mirrored) const;

    // Buffs.
    void AddBuff(QelBrainData_Skill* buff, bool unique);
    bool TryUseSpellShield();
    QelFloat GetBuffSpeedScale();
    void GetBuffDamage(QelFloat& scale, QelFloat& bonus);
    QelFloat GetBuffDamageTakenScale(const QelBrainConstData* attacker, eQelDamageElementType damageType);
    bool GetBuffStun();
    bool GetBuffMute();
    bool GetBuffDisarm();
    bool GetBuffStaticPosition();
    QelFloat GetBuffPhysicResistAmount();
    QelFloat GetBuffMagicResistAmount();
    QelFloat GetBuffEvasionRate();
    QelFloat GetBuffMissRate();
    QelFloat GetBuffHpRec();
    // GetBuffHpRec and GetBuffStun in one walk (their answers read only the buffs' own state).
    void GetBuffHpRecAndStun(QelFloat& hpRec, bool& stun);
    QelFloat GetBuffCleave();

    // Items. The sum of an item column over the equipped rows (rows counted are appended to the
    // match list when one is given).
    QelFloat GetAllItemsValByEffect(eItemEffect effect, std::vector<const TableItemData*>* matchList = nullptr) const;
    // 1 done, -1 no such item, -2 the unit carries 2 items already.
    int EquipItemDirectly(int itemId);
    // Records the item on the player's board entry of this unit, then re-reads the unit's items.
    int EquipItemOnBoard(int itemId);
    // -1 without ids; else the items are replaced by those ids (the first -2 stops).
    int RetrieveItemsFromPlayer(const std::vector<int16_t>* itemIds);
    // The ids recorded by a player (the unit's own player when null) for a board entry.
    int RetrieveItemsFromPlayer(CardInfo card, int64_t brainId, QelBrainData_Player* fromPlayer);
    int RetrieveItemsFromPlayer(CardInfo card, int gridX, int gridZ, QelBrainData_Player* fromPlayer);

    // Target orderings from this unit's point of view: negative when a comes first.
    int SortByDistanceNearToFar(const QelBrainData_Unit& a, const QelBrainData_Unit& b) const;
    int SortByDistanceFarToNear(const QelBrainData_Unit& a, const QelBrainData_Unit& b) const {
        return -SortByDistanceNearToFar(a, b);
    }
    int SortByDistanceShallowToDeep(const QelBrainData_Unit& a, const QelBrainData_Unit& b) const;
    int SortByDistanceDeepToShallow(const QelBrainData_Unit& a, const QelBrainData_Unit& b) const {
        return -SortByDistanceShallowToDeep(a, b);
    }

    void Init() override;
    // Everything but the item list; the buff list is skipped when null.
    int32_t HashDynamic(int32_t hash) const override;
    // The unit has no stream form: both throw std::logic_error.
    void ReadDynamicFromStream(QelReadStream& r) override;
    void WriteDynamicToStream(QelWriteStream& w) const override;
    // Frees the unit's tiles on its player's board.
    void ClearFromOwnerBoard() override;
    // A path over every cell of the board, the buffs of a crowded fight, two items.
    void ReserveForCopies() override;

private:
    template <typename Answer>
    void ForEachLiveBuff(Answer&& answer);
};

// What the unit record asks the logic of a unit: may the unit be targeted by a skill (row given)
// or by a normal attack (row null). The unit logic offers this; a logic without it lets every
// unit be targeted.
class QelUnitTargetLogic {
public:
    virtual ~QelUnitTargetLogic() = default;
    virtual bool CanBeTargeted(QelBrainData_Unit& target, const TableSkillData* skill) = 0;

    // Asks the target's own logic with the skill brain's row (null without a skill).
    static bool CanBeTargeted(QelBrainData_Unit& target, const QelBrainData_Skill* skill);
};
