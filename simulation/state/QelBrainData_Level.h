// The record of the single level controller of a match (brain id 255): the round counter and the
// bookkeeping of the round cycle's phases.
#pragma once

#include <cstdint>

#include "simulation/kernel/QelFloat.h"
#include "simulation/state/QelBrainData.h"

struct QelDynamicBrainStruct_Level {
    int16_t m_Round = 0;                 // current round, 1 for the first
    bool m_IsNeutral = false;            // the round is fought against monsters
    bool m_CheckRedundantUnits = false;  // a check for surplus board units is pending at standby
    int16_t m_IdleTime = 0;              // length of the shopping phase in whole seconds
    int16_t m_DuelDamageFactor = 0;      // damage factor of the round
    int16_t m_RunFinishState = 0;        // step of the end-of-battle sequence
    QelFloat m_RunFinishTime;            // time at which the battle phase finished
    bool m_LevelIdleInited = false;      // the host acknowledged the start of the shopping phase
};

class QelBrainData_Level final : public QelBrainDataOf<QelDynamicBrainStruct_Level> {
public:
    static constexpr eQelAIType kRecordClass = eQelAIType::Level;
    QelBrainData_Level() : QelBrainDataOf<QelDynamicBrainStruct_Level>(kRecordClass) {}

    // The level brain (id 255, kind Level) of the context's current frame; null before it exists.
    static QelBrainData_Level* GetLevelBrain(const QelContext* context);

    QelBrainLogic* LevelLogic() const { return Logic(); }

    void Init() override;
    // The host's answer to LevelIdleInited: sets the flag, which stops the repetition.
    void ResetLevelIdleInited() { m_DynamicStruct.m_LevelIdleInited = true; }

    // Every field but m_LevelIdleInited.
    int32_t HashDynamic(int32_t hash) const override;
    // The level has no stream form: both throw std::logic_error.
    void ReadDynamicFromStream(QelReadStream& r) override;
    void WriteDynamicToStream(QelWriteStream& w) const override;
};
