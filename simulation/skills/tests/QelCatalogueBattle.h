// The small battle of the catalogue tests: opponents held still on their tiles (a stun of their
// own, renewed while the test ticks, so they neither move, attack nor cast), skills cast by hand,
// and the HP each watched unit loses on every idle update of a skill brain.
#pragma once

#include <cstdint>
#include <vector>

#include "simulation/skills/QelBrainLogic_Skill_Base.h"
#include "simulation/skills/tests/QelSkillBattle.h"
#include "simulation/state/QelAIBrainFactory.h"

namespace skill_test {

inline QelFloat F(float f) { return QelFloat(f); }

class CatalogueTest : public SkillBattleTest {
protected:
    struct Loss {
        int64_t unit;
        int update;  // the skill brain's idle update count when the loss happened
        QelFloat hp;
        bool operator==(const Loss&) const = default;
    };

    void Hold(int64_t id) {
        if (QelBrainData_Unit* unit = Unit(id)) {
            if (unit->Hp() > QelFloat()) QelAIBrainFactory::CreateBuffFromCaster(*unit, eSkillId::ShamanHex, unit, true);
        }
    }
    // A unit of the card on the tile, held still.
    int64_t Still(int unitId, int x, int z, eSide side = eSide::Enemy) {
        const int64_t id = Place(unitId, 1, x, z, side).BrainId();
        Hold(id);
        m_Held.push_back(id);
        return id;
    }
    void TickHeld(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            if (++m_SinceHold >= 30) {
                m_SinceHold = 0;
                for (int64_t id : m_Held) Hold(id);
            }
            Tick();
        }
    }
    // Ticks while the skill brain lives (at most maxFrames), recording every HP loss of the units.
    std::vector<Loss> Watch(int64_t skillId, const std::vector<int64_t>& units, int maxFrames = 200) {
        std::vector<Loss> losses;
        for (int i = 0; i < maxFrames; ++i) {
            std::vector<QelFloat> before;
            for (int64_t id : units) before.push_back(Unit(id) != nullptr ? Unit(id)->Hp() : QelFloat());
            TickHeld();
            QelBrainData_Skill* skill = Skill(skillId);
            if (skill == nullptr) break;
            for (std::size_t k = 0; k < units.size(); ++k) {
                const QelFloat now = Unit(units[k]) != nullptr ? Unit(units[k])->Hp() : QelFloat();
                if (now < before[k]) losses.push_back({units[k], QelSkill::StateFrames(*skill), before[k] - now});
            }
            if (skill->m_StaticStruct.m_InfoStruct.m_StateName == eQelAIState::Die) break;
        }
        return losses;
    }
    static std::vector<int> UpdatesOf(const std::vector<Loss>& losses, int64_t unit) {
        std::vector<int> updates;
        for (const Loss& l : losses) {
            if (l.unit == unit) updates.push_back(l.update);
        }
        return updates;
    }
    QelAIRandom& Random() { return m_Player->m_DynamicStruct.m_QelAIRandom; }
    bool Dying(int64_t skillId) const {
        QelBrainData_Skill* skill = Skill(skillId);
        return skill != nullptr && skill->m_StaticStruct.m_WaitingTaskStruct.m_TaskName == eQelAIState::Die;
    }

    std::vector<int64_t> m_Held;
    int m_SinceHold = 0;
};

}  // namespace skill_test
