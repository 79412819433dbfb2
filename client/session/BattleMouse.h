// Mouse play in a battle: a state machine whose states take mouse clicks mapped to the logical
// screen (GameScreen) and name the cursor shape shown while they are current. Only the idle state
// exists; the touch battle does not use it.
#pragma once
#include <cstdint>
#include <memory>

#include "client/session/GameCursor.h"
#include "platform/core/Math.h"
#include "simulation/kernel/QelStateMachine.h"

namespace plat {
class Component;
}

class BattleMouse {
 public:
  enum class eState { Idle = 0, HeroMove = 1, BarracksDefendPoint = 2, GodSkill = 3 };
  using Fsm = QelStateMachine<eState>;

  class StateBase : public Fsm::QelState {
   public:
    StateBase(Fsm* fsm, eState name) : QelState(fsm, name) {}
    // Sets the cursor to this state's shape.
    void EnterState() override;
    virtual void OnMouseDown(plat::Vec2 mapPos) = 0;
    virtual GameCursor::eCursor GetCursor() = 0;

    int64_t m_Param = 0;
  };
  class StateIdle final : public StateBase {
   public:
    explicit StateIdle(Fsm* fsm) : StateBase(fsm, eState::Idle) {}
    void OnMouseDown(plat::Vec2) override {}
    GameCursor::eCursor GetCursor() override { return GameCursor::eCursor::Default; }
  };

  // The machine in Idle with parameter 0.
  BattleMouse();
  ~BattleMouse();
  BattleMouse(const BattleMouse&) = delete;
  BattleMouse& operator=(const BattleMouse&) = delete;

  // Stores param in the target state, changes to it and updates the machine once.
  void ChangeState(eState state, int64_t param);
  eState GetCurState() const;
  eState GetCurState(int64_t& param) const;
  // The mouse position of the current engine, mapped through the boot object's GameScreen, to the
  // current state; nothing without a boot object.
  void OnMouseDown();
  // The red cross now; 0.5 s later (on `host`'s clock), when the machine is still in `stateName`,
  // that state's cursor again. Nothing happens later when the machine is gone by then.
  void ShowMoveFailed(plat::Component& host, eState stateName);

  Fsm& Machine() { return m_Fsm; }

 private:
  StateBase* Current() const;
  Fsm m_Fsm;
  std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
