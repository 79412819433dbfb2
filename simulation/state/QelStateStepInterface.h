// The host's entry to the step scripts: the steps of a brain's current state and the typed
// parameters of a step with the command's defaults.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "simulation/kernel/QelAIStateStep.h"
#include "simulation/kernel/QelAIStateStepCmd.h"
#include "simulation/state/QelBrainData.h"

struct QelStateStepInterface {
    // The steps of the brain's current state in the context's current frame; null when the brain
    // is not in that slot, its state is None or its script has no block for the state.
    static const QelAIStateStepList* GetStateStepData(const QelContext& context, int32_t index, int64_t brainId,
                                                      eQelAIType typeAI);
    static QelAIStateStepConfig ParseStateStepData(std::string_view data) {
        return QelAIStateStepFactory::ParseData(data);
    }
    static QelAIStateStepConfigPtr ParseStateStepDataFromFile(const std::string& filename) {
        return QelAIStateStepFactory::ParseDataFromFile(filename);
    }
    static std::string EncryptStateStepData(const QelAIStateStepConfig* data) {
        return QelAIStateStepFactory::EncryptData(data);
    }
    static QelAIStateStep GetStateStepDefaultParamList(eQelCmd cmd) { return QelAIStateStepCmd::GetDefaultParamList(cmd); }
    static const QelAIStateStepDataValue& GetAIStateStepDataValue(eQelCmd cmd, std::string_view dataName,
                                                                  const QelAIStateStep& dataTable) {
        return QelAIStateStepCmd::GetValue(cmd, dataName, dataTable);
    }
};
