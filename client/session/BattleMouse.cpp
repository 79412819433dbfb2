// Mouse play in a battle.
#include "client/session/BattleMouse.h"

#include "client/services/boot/Bootstrap.h"
#include "platform/input/InputState.h"
#include "platform/scene/Component.h"
#include "platform/scene/Engine.h"

// Runs the mouse states and the cursor that belongs to each: entering a state sets its cursor, a
// click goes to the current state in map coordinates, and a failed move shows a red cross for a
// while. The constructor enters Idle at once because the other methods count on there being a
// current state.
void BattleMouse::StateBase::EnterState() {
  if (GameCursor* cursor = GameCursor::Instance()) cursor->SetCursor(GetCursor());
}

BattleMouse::BattleMouse() {
  m_Fsm.AddState(eState::Idle, std::make_shared<StateIdle>(&m_Fsm));
  ChangeState(eState::Idle, 0);
}

// Delayed callbacks hold their own reference to this flag, so they can still read it after the
// object is gone.
BattleMouse::~BattleMouse() { *m_Alive = false; }

BattleMouse::StateBase* BattleMouse::Current() const { return static_cast<StateBase*>(m_Fsm.CurState()); }

void BattleMouse::ChangeState(eState state, int64_t param) {
  // Stored before the change, so the parameter is in place when the target state is entered.
  if (auto* target = static_cast<StateBase*>(m_Fsm.GetState(state))) target->m_Param = param;
  m_Fsm.ChangeState(state);
  m_Fsm.Update();
}

BattleMouse::eState BattleMouse::GetCurState() const { return Current()->mStateName; }

BattleMouse::eState BattleMouse::GetCurState(int64_t& param) const {
  param = Current()->m_Param;
  return Current()->mStateName;
}

void BattleMouse::OnMouseDown() {
  Bootstrap* boot = Bootstrap::Instance();
  plat::Engine* engine = plat::Engine::Current();
  if (boot == nullptr || engine == nullptr) return;
  const plat::Vec2 mouse = engine->Service<plat::InputState>().MousePosition();
  Current()->OnMouseDown(boot->GetGameScreen().GetScreenPtMapPos(mouse));
}

void BattleMouse::ShowMoveFailed(plat::Component& host, eState stateName) {
  if (GameCursor* cursor = GameCursor::Instance()) cursor->SetCursor(GameCursor::eCursor::RedCross);
  host.Invoke("ShowMoveFailed", 0.5f, [this, alive = m_Alive, stateName] {
    // The flag is tested first because m_Fsm may be touched only while the object lives. After a
    // state change the cursor is left alone, as EnterState has already set the new one.
    if (!*alive || !m_Fsm.IsInState(stateName)) return;
    if (GameCursor* cursor = GameCursor::Instance()) cursor->SetCursor(Current()->GetCursor());
  });
}
