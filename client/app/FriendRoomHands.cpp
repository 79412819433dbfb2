// The friend room's stand-in hands: the home's friendly battle, the invite rows, the chat and
// Start for a host; the invitation popup and the chat for a guest.
#include "client/app/FriendRoomHands.h"

#include <algorithm>
#include <cmath>

#include "client/home/CreateRoomView.h"
#include "client/home/HomeView.h"
#include "client/home/SocialItems.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/FriendManager.h"
#include "client/session/BattleFlow.h"
#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/screens/LoginNoticeView.h"
#include "platform/core/Log.h"
#include "platform/input/InputState.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Input.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

namespace {

constexpr int kTapFrames = 2;     // the finger rests on the glass so long
// With 2 frames of touch, a tap begun in frame N is released in N+2 and the hands act again in
// N+23.
constexpr int kPauseFrames = 20;  // then the screens get so many frames to answer
constexpr float kReopenSeconds = 5;   // a friendly battle tap that opened no room is tried again
constexpr float kGreetingWait = 30;   // the host starts without a friend's greeting after so long
constexpr float kRetapSeconds = 3;    // a Start that showed no loading view by then is tapped again

bool Usable(const plat::Button* b) { return b && b->GetGameObject().ActiveInHierarchy() && b->IsInteractable(); }

template <class T>
T* OpenView() {
  UIMgr* mgr = UIMgr::Instance();
  T* view = mgr ? mgr->GetUIViewInstance<T>() : nullptr;
  return view && view->GetGameObject().ActiveInHierarchy() ? view : nullptr;
}

// The newest open message box under the view manager.
MessageBoxView* OpenBox() {
  UIMgr* mgr = UIMgr::Instance();
  if (!mgr) return nullptr;
  MessageBoxView* found = nullptr;
  // The loop has no early exit, so with several enabled boxes the last child in the manager's
  // order wins.
  for (plat::Transform* child : mgr->GetTransform().Children())
    if (MessageBoxView* box = child->GetGameObject().GetComponent<MessageBoxView>(); box && box->IsActiveAndEnabled()) found = box;
  return found;
}

int JoinedSeats() {
  const auto& seats = FriendManager::Instance().m_FriendRoomSeat;
  return static_cast<int>(std::count_if(seats.begin(), seats.end(), [](const std::string& s) { return SeatInfo::Parse(s).Joined(); }));
}

}  // namespace

// Called again frame after frame until it returns true. The first call for an object only notes
// its centre; a later one taps if the centre moved less than 1 on both axes since the call before.
// A page sliding from x 700 to 640 fails twice over on a 540 wide screen: it still moves and it
// lies outside.
bool FriendRoomHands::Tap(const plat::GameObject& object, const std::string& what) {
  const plat::Vec2 at = plat::CanvasRectOf(plat::RectTransform::Of(const_cast<plat::GameObject&>(object))).Center();
  const plat::Vec2 screen = GetEngine().Service<plat::UISystem>().ScreenSize();
  const bool still = m_Aim == &object && std::abs(at.x - m_AimAt.x) < 1 && std::abs(at.y - m_AimAt.y) < 1;
  // The pointer is only compared, never followed, so it does no harm if the object is destroyed
  // between two calls.
  m_Aim = &object;
  m_AimAt = at;
  if (!still || at.x < 0 || at.y < 0 || at.x >= screen.x || at.y >= screen.y) return false;
  // Forgetting the aim makes the next tap, even on the same object, wait for two matching
  // positions again.
  m_Aim = nullptr;
  m_TapAt = at;
  GetEngine().Input().Push({plat::InputEvent::Kind::TouchDown, 0, m_TapAt});
  m_TapFrames = 0;
  plat::Log::Info("qel: friend room hands tapped " + what);
  return true;
}

bool FriendRoomHands::Tapping() {
  if (m_TapFrames < 0) return false;
  // The release goes to the stored point, not the object's present place, so both halves of the
  // tap land together even when the screen has changed in between.
  if (++m_TapFrames == kTapFrames) GetEngine().Input().Push({plat::InputEvent::Kind::TouchUp, 0, m_TapAt});
  if (m_TapFrames >= kTapFrames + kPauseFrames) m_TapFrames = -1;
  return true;
}

void FriendRoomHands::Update() {
  GetEngine().Service<plat::InputState>();  // the touches are read from the first frame
  // A running tap blocks everything below, the setting of m_Done included, so the hands never stop
  // with the finger still down.
  if (m_Done || Tapping()) return;
  if (BattleFlow::Instance()) {
    m_Done = true;
    plat::Log::Info("qel: friend room hands are done, the match runs");
    return;
  }
  // The notice comes before both roles' work. The return holds even when Tap only took aim, since
  // aiming at another object in the same frame would reset the wait for stillness.
  if (LoginNoticeView* notice = OpenView<LoginNoticeView>(); notice && notice->m_btnClose) {
    Tap(notice->m_btnClose->GetGameObject(), "the login notice's close");
    return;
  }
  // What the hands see, told when it changes (for whoever reads the log after a failure).
  const CreateRoomView* room = CreateRoomView::Current();
  const std::string seen = room ? "the friend room open, " + std::to_string(room->m_itemList.size()) + " invite rows, " +
                                      std::to_string(JoinedSeats()) + " seats joined"
                                : "no friend room";
  if (seen != m_Sees) {
    m_Sees = seen;
    plat::Log::Info("qel: friend room hands see " + seen);
  }
  const float now = GetEngine().Time().UnscaledTime();
  if (m_Role == Role::Host) Host(now);
  else Guest();
}

// Once true, the answer stays true, also after the room has closed. Both roles keep calling this
// so that later lines still reach the log.
bool FriendRoomHands::SeeChat() {
  const CreateRoomView* room = CreateRoomView::Current();
  if (!room) return m_Greeted;
  for (const auto& bubble : room->m_chatItemList) {
    const plat::Text* text = bubble ? bubble->TxtContent1.Get() : nullptr;
    if (!text || !text->GetGameObject().ActiveInHierarchy() || text->GetText().empty()) continue;
    // Lines are told apart by text alone: the same words in a second bubble, or in the same bubble
    // next frame, are skipped.
    if (!m_Seen.insert(text->GetText()).second) continue;
    plat::Log::Info("qel: friend room chat shows \"" + text->GetText() + "\"");
    // Greeting("") is the bare "Hello from ", and rfind from position 0 makes this a prefix test,
    // so the name that follows doesn't matter.
    if (text->GetText().rfind(Greeting(""), 0) == 0) m_Greeted = true;
  }
  return m_Greeted;
}

// Takes at least two frames: the first types the line and aims at the button, a later one taps.
// m_Said is set only by a real tap, so the callers, which test it for a negative value, come back
// until the line has gone.
void FriendRoomHands::Say() {
  CreateRoomView* room = CreateRoomView::Current();
  if (!room || !room->InputText || !Usable(room->BtnSent.Get())) return;
  const std::string line = Greeting(CommonManager::Instance().NickName);
  if (room->InputText->GetText() != line) room->InputText->SetText(line);
  if (Tap(room->BtnSent->GetGameObject(), "send after typing \"" + line + "\"")) m_Said = GetEngine().Time().UnscaledTime();
}

// Takes at most one step per frame and works out from the screens which step is due: open the
// room, invite, wait for a friend, greet, start. A step that fails is therefore simply tried again
// in the next frame.
void FriendRoomHands::Host(float now) {
  CreateRoomView* room = CreateRoomView::Current();
  if (m_Started) {
    SeeChat();
    // A Start that opened no loading view missed the button: it is tapped again.
    if (room && !OpenView<BattleloadingView>() && now - m_StartTapped > kRetapSeconds) m_Started = false;
    return;
  }
  if (!room) {
    if (MessageBoxView* box = OpenBox(); box && box->Btn_OK && Usable(box->Btn_OK.Get())) {
      Tap(box->Btn_OK->GetGameObject(), "OK on the box \"" + (box->Text_Content ? box->Text_Content->GetText() : std::string()) + "\"");
      return;
    }
    HomeView* home = HomeView::Instance();
    // m_LastOpen begins at -100, so the first tap needs no wait. After a tap at 12 s nothing on
    // the home page is touched before 17 s, which gives the room time to open.
    if (!home || home->IsSwitching() || now - m_LastOpen < kReopenSeconds) return;
    if (home->GetCurrentView() != 3 && Usable(home->BtnBattle.Get())) {
      Tap(home->BtnBattle->GetGameObject(), "the battle tab");
      return;
    }
    if (Usable(home->BtnFriends.Get()) && Tap(home->BtnFriends->GetGameObject(), "the friendly battle")) m_LastOpen = now;
    return;
  }
  if (room->InviteTabCurrent())
    for (const auto& ref : room->m_itemList) {
      const SocailItemView* row = ref.Get();
      if (!row || !row->m_InviteData || !Usable(row->BtnInvite.Get()) || m_Invited.count(row->m_InviteData->name)) continue;
      // The name is noted only after a real tap. The return below stays with this row while Tap is
      // still aiming; going on to the next row would change the aim every frame and no tap would
      // ever come.
      if (Tap(row->BtnInvite->GetGameObject(), "Invite on " + row->m_InviteData->name + "'s row")) m_Invited.insert(row->m_InviteData->name);
      return;
    }
  if (JoinedSeats() < 2) return;
  if (m_Said < 0) {
    if (!room->ChatTabCurrent()) {
      if (Usable(room->BtnChat.Get())) Tap(room->BtnChat->GetGameObject(), "the chat tab");
      return;
    }
    Say();
    return;
  }
  // SeeChat stands first so that new lines are logged in every frame of the wait. With the own
  // greeting sent at 40 s and none seen in reply, Start is tapped once the time is past 70 s.
  if ((SeeChat() || now - m_Said > kGreetingWait) && Usable(room->BtnStart.Get()))
    if ((m_Started = Tap(room->BtnStart->GetGameObject(), "Start"))) m_StartTapped = now;
}

void FriendRoomHands::Guest() {
  if (InvitationMessageView* popup = OpenView<InvitationMessageView>(); popup && Usable(popup->BtnAccept.Get())) {
    Tap(popup->BtnAccept->GetGameObject(), "Accept on the invitation \"" + (popup->TxtInfo ? popup->TxtInfo->GetText() : std::string()) + "\"");
    return;
  }
  const CreateRoomView* room = CreateRoomView::Current();
  if (!room) return;
  // The order matters: SeeChat runs even after the guest has answered, which keeps the log going,
  // while m_Said limits the answer to one. The guest doesn't switch tabs itself, so it answers
  // only while the chat tab is the current one.
  if (SeeChat() && m_Said < 0 && room->ChatTabCurrent()) Say();
}
