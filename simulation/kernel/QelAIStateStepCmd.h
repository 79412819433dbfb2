// State-step commands: one stateless command per code, the registry from code to command with
// each command's default parameters, and the values the host reads from step parameters.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "simulation/kernel/QelAIStateStep.h"

class QelBrainData;

// What a firing command may ask of the AI state that runs the step list: start the list over,
// or call back into the state's logic (the hit of an attack or a cast).
class QelAIStateStepOwner {
public:
    virtual ~QelAIStateStepOwner() = default;
    // Sets the brain's step index and step timer back to 0.
    virtual void RestartSteps(QelBrainData& brain) = 0;
    virtual void DoUpdateAI(QelBrainData& brain, int updateAICount, int updateAIIndex) = 0;
};

enum class eQelModelType : int32_t { None = 0, Building = 1, Ammo = 2, Unit = 3, Item = 4, Skill = 5, Count = 6 };
enum class eQelSfxType : int32_t { None = 0, Unit = 1, UI = 2 };
enum class eQelAnimationType : int32_t {
    None = 0,
    Idle = 100,
    Shoot = 200,
    Die = 300,
    Run = 400,
    Attack = 500,
    Skill_1 = 600,
    Stun = 800,
};

class QelAIStateStepCmd {
public:
    virtual ~QelAIStateStepCmd() = default;

    // Runs the command of the step at stepIndex; true lets the driver go on to the next due step
    // in the same tick.
    virtual bool Process(const QelAIStateStepList& stepList, int stepIndex, QelBrainData& brainData,
                         QelAIStateStepOwner& state) const;
    // A new step with the command's own parameters at their defaults (without c and t).
    virtual QelAIStateStep GetDefaultParamList() const = 0;
    virtual eQelCmd GetQelCmd() const = 0;

    // The command of a code; a code without a command throws std::out_of_range. Every static
    // operation below builds the registry first if it does not exist yet.
    static const QelAIStateStepCmd& GetStepInstance(eQelCmd cmd);
    // The command's defaults plus c (the code) and t (0).
    static QelAIStateStep GetDefaultParamList(eQelCmd cmd);
    static void AddBasicParams(QelAIStateStep& list, eQelCmd cmd);
    // The step's own parameter, else the command's default; neither throws std::out_of_range.
    static const QelAIStateStepDataValue& GetValue(eQelCmd cmd, std::string_view dataName, const QelAIStateStep& dataTable);
    const QelAIStateStepDataValue& GetValue(std::string_view dataName, const QelAIStateStep& dataTable) const {
        return GetValue(GetQelCmd(), dataName, dataTable);
    }

    // Registers a command under its code (a code registered twice throws std::logic_error).
    static void AddIntoTable(std::unique_ptr<QelAIStateStepCmd> step);

private:
    struct Registry {
        std::map<eQelCmd, std::unique_ptr<QelAIStateStepCmd>> s_QelStepTable;
        std::map<eQelCmd, QelAIStateStep> s_QelStepDefaultParamTable;
        // The commands of the small codes by code, so that a fired step finds its command in one
        // read; null where none is registered.
        std::array<const QelAIStateStepCmd*, 64> m_ByCode{};
        void Add(std::unique_ptr<QelAIStateStepCmd> step);
    };
    static Registry& Tables();
};
