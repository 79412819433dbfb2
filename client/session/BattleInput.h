// Per-unit command inputs of mouse play: an attack input and an aim input for one unit agent, and
// their common time gate (a command at most every 0.1 s of simulation time). The commands
// themselves do nothing yet; the touch battle does not use them.
#pragma once
#include "platform/core/Ref.h"
#include "simulation/kernel/QelFloat.h"
#include "simulation/kernel/QelSingleton.h"

class QelAILibVornAgent;
class QelInput;

class UnitInput {
 public:
  virtual ~UnitInput() = default;

  // The least simulation time between two commands, in seconds.
  static constexpr float MinimumTimeInterval = 0.1f;

  // False without an agent or a running simulation; else whether the simulation's current frame
  // time is at least MinimumTimeInterval after m_TimeInput.
  virtual bool validateInput();
  // The same gate at a given frame time.
  bool validateInput(QelFloat frameTime) const;
  static void Input(QelInput& input) { (void)input; }

  plat::Ref<QelAILibVornAgent> m_Agent;
  QelFloat m_TimeInput;
};

class UnitAttackInput : public UnitInput {
 public:
  void Update(int dir, bool start, bool terminate, bool cancel, bool fromDeadzone) {
    (void)dir, (void)start, (void)terminate, (void)cancel, (void)fromDeadzone;
  }

  int m_iDir = -1;
  bool m_bStart = false;
  bool m_bTerminate = false;
  bool m_bCancel = false;
  bool m_bFromDeadZone = false;
};

class UnitAimInput : public UnitInput {
 public:
  void Update(int dir, bool start, bool terminate) { (void)dir, (void)start, (void)terminate; }

  int m_iDir = -1;
};

class BattleInput : public QelSingleton<BattleInput> {
 public:
  // An attack and an aim input for that unit agent.
  void Init(QelAILibVornAgent* playerAgent);
  void Update() {}

  UnitAttackInput m_UnitAtkInput;
  UnitAimInput m_AimInput;
};
