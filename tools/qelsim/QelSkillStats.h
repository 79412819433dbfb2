// The per-skill count of qelsim run --stats, seen after every tick: the skill brains of each skill
// id that came into play, the projectiles that carried the skill, and the units that fought with
// a passive skill (whose effect lives in the unit's own logic); a gauntlet whose winner was chosen
// counts for the winner's effect. Printed as "skill id=ID brains=B projectiles=P units=U" for every
// skill id of the skill table (0 for the ones never reached).
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <utility>

#include "config/ConfigLibInterface.h"
#include "simulation/state/QelBrainData.h"
#include "simulation/state/QelBrainData_Unit.h"
#include "simulation/state/QelBrainLogic.h"
#include "simulation/state/QelContext.h"
#include "simulation/state/QelFrameData.h"

namespace qelsim {

class SkillStats {
public:
    // Counts what came into play since the previous call.
    void Observe(const QelContext& context) {
        Seen now;
        const QelFrameData& frame = context.CurrentFrame();
        auto visit = [&](eQelAIType kind, std::map<int32_t, int64_t>& counts) {
            frame.IterateAllBrain_AIType(kind, [&](QelBrainData& brain) {
                const QelBrainConstData* constData = brain.m_ConstData.get();
                const Key key{constData, constData->m_SpawnStruct.m_BrainId};
                int32_t id = constData->m_SpawnStruct.m_IdInMyClass;
                if (kind == eQelAIType::Unit) {
                    const QelBrainLogic* logic = constData->m_InputStruct.m_Logic;
                    const auto* unit = dynamic_cast<const QelBrainData_Unit*>(&brain);
                    const auto* row = unit != nullptr ? unit->TableConfig() : nullptr;
                    if (logic == nullptr || !logic->IsSkillPassive() || row == nullptr) {
                        return QelFrameData::eBrainHandlerReturnValue::Continue;
                    }
                    id = static_cast<int32_t>(row->Ref().m_SkillId);
                }
                now.insert(key);
                if (id > 0 && m_Previous.count(key) == 0) ++counts[id];
                return QelFrameData::eBrainHandlerReturnValue::Continue;
            });
        };
        visit(eQelAIType::Skill, m_Brains);
        visit(eQelAIType::Ammo, m_Projectiles);
        visit(eQelAIType::Unit, m_Units);
        m_Previous = std::move(now);
        if (context.m_GachaInfo && context.m_GachaInfo->m_GachaWinner) m_GauntletWon = true;
    }

    void Print(std::ostream& out) const {
        std::set<int32_t> ids;
        for (const auto& entry : ConfigLibInterface::Instance().GetSkillIds()) ids.insert(static_cast<int32_t>(entry.first));
        for (const auto* counts : {&m_Brains, &m_Projectiles, &m_Units}) {
            for (const auto& entry : *counts) ids.insert(entry.first);
        }
        auto count = [](const std::map<int32_t, int64_t>& counts, int32_t id) {
            const auto found = counts.find(id);
            return found == counts.end() ? int64_t{0} : found->second;
        };
        int reached = 0;
        for (int32_t id : ids) {
            int64_t units = count(m_Units, id);
            if (id == static_cast<int32_t>(eSkillId::GachaWinner) && m_GauntletWon) ++units;
            const int64_t brains = count(m_Brains, id);
            const int64_t projectiles = count(m_Projectiles, id);
            out << "skill id=" << id << " brains=" << brains << " projectiles=" << projectiles << " units=" << units << '\n';
            if (brains + projectiles + units > 0) ++reached;
        }
        out << "skills reached=" << reached << " of " << ids.size() << '\n';
    }

private:
    using Key = std::pair<const QelBrainConstData*, int64_t>;
    using Seen = std::set<Key>;
    std::map<int32_t, int64_t> m_Brains;
    std::map<int32_t, int64_t> m_Projectiles;
    std::map<int32_t, int64_t> m_Units;
    Seen m_Previous;
    bool m_GauntletWon = false;
};

}  // namespace qelsim
