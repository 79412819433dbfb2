// The projectile agent: the scene mirror of a projectile brain. It flies the projectile from
// the shooter to its target, shows the impact on the player's board, and follows a bouncing
// projectile's switch to a new target.
#pragma once
#include <string>

#include "platform/core/Math.h"
#include "scene/agents/QelAILibVornAgent.h"
#include "simulation/kernel/QelVector2.h"

class QelBrainData_Ammo;

class QelAILibVornAgent_Ammo : public QelAILibVornAgent {
public:
    // The projectile model table's name for the key at that level.
    std::string GetModelName(eQelModelType type, const std::string& itemName, int level, int index) override;

    // Under the shooter's board, starting at the shooter.
    void OnStart(QelBrainData* brain) override;
    // While flying: along the line from the start to the target, t = timer / duration (1 when
    // the duration is 0), through the position blend.
    void OnUpdate(QelBrainData* brain) override;
    void OnEvent(QelBrainData* brain, QelDelegateCenter::Event ev, const std::any& obj, int64_t p1, int64_t p2,
                 int64_t p3) override;

    // The model shown again after a target switch.
    void EnableModelTransform();
    // The offset of the shooter's firing bone: none.
    static QelVector2 GetShooterOffset(const QelAILibVornAgent* shooter, const std::string& boneName);
    // The target unit agent's board-local position at height 0.3; without a unit target that
    // has an agent, the stored target position at that height.
    plat::Vec3 GetTargetPosition(const QelBrainData_Ammo& ammo) const;

    plat::Vec3 m_SrcPos;
    plat::Vec3 m_ShooterBoneOffset;

    static constexpr float kTargetHeight = 0.3f;
    static constexpr float kSwitchHideTime = 0.05f;
};
