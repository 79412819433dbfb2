// The record pools by kind: units, skills and projectiles are pooled by the context; the level
// pool class exists beside them without an owner.
#pragma once

#include "simulation/state/QelBrainData.h"
#include "simulation/state/QelBrainData_Ammo.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Skill.h"
#include "simulation/state/QelBrainData_Unit.h"

using QelBrainDataCache_Unit = QelBrainDataCache<QelBrainData_Unit>;
using QelBrainDataCache_Skill = QelBrainDataCache<QelBrainData_Skill>;
using QelBrainDataCache_Ammo = QelBrainDataCache<QelBrainData_Ammo>;
using QelBrainDataCache_Level = QelBrainDataCache<QelBrainData_Level>;
