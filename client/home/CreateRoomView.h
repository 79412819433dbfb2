// The friend room screen: the host invites friends, every member sees the eight seats fill and
// chats, and the host starts a friendly match of 4, 6 or 8 seats whose empty seats get bots.
// The game server owns the room; the answer handlers store its seats, invite list and chat in
// the friend manager and call the refresh operations here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "client/home/SocialItems.h"
#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"

namespace plat {
class Button;
class Image;
class InputField;
class Text;
class Toggle;
}  // namespace plat

// One seat string, "uid|avatar|state"; a field that is missing or no number reads 0.
struct SeatInfo {
  std::int32_t uid = 0, avatar = 0, state = 0;
  bool Joined() const { return state == 1; }
  static SeatInfo Parse(std::string_view seat);
};

class CreateRoomView : public UIView {
 public:
  enum class eToggleStatus { On = 0, Off = 1, Disabled = 2 };
  static constexpr float kFirstPoll = 0.2f, kPoll = 6;
  // A guest learns of the start from the chat's start line: it asks for the chat more often.
  static constexpr float kGuestChatPoll = 1;
  static constexpr float kChatViewHeight = 1140;

  plat::Ref<plat::Button> BtnInvite, BtnChat, BtnClose, BtnSent, BtnStart;
  std::vector<plat::Ref<plat::Image>> ImgOn;  // [0] chat tab lit, [1] invite tab lit
  std::vector<plat::Ref<plat::GameObject>> GPlayData;
  plat::Ref<plat::GameObject> GChatView, GInviteView, TSContent, TSChatContent, ObjTglTip;
  plat::Ref<SocailItemView> SocialItem;
  plat::Ref<ChatItemView> ChatItem;
  std::vector<plat::Ref<SocailItemView>> m_itemList;
  std::vector<plat::Ref<ChatItemView>> m_chatItemList;
  plat::Ref<plat::InputField> InputText;
  plat::Ref<plat::Text> TxtTglPlayers4, TxtTglPlayers6, TxtTglPlayers8;
  plat::Ref<plat::Toggle> TglPlayers4, TglPlayers6, TglPlayers8;
  float m_RequestStatusTime = kFirstPoll, m_RequestChatTime = kFirstPoll;
  std::vector<std::string> m_sendMessage;
  bool InRoutine = false;

  static CreateRoomView* Current() { return s_Current.Get(); }

  // What the answers call.
  void OnFreshPlayStatus();
  void OnFreshInviteFriendList();
  void OnChangeItemStatus(std::int32_t uid, std::int32_t status);
  void ResetStatusTime() { m_RequestStatusTime = kPoll; }
  void SetMessageView(bool IsFirst);
  void OnResetChatCd(const std::string& txt);
  void ResetChatTimeCd() { m_RequestChatTime = 0; }
  void SetChatInfo();

  // Controls.
  void OnClickInvite();
  void OnClickChat();
  void OnClickSent();
  void OnClickStart();
  void OnClickClose();
  void OnQuitRoom();
  void OnTglPlayers(int seats, bool on);
  void OnClose();

  void CheckRoomStatus();
  void DoRefreshToggles();
  void ShowOldMessage();
  void ShowNewMessage();
  bool ChatTabCurrent() const;
  bool InviteTabCurrent() const;
  bool IsHost() const;
  // The seat count the toggles choose, and the bots a start adds for that many humans.
  int ChosenSeats() const;
  static int BotsFor(int seats, int humans) { return seats > humans ? seats - humans : 0; }

 protected:
  void onAwake() override;
  void OnStart() override;
  void onUpdate() override;
  void onDestroy() override;

 private:
  void SwitchToggle(plat::Toggle* tgl, plat::Text* label, eToggleStatus status);
  void ShowToggles(bool show);
  void OnClear();
  void AddInviteRows(bool fromSeats);
  void AddBubble(ChatItemView* bubble);
  void ShowTab(bool chat);
  plat::Routine ToggleAfterFrame(int seats);
  plat::Routine LayoutChat();
  void JoinStartedMatch();
  static inline plat::Ref<CreateRoomView> s_Current;
};
