// Per-unit command inputs of mouse play.
#include "client/session/BattleInput.h"

#include "scene/agents/QelAILibVornAgent.h"
#include "scene/bridge/QelVornLibInterface.h"
#include "simulation/state/QelAILibInterface.h"

// Gates unit commands by simulation time: the version without an argument reads the running
// simulation's frame time and passes it to the one that compares it with m_TimeInput. Both refuse
// until Init has set the agent.
bool UnitInput::validateInput() {
  if (!m_Agent) return false;
  const QelContext* context = QelVornLibInterface::Instance().ContextObj();
  if (context == nullptr) return false;
  return validateInput(QelAILibInterface::CurrentFrameTime(*context));
}

bool UnitInput::validateInput(QelFloat frameTime) const {
  if (!m_Agent) return false;
  // With m_TimeInput at 2, a command at 2.05 is refused and one at 2.25 passes.
  return !((frameTime - m_TimeInput) < MinimumTimeInterval);
}

void BattleInput::Init(QelAILibVornAgent* playerAgent) {
  m_UnitAtkInput = UnitAttackInput();
  m_AimInput = UnitAimInput();
  m_UnitAtkInput.m_Agent = playerAgent;
  m_AimInput.m_Agent = playerAgent;
}
