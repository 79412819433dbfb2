// A developer's stand-in for the player's hands (`qel --auto-play`): in every preparation of a
// match it buys what the gold allows through the battle view's own touches, the same the SDL
// backend hands the engine: each card is dragged from the shop onto a cell of the own board that
// takes a new unit, while the board's population allows one (it buys nothing for the bench). Asked whether to go back into a match
// it left (the rejoin question after a login), it taps Yes. Only the command-line switch makes one;
// a player's game never has it. It lets headless client processes play a match online.
#pragma once
#include <optional>
#include <utility>

#include "platform/scene/Component.h"
#include "platform/core/Math.h"
#include "platform/scene/Input.h"

class AutoPlayer final : public plat::Component {
 public:
  // The rounds whose shop it has worked through (a log line each, for the tests reading them).
  int RoundsPlayed() const { return m_RoundsPlayed; }
  // The cards it bought onto the board.
  int CardsToBoard() const { return m_ToBoard; }

 protected:
  void Update() override;

 private:
  enum class Step { Look, Drag, Release, WaitDrop };
  void Begin(int slot);
  void Touch(plat::InputEvent::Kind kind, plat::Vec2 at);
  // Taps Yes on the rejoin question when it is open; true while it does.
  bool AnswerRejoin();

  Step m_Step = Step::Look;
  int m_Round = -1;       // the round whose shop is worked through
  int m_Slot = 0;         // the shop slot in hand
  int m_Frames = 0;       // frames into the current step
  plat::Vec2 m_From{}, m_To{};
  float m_Since = 0;          // the release's time
  int m_RoundsPlayed = 0;
  int m_ToBoard = 0;
  void EndRound();
  int m_RejoinTap = 0;  // frames into the tap on the rejoin question's Yes
};
