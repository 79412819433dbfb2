// The matchmaking lobby: shown while a random room fills up before its match. One avatar slot per
// seat shows the room's players and the bots that take the empty seats, the waiting players chat,
// and the leave button takes the player out of the room and off the room service.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/home/SocialItems.h"
#include "client/session/MatchMakingLogic.h"
#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"

namespace plat {
class Button;
class InputField;
class RawImage;
class RoomService;
}  // namespace plat

class MatchMakingView : public UIView {
 public:
  // The schedule by engine frame: the slots and the connection check on frames f % 30 == 0 (a
  // tick), the master's bot timer on f % 30 == 15, a chat poll after this many ticks and one more.
  static constexpr std::int64_t kTickFrames = 30, kBotFrame = 15;
  static constexpr int kChatPollTicks = 60;
  static constexpr float kChatViewHeight = 925;

  plat::Ref<plat::Button> BtnLeave, BtnSent;
  std::vector<plat::Ref<plat::RawImage>> AvatarList;
  plat::Ref<ChatItemView> ChatItem;
  plat::Ref<plat::GameObject> TSChatContent;
  std::vector<plat::Ref<ChatItemView>> m_chatItemList;
  plat::Ref<plat::InputField> InputText;
  int m_RequestChatTime = kChatPollTicks;
  std::vector<std::string> m_sendMessage;
  // The room's players and bots; made when the view is bound to its room service.
  std::unique_ptr<MatchMakingLogic> m_Logic;

  static MatchMakingView* Current() { return s_Current.Get(); }

  // The room service the lobby watches (the client's session's one).
  void Bind(plat::RoomService& room);

  // What the answers call.
  void SetMessageView() { ShowNewMessage(); }
  void OnResetChatCd(const std::string& txt);
  // The trophies of the room's player or bot of that uid; 0 when none or not a number.
  std::int32_t GetLinkorPlayerScore(std::int32_t id) const;

  // Controls.
  void OnClickBtnLeave();
  void OnClickSent();

  void ShowNewMessage();
  // Whether the lobby's room service is connected and ready and the client is in a room.
  bool Watching() const;
  // The server id of the lobby's room: the room name after its first letter ("p" and digits);
  // 0 when the name is not of that form.
  std::int32_t LobbyRoomId() const;

 protected:
  void onAwake() override;
  void onUpdate() override;
  void OnDisable() override;
  void onDestroy() override;

 private:
  void Tick();
  void FillSlots();
  plat::Routine LayoutChat();
  plat::RoomService* m_Room = nullptr;
  static inline plat::Ref<MatchMakingView> s_Current;
};
