// The skill agent: the scene mirror of a skill or buff brain. It places the skill's effect on
// the caster, the target, the player's board or a board position, by skill id, and asks the
// client once to attach the skill's effect script.
#pragma once
#include <string>

#include "platform/core/Ref.h"
#include "scene/agents/PositionBlendInfo.h"
#include "scene/agents/QelAILibVornAgent.h"

class QelAILibVornAgent_Skill : public QelAILibVornAgent {
public:
    // The skill model table's name for the key at that level.
    std::string GetModelName(eQelModelType type, const std::string& itemName, int level, int index) override;

    // Plays the skill row's effect for 100 s and places the agent by the skill id.
    void OnStart(QelBrainData* brain) override;
    void OnUpdate(QelBrainData* brain) override;
    // Only SkillFxUpdate: the effect script is handed over first, then the event goes on.
    void OnEvent(QelBrainData* brain, QelDelegateCenter::Event ev, const std::any& obj, int64_t p1, int64_t p2,
                 int64_t p3) override;
    // SkillFxInit, once, as soon as the effect plays.
    void InitFx(QelBrainData* brain);

    // Where the agent goes, by skill id.
    enum class Placement { None, Caster, SpawnPosition, TargetPosition, Target, TargetAtHeight, Board };
    static Placement PlacementOf(int skillId);

    plat::Ref<plat::Component> m_FxSkill;  // the skill's effect script, set by the client
    int m_EffectUid = 0;
    bool m_FXSkillInited = false;
    PositionBlendInfo m_PositionBlendInfo1;
    PositionBlendInfo m_PositionBlendInfo2;

    static constexpr float kEffectTime = 100.0f;
    static constexpr int kEffectCap = 16;
};
