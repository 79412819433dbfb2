// The logic of projectiles: fly for a fixed time towards a unit while following it, hit it as a
// normal attack, then die; the bouncing kind jumps on to further enemies nearby.
#pragma once

#include "simulation/state/QelAIPureLogicState.h"
#include "simulation/state/QelBrainLogic.h"

class QelBrainData_Ammo;

class QelBrainLogic_Ammo : public QelBrainLogic {
public:
    static QelBrainLogic_Ammo& Instance();
    // Registers the plain and the bouncing projectile logics with the brain factory.
    static void Register();

    void ConstructFSM(QelPureLogicAIStateMachine& machine) override;
    // Idle with priority 100.
    void PickupATask(QelBrainData& brain, QelTaskStruct& task) override;
    // What the projectile does after a hit: die.
    virtual void PickUpTaskAfterAmmoAction(QelBrainData_Ammo& ammo, eQelAIState& task, uint8_t& priority);
};

class QelBrainLogic_Ammo_Bounce : public QelBrainLogic_Ammo {
public:
    static QelBrainLogic_Ammo_Bounce& Instance();
    // On to a unit in range not hit yet (else any targetable one), until the bounce count.
    void PickUpTaskAfterAmmoAction(QelBrainData_Ammo& ammo, eQelAIState& task, uint8_t& priority) override;
};

class QelStateLogic_AmmoFlying : public QelAIPureLogicState {
public:
    void UpdateState(QelBrainData& brain) override;
};

class QelStateLogic_AmmoAction : public QelAIPureLogicState {
public:
    void UpdateState(QelBrainData& brain) override;
};
