// Model names of the unit, skill and projectile agents; the local player's agent.
#include "scene/agents/QelAILibVornAgent_Kinds.h"

#include "config/ConfigLibInterface.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"

// Picks model names for units, skills and projectiles from the config tables and decides which
// player agent is the local one. For a unit, a handler may name the model first; the table answers
// when there is no handler, no config row or an empty name. At its start the local player's agent
// makes the level watch its board.
std::string QelAILibVornAgent_Unit::GetModelName(eQelModelType, const std::string& itemName, int level, int) {
    // Levels from 100 up are cut to their hundreds: 305 becomes 3, while 99 stays 99.
    if (level >= 100) level /= 100;
    if (ModelNameHandler) {
        const std::any& config = BrainConstData().m_InputStruct.m_ConfigData;
        // The pointer form of any_cast gives null on another type instead of throwing.
        if (const auto* row = std::any_cast<const TableUnit::TableUnitData*>(&config); row != nullptr && *row != nullptr) {
            std::string name = ModelNameHandler(**row, level);
            if (!name.empty()) return name;
        }
    }
    return ConfigLibInterface::Instance().GetTableModelUnitData().GetModelName(itemName, level, 0);
}

std::string QelAILibVornAgent_Skill::GetModelName(eQelModelType, const std::string& itemName, int level, int) {
    return ConfigLibInterface::Instance().GetTableModelSkillData().GetModelName(itemName, level, 0);
}

std::string QelAILibVornAgent_Ammo::GetModelName(eQelModelType, const std::string& itemName, int level, int) {
    return ConfigLibInterface::Instance().GetTableModelAmmoData().GetModelName(itemName, level, 0);
}

bool QelAILibVornAgent_Player::IsMe() {
    const QelContext* context = ContextObj();
    bool me = false;
    if (context != nullptr && QelAILibInterface::GetGameMode(*context) == eGameMode::Pvp) {
        const plat::RoomService* room = QelVornLibInterface::Instance().Host().m_RoomService;
        me = room != nullptr && BrainConstData().m_SpawnStruct.m_Name == room->LocalUserId();
    } else {
        // Outside PvP, or without a context, brain id 1 is the local player.
        me = BrainId() == 1;
    }
    // Asking also stores this agent in s_Me; a negative answer leaves s_Me unchanged.
    if (me) s_Me = this;
    return me;
}

void QelAILibVornAgent_Player::OnStart(QelBrainData*) {
    if (!IsMe()) return;
    if (QelAILibVornAgent_Level* level = QelAILibVornAgent_Level::Instance()) level->SetCurWatchingPlayerBrainId(BrainId());
}
