// The small pieces the friend room, the lobby and the social page share: the chat bubble
// (ChatItemView), the player row (SocailItemView) in its four uses (friend, application, search
// result, friend-room invite), and the popup offering to join another player's friend room
// (InvitationMessageView).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/services/data/FriendManager.h"
#include "client/ui/framework/UIView.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"

namespace plat {
class Button;
class RawImage;
class RectTransform;
class Sprite;
class Text;
}  // namespace plat

namespace chatbubble {
constexpr float kPadding = 60, kMaxWidth = 650, kBaseHeight = 100, kItemHeight = 120;
// The bubble's background width for a text of that preferred width.
inline float BackgroundWidth(float preferredTextWidth) {
  const float w = preferredTextWidth + kPadding;
  return w > kMaxWidth ? kMaxWidth : w;
}
// The row's height once its background is that high.
inline float GrownItemHeight(float itemHeight, float backgroundHeight) {
  return backgroundHeight > kBaseHeight ? itemHeight + (backgroundHeight - kBaseHeight) : itemHeight;
}
}  // namespace chatbubble

class ChatItemView : public UIDrawable {
 public:
  plat::Ref<plat::Text> TxtName1, TxtName2, TxtContent1, TxtContent2;
  plat::Ref<plat::RawImage> RWAvatar1, RWAvatar2;
  plat::Ref<plat::RectTransform> RTContentBg1, RTContentBg2;
  float ItemHeight = chatbubble::kItemHeight;
  ChatMessageData _d;
  // The trophies the lobby knows of a player while it is open (none otherwise); a friend's
  // trophies are the fallback.
  static inline std::function<std::optional<std::int32_t>(std::int32_t uid)> ChatScoreOf;

  // An own line the server has just accepted.
  void SetMyMessage(const std::string& s);
  // A stored chat line.
  void SetMessageData(const std::string& s);
  // True once the bubble's height is final.
  bool Sized() const { return m_sized; }

  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<ChatItemView>(*this); }

 protected:
  void OnCopied(const plat::CopyMap& map) override;

 private:
  void ShowOwn(const std::string& text);
  plat::Routine SizeOwn();
  plat::Routine SizeStored(bool own);
  bool m_sized = false;
};

namespace chatbubble {
// Stacks the bubbles top-down in the chat's content, sizes the content to them and, once they are
// taller than the visible chat, scrolls the content to the newest.
void StackBubbles(const std::vector<plat::Ref<ChatItemView>>& bubbles, plat::GameObject* content, float viewHeight);
}  // namespace chatbubble

// How a friend-room invite row looks for an invite status.
struct InviteRowLook {
  bool invited = false;     // drawn as invited (text 162 in yellow)
  bool readyShown = false;  // the state text shown
  int readyText = 0;        // its text id when shown and not invited
  bool inviteButton = false;
  int marker = 1;           // SpOnline index of the online marker
};
InviteRowLook InviteRowLookFor(std::int32_t status);

class SocailItemView : public UIDrawable {
 public:
  using FriendData = VastelProtocol::FriendData;
  plat::Ref<plat::Text> TxtName, TxtTrophy, TxtReady;
  plat::Ref<plat::RawImage> RWIcon;
  plat::Ref<plat::Button> BtnYes, BtnNo, BtnInvite, BtnAdd, BtnSelf;
  std::vector<std::shared_ptr<plat::Sprite>> SpOnline;
  std::vector<std::string> SpOnlineNames;  // the sprites' resource names, loaded when the row wakes
  std::shared_ptr<FriendData> m_FriendData, m_RequestData, m_SearchsData, m_InviteData;
  // True while the friend room screen is open: its rows open no menu.
  static inline std::function<bool()> FriendRoomOpen;

  static constexpr plat::Color kGreen{0, 1, 0}, kYellow{1, 235.f / 255, 4.f / 255};

  void SetFriendData(std::shared_ptr<FriendData> d);
  void SetRequestData(std::shared_ptr<FriendData> d);
  void SetSearchsData(std::shared_ptr<FriendData> d);
  void SetInviteData(std::shared_ptr<FriendData> d);
  void ShowReady(const FriendData* d);
  void ShowInvit(const FriendData* d);
  std::shared_ptr<FriendData> GetData() const;
  void OnShowView(const std::string& avatar, std::int32_t score, const std::string& name);
  void OnHideBtn();

  void OnClickInvite();
  void OnClickRequestYes();
  void OnClickRequestNo();
  void OnClickSelf();
  void OnClickAddFriend();
  void OnViewPlayer();
  void OnRemovePlayer();
  void OnRemovePlayerYes();

  // The marker's sprite index as last set (-1: marker disabled or absent).
  int MarkerIndex() const { return m_marker; }

  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<SocailItemView>(*this); }

 protected:
  void onAwake() override;
  void OnStart() override;
  void OnCopied(const plat::CopyMap& map) override;

 private:
  void SetMarker(int index);
  void ShowReadyText(int textId, plat::Color color);
  int m_marker = -1;
};

class InvitationMessageView : public UIView {
 public:
  plat::Ref<plat::Text> TxtTitle, TxtWaitIngNum, TxtInfo;
  plat::Ref<plat::Button> BtnRefuse, BtnAccept;
  std::int32_t roomId = 0;

  // The popup's texts from the friend manager's pending invitation.
  void SetInviteData();
  void OnClickAccept();
  void OnClickRefuse();

  // "a/b": seats whose state field is 1, and all seats.
  static std::string WaitingCount(const std::vector<std::string>& seats);
  // The inviter's name among the friends, or "player".
  static std::string InviterName();

 protected:
  void OnStart() override;
};
