// A developer's stand-in for a player in a friend room (`qel --start-mode 5` as the host, 6 as a
// guest), working the screens by touches the way a finger would, the same the SDL backend hands
// the engine. The host taps the home's friendly battle, taps Invite on every friend row offering
// it, and once a friend has joined says "Hello from <name>" through the room's chat input and
// send button, then taps Start when a friend's greeting has come (or 30 s after its own). A
// guest taps Accept on the invitation popup and answers the first greeting it sees with its own.
// Every line another player's bubble shows is logged. It stops acting once a match runs. Only
// the command-line switch makes one; a player's game never has it.
#pragma once
#include <set>
#include <string>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace plat {
class GameObject;
}

class FriendRoomHands final : public plat::Component {
 public:
  enum class Role { Host, Guest };
  Role m_Role = Role::Host;

  // The greeting both roles say in the room's chat.
  static std::string Greeting(const std::string& name) { return "Hello from " + name; }

 protected:
  void Update() override;

 private:
  // A tap at the object's centre: down now, up a few frames later, then a pause for the screens.
  // Only once the object stands still on the screen (a home page slides a while after its tab
  // switch): false, and no tap, until then.
  bool Tap(const plat::GameObject& object, const std::string& what);
  bool Tapping();
  void Host(float now);
  void Guest();
  // Types the greeting into the open room's chat and taps send.
  void Say();
  // Logs every new line on the other players' side of the room's chat; true once one of them is
  // a greeting.
  bool SeeChat();

  int m_TapFrames = -1;  // frames into the running tap; -1 none
  plat::Vec2 m_TapAt{};
  const plat::GameObject* m_Aim = nullptr;  // what the finger waits over until it stands still
  plat::Vec2 m_AimAt{};
  float m_LastOpen = -100;  // when the host last tapped the friendly battle
  float m_Said = -1;        // when the own greeting went; -1 not yet
  bool m_Greeted = false;   // a friend's greeting has shown
  bool m_Started = false;   // the host tapped Start
  float m_StartTapped = 0;
  bool m_Done = false;      // a match ran: nothing more to do
  std::set<std::string> m_Invited;
  std::set<std::string> m_Seen;
  std::string m_Sees;  // what was last told of the room
};
