// The record of one projectile in flight, with its stream form. Projectiles never enter a desync
// hash.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "config/TableSkill.h"
#include "config/TableUnit.h"
#include "simulation/kernel/QelFloat.h"
#include "simulation/kernel/QelStorageKeeping.h"
#include "simulation/kernel/QelVector2.h"
#include "simulation/state/QelBrainData.h"
#include "simulation/state/QelBrainInfo.h"

class QelBrainData_Player;

struct QelDynamicBrainStruct_Ammo {
    QelBrainInfo m_TargetBrain;  // the brain the projectile flies at
    QelBrainInfo m_PlayerBrain;  // the player the projectile belongs to
    // Brains already hit by a bouncing projectile; null until the projectile rules need it.
    QelStorageKeepingList<QelBrainInfo> m_TargetBrainList;
    QelVector2 m_TargetPosition;  // follows the target while it exists
    QelFloat m_Duration;          // flight time
    QelFloat m_Timer;             // time flown so far
    int32_t m_UpdateAICount = 0;  // the shooter's update count at launch

    // Appends a reference to the brain; the list must exist (a failed assertion otherwise).
    void AddTargetToList(const QelBrainData* brain);
    // True when an entry carries the brain's id and kind; a missing list contains nothing.
    bool ContainsTargetInList(const QelBrainData* brain) const;
};

class QelBrainData_Ammo final : public QelBrainDataOf<QelDynamicBrainStruct_Ammo> {
public:
    static constexpr eQelAIType kRecordClass = eQelAIType::Ammo;
    QelBrainData_Ammo() : QelBrainDataOf<QelDynamicBrainStruct_Ammo>(kRecordClass) {}

    QelBrainData_Player* PlayerBrain() const;
    // Const data of the shooter (the spawn record's parent); may be null.
    const std::shared_ptr<QelBrainConstData>& ShooterConst() const;
    // The shooter's unit row; null when the shooter has none.
    const TableUnit::TableUnitData* ShooterData() const;
    // Null for the projectile of a plain attack (id in class 0); else the skill row of
    // (id in class, spawn level).
    const TableSkillData* SkillData() const;
    QelBrainLogic* AmmoLogic() const { return Logic(); }

    void Init() override {}
    // Room for the brains a projectile passes through in a crowded fight.
    void ReserveForCopies() override { m_DynamicStruct.m_TargetBrainList.ReserveStorage(16); }
    // Target (id, slot and kind as 32-bit integers), target position (small form), duration and
    // timer (small form). The player, the target list and the update count are not part of it.
    void ReadDynamicFromStream(QelReadStream& r) override;
    void WriteDynamicToStream(QelWriteStream& w) const override;
    // Projectiles never enter a hash: throws std::logic_error.
    int32_t HashDynamic(int32_t hash) const override;
};
