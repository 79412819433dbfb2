// The matchmaking lobby: its frame schedule, the avatar slots, the lobby chat and leaving.
#include "client/home/MatchMakingView.h"

#include <algorithm>

#include "client/services/data/CommonManager.h"
#include "client/services/data/FriendManager.h"
#include "client/services/data/LeagueManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/network/VastelRequest.h"
#include "client/session/RoomnetLogic.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/screens/ViewFields.h"
#include "platform/assets/Resources.h"
#include "platform/room/RoomService.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

namespace {
// Text that yields no 32-bit number becomes 0, so a damaged avatar or trophy field ends as avatar
// 0 or zero trophies and the lobby keeps drawing.
std::int32_t DecimalOrZero(const std::string& text) {
  return static_cast<std::int32_t>(AnswerField::ParseDecimal(text, INT32_MIN, INT32_MAX).value_or(0));
}
}  // namespace

// Only a plain pointer to the service is kept, so the service must outlive the view. Before this
// call m_Logic is empty, and the first tick closes the lobby.
void MatchMakingView::Bind(plat::RoomService& room) {
  m_Room = &room;
  m_Logic = std::make_unique<MatchMakingLogic>(room);
}

void MatchMakingView::onAwake() {
  UIView::onAwake();
  s_Current = this;
  const plat::Ref<MatchMakingView> self(this);
  if (plat::Button* b = BtnLeave.Get()) b->m_OnClick.AddListener([self] {
      if (self) self->OnClickBtnLeave();
    });
  if (plat::Button* b = BtnSent.Get()) b->m_OnClick.AddListener([self] {
      if (self) self->OnClickSent();
    });
  // The end of editing sends as well as the button. OnClickSent empties the field and ignores an
  // empty one, so when both fire for one text, the second does nothing.
  if (plat::InputField* input = InputText.Get()) input->m_OnEndEdit.AddListener([self](const std::string&) {
      if (self) self->OnClickSent();
    });
}

void MatchMakingView::OnDisable() { RoomnetLogic::StopAllRoutines(); }

void MatchMakingView::onDestroy() {
  // A newer lobby may already have put itself here in onAwake, and its entry must survive the end
  // of this one.
  if (s_Current.Get() == this) s_Current.Reset();
}

// The two jobs never share a frame: frame 90 runs the tick, frame 105 the bot timer. The timer
// gets unscaled time, so game speed does not stretch it.
void MatchMakingView::onUpdate() {
  const std::int64_t frame = GetEngine().Time().FrameCount();
  if (frame % kTickFrames == 0) Tick();
  // The tick may have closed the lobby.
  if (frame % kTickFrames == kBotFrame && m_Logic && GetGameObject().ActiveInHierarchy())
    m_Logic->UpdateBot(GetEngine().Time().UnscaledTime());
}

bool MatchMakingView::Watching() const { return m_Room && m_Room->IsConnectedAndReady() && m_Room->InRoom(); }

// This is also how leaving ends: OnClickBtnLeave only drops the room and the connection, and the
// next tick that finds Watching false closes the view.
void MatchMakingView::Tick() {
  if (!Watching() || !m_Logic) {
    if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance(this);
    return;
  }
  // The list is refreshed first because FillSlots draws straight from it.
  m_Logic->UpdatePlayerInfoList();
  FillSlots();
  // The counter starts at 60 and must fall below 0, so a poll comes on every 61st tick, which is
  // 1830 frames. It restarts even when there is no room id to ask about.
  if (--m_RequestChatTime < 0) {
    FriendManager& friends = FriendManager::Instance();
    if (const std::int32_t room = LobbyRoomId(); room > 0) NetworkRequests::RequestPvpChatInfo(room, friends.MaxChatId + 1);
    m_RequestChatTime = kChatPollTicks;
  }
}

// Slot i shows list entry i, and entries beyond the last slot are not drawn. The frame is a child
// of the slot while the name is its sibling; either may be absent.
void MatchMakingView::FillSlots() {
  plat::Resources& resources = GetEngine().Service<plat::Resources>();
  const auto& list = m_Logic->m_MatchMakingPlayerInfoList;
  for (std::size_t i = 0; i < AvatarList.size(); ++i) {
    plat::RawImage* slot = AvatarList[i].Get();
    if (!slot) continue;
    plat::Transform* frameAt = slot->GetTransform().Find("frame");
    plat::Image* frame = frameAt ? frameAt->GetGameObject().GetComponent<plat::Image>() : nullptr;
    plat::Transform* parent = slot->GetTransform().Parent();
    plat::Transform* nameAt = parent ? parent->Find("name") : nullptr;
    plat::Text* name = nameAt ? nameAt->GetGameObject().GetComponent<plat::Text>() : nullptr;
    if (i < list.size()) {
      // The entry's NickName carries more than the name: the avatar and the trophy count are
      // unpacked from it as text.
      const RoomnetLogic::LinkorPlayerDetail d(list[i].StrUId, list[i].NickName);
      slot->SetEnabled(true);
      slot->SetTexture(resources.Load<plat::Texture>("Icon/Avatar/" + CommonManager::AvatarIdxToAvatarIcon(DecimalOrZero(d.avatar))));
      if (name) name->SetText(d.nickName);
      if (frame) {
        frame->SetEnabled(true);
        frame->SetSprite(LeagueManager::Instance().LeagueSpriteFrame(resources, DecimalOrZero(d.strophyNum)));
      }
    } else {
      // Slots are reused between ticks, so a shorter list must wipe what an earlier player left.
      slot->SetTexture(nullptr);
      slot->SetEnabled(false);
      if (frame) frame->SetEnabled(false);
      if (name) name->SetText("");
    }
  }
}

std::int32_t MatchMakingView::GetLinkorPlayerScore(std::int32_t id) const {
  if (!m_Logic) return 0;
  const std::string uid = std::to_string(id);
  for (const auto& e : m_Logic->m_MatchMakingPlayerInfoList)
    if (e.StrUId == uid) return DecimalOrZero(RoomnetLogic::LinkorPlayerDetail(e.StrUId, e.NickName).strophyNum);
  return 0;
}

// "p1234" gives 1234, while "p", "x12" and "p0" give 0. Tick and OnClickSent take 0 as no room and
// send no chat request.
std::int32_t MatchMakingView::LobbyRoomId() const {
  if (!m_Room || !m_Room->InRoom()) return 0;
  const std::string name = m_Room->CurrentRoomName();
  if (name.size() < 2 || name[0] != 'p') return 0;
  return static_cast<std::int32_t>(AnswerField::ParseDecimal(std::string_view(name).substr(1), 1, INT32_MAX).value_or(0));
}

// --- chat ---

void MatchMakingView::OnClickSent() {
  plat::InputField* input = InputText.Get();
  if (!input || input->GetText().empty()) return;
  if (const std::int32_t room = LobbyRoomId(); room > 0) NetworkRequests::RequestPvpSentChat(room, input->GetText());
  input->SetTextWithoutNotify("");
}

// Shows the own line at once and remembers its text, so that ShowNewMessage can drop the echo.
void MatchMakingView::OnResetChatCd(const std::string& txt) {
  m_sendMessage.push_back(txt);
  if (ChatItemView* bubble = viewfields::CopyRow(ChatItem.Get(), TSChatContent.Get())) {
    bubble->SetMyMessage(txt);
    m_chatItemList.emplace_back(bubble);
  }
  StartRoutine("Layout", LayoutChat());
  if (plat::InputField* input = InputText.Get()) input->SetTextWithoutNotify("");
}

// An own line comes back in the next chat answer: the line of the own uid with a text sent and
// accepted is that echo (another player's line with the same text is not).
void MatchMakingView::ShowNewMessage() {
  FriendManager& friends = FriendManager::Instance();
  // Returning here keeps m_sendMessage, so an answer without lines does not forget the echoes
  // still awaited.
  if (friends.m_FriendNewMessageData.empty()) return;
  const std::int32_t me = CommonManager::Instance().Uid();
  bool added = false;
  for (const std::string& line : friends.m_FriendNewMessageData) {
    const ChatMessageData d = friends.StringToChatData(line);
    // Echoes join the history too; only their second bubble is left out.
    friends.m_FriendMessageData.push_back(line);
    if (d.mType == ChatType::Normal && d.Uid == me) {
      if (const auto echo = std::find(m_sendMessage.begin(), m_sendMessage.end(), d.Message); echo != m_sendMessage.end()) {
        // One entry goes per echo, so "hi" sent twice absorbs two echoes.
        m_sendMessage.erase(echo);
        continue;
      }
    }
    if (ChatItemView* bubble = viewfields::CopyRow(ChatItem.Get(), TSChatContent.Get())) {
      bubble->SetMessageData(line);
      m_chatItemList.emplace_back(bubble);
      added = true;
    }
  }
  m_sendMessage.clear();
  friends.m_FriendNewMessageData.clear();
  if (added) StartRoutine("Layout", LayoutChat());
}

plat::Routine MatchMakingView::LayoutChat() {
  co_await plat::NextFrame();
  co_await plat::NextFrame();
  co_await plat::EndOfFrame();
  chatbubble::StackBubbles(m_chatItemList, TSChatContent.Get(), kChatViewHeight);
}

// --- leaving ---

void MatchMakingView::OnClickBtnLeave() {
  // The order matters: LobbyRoomId is 0 once out of the room, so the quit request goes before
  // LeaveRoom, and the connection is dropped last.
  if (!m_Room) return;
  if (m_Room->InRoom()) {
    NetworkRequests::RequestFriendAttacQuitRoom(LobbyRoomId());
    m_Room->LeaveRoom(true);
  }
  if (m_Room->IsConnected()) m_Room->Disconnect();
}
