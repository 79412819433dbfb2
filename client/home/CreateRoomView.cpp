// The friend room screen: roles, seats, the seat-count toggles, the invite list, the chat and
// the polls.
#include "client/home/CreateRoomView.h"

#include <algorithm>

#include "client/services/data/CommonManager.h"
#include "client/services/data/FriendManager.h"
#include "client/services/data/LeagueManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/session/RoomnetLogic.h"
#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/screens/ViewFields.h"
#include "platform/assets/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

namespace {
// Text for a message box: looks an id up in the text table for the current language.
std::string Txt(int id) { return TextManager::Instance().GetText(id); }

void Show(plat::GameObject* o, bool shown) {
  if (o) o->SetActive(shown);
}
// The overload for component fields switches the whole object the component sits on, not just the
// component. An unset or dead reference is skipped, so a layout may leave out a control.
template <class T>
void Show(const plat::Ref<T>& c, bool shown) {
  if (T* t = c.Get()) t->GetGameObject().SetActive(shown);
}
// The enabled flag of a tab's image is the record of which tab is in front; ChatTabCurrent and
// InviteTabCurrent read it here. A missing image reads as not lit.
bool Lit(const std::vector<plat::Ref<plat::Image>>& imgs, std::size_t i) {
  return i < imgs.size() && imgs[i] && imgs[i]->Enabled();
}
void Light(const std::vector<plat::Ref<plat::Image>>& imgs, std::size_t i, bool on) {
  if (i < imgs.size() && imgs[i]) imgs[i]->SetEnabled(on);
}
// Shared by the host's start and a guest's join, so both wait behind the same loading screen.
void OpenLoading() {
  if (UIMgr* mgr = UIMgr::Instance())
    if (BattleloadingView* loading = mgr->CreateUIViewInstance<BattleloadingView>()) loading->SetBg(false);
}
}  // namespace

// "12|3|1" gives uid 12, avatar 3, state 1, and Joined() is then true.
SeatInfo SeatInfo::Parse(std::string_view seat) {
  const auto f = SplitFields(seat);
  return {IntField(f, 0), IntField(f, 1), IntField(f, 2)};
}

// From here on Current() hands out this view, which is how the answer handlers reach the open
// screen.
void CreateRoomView::onAwake() {
  UIView::onAwake();
  s_Current = this;
}

void CreateRoomView::onDestroy() {
  // Cleared only while it still points here: a view destroyed after a newer one woke must not take
  // the newer one's place away.
  if (s_Current.Get() == this) s_Current.Reset();
  UIView::onDestroy();
}

void CreateRoomView::OnStart() {
  OnClear();
  // The listeners hold a Ref rather than a bare this, and test it before each call, so an event
  // that arrives after the view is gone does nothing.
  const plat::Ref<CreateRoomView> self(this);
  const auto bind = [&self](const plat::Ref<plat::Button>& b, void (CreateRoomView::*handler)()) {
    if (plat::Button* button = b.Get()) button->m_OnClick.AddListener([self, handler] {
        if (self) (self.Get()->*handler)();
      });
  };
  bind(BtnInvite, &CreateRoomView::OnClickInvite);
  bind(BtnChat, &CreateRoomView::OnClickChat);
  bind(BtnClose, &CreateRoomView::OnClickClose);
  bind(BtnSent, &CreateRoomView::OnClickSent);
  bind(BtnStart, &CreateRoomView::OnClickStart);
  // Ending the edit sends as well as the button. When both fire for one line the second finds the
  // field already emptied by OnClickSent and sends nothing.
  if (plat::InputField* input = InputText.Get()) input->m_OnEndEdit.AddListener([self](const std::string&) {
      if (self) self->OnClickSent();
    });
  // Each listener copies its own seat count, because the loop's binding no longer exists when the
  // toggle changes.
  const std::pair<plat::Toggle*, int> toggles[] = {{TglPlayers4.Get(), 4}, {TglPlayers6.Get(), 6}, {TglPlayers8.Get(), 8}};
  for (const auto& [tgl, seats] : toggles)
    if (tgl) tgl->m_OnValueChanged.AddListener([self, seats = seats](bool on) {
        if (self) self->OnTglPlayers(seats, on);
      });
  Show(GChatView.Get(), false);
  Show(GInviteView.Get(), false);
  // Both tabs go dark before CheckRoomStatus: OnClickInvite and OnClickChat return at once when
  // their tab is already lit, so one lit in the layout would never get its content.
  Light(ImgOn, 0, false);
  Light(ImgOn, 1, false);
  CheckRoomStatus();
  // Four seats is the starting choice; DoRefreshToggles then corrects it for the seats already
  // taken, for example to eight when seven are.
  SwitchToggle(TglPlayers4.Get(), TxtTglPlayers4.Get(), eToggleStatus::On);
  SwitchToggle(TglPlayers6.Get(), TxtTglPlayers6.Get(), eToggleStatus::Off);
  SwitchToggle(TglPlayers8.Get(), TxtTglPlayers8.Get(), eToggleStatus::Off);
  DoRefreshToggles();
  m_RequestStatusTime = m_RequestChatTime = kFirstPoll;
}

bool CreateRoomView::ChatTabCurrent() const { return Lit(ImgOn, 0); }
bool CreateRoomView::InviteTabCurrent() const { return Lit(ImgOn, 1); }

// The host is whoever holds the first seat. With no seats known yet nobody is, so a member who
// already has a room id is treated as a guest until seats are stored.
bool CreateRoomView::IsHost() const {
  const auto& seats = FriendManager::Instance().m_FriendRoomSeat;
  return !seats.empty() && SeatInfo::Parse(seats[0]).uid == CommonManager::Instance().Uid();
}

void CreateRoomView::SetChatInfo() {
  if (plat::Button* b = BtnChat.Get()) b->SetInteractable(true);
}

// Chooses between three layouts: no room yet, host and guest. The start button and the toggles
// begin hidden in all of them; OnFreshPlayStatus brings them back for a host once a second player
// has joined.
void CreateRoomView::CheckRoomStatus() {
  if (plat::Button* b = BtnChat.Get()) b->SetInteractable(false);
  Show(BtnStart, false);
  ShowToggles(false);
  FriendManager& friends = FriendManager::Instance();
  if (friends.RoomId == 0) {
    Show(BtnInvite, true);
    if (plat::Button* b = BtnInvite.Get()) b->SetInteractable(true);
    OnClickInvite();
    const CommonManager& me = CommonManager::Instance();
    // Without a room there are no seat strings to draw, so the first seat is filled from the
    // player's own account and the others are hidden.
    for (std::size_t i = 0; i < GPlayData.size(); ++i) {
      plat::GameObject* seat = GPlayData[i].Get();
      if (!seat) continue;
      seat->SetActive(i == 0);
      if (i != 0) continue;
      if (plat::Transform* loading = seat->GetTransform().Find("Loading")) loading->GetGameObject().SetActive(false);
      plat::Resources& resources = GetEngine().Service<plat::Resources>();
      if (plat::RawImage* avatar = seat->GetComponent<plat::RawImage>()) {
        // The avatar index is kept as text; when it gives no number in the 32-bit range, index 0
        // is used.
        const auto idx = static_cast<std::int32_t>(AnswerField::ParseDecimal(me.Avatar, INT32_MIN, INT32_MAX).value_or(0));
        avatar->SetTexture(resources.Load<plat::Texture>("Icon/Avatar/" + CommonManager::AvatarIdxToAvatarIcon(idx)));
      }
      if (plat::Transform* frame = seat->GetTransform().Find("Image"))
        if (plat::RawImage* f = frame->GetGameObject().GetComponent<plat::RawImage>())
          f->SetTexture(LeagueManager::Instance().LeagueTextureFrame(resources, me.Trophy()));
    }
  } else if (IsHost()) {
    SetChatInfo();
    Show(BtnInvite, true);
    if (plat::Button* b = BtnInvite.Get()) b->SetInteractable(true);
    OnClickInvite();
  } else {
    // A guest cannot invite, so the invite button and list go away and the chat becomes the only
    // pane.
    Show(BtnInvite, false);
    if (plat::Button* b = BtnInvite.Get()) b->SetInteractable(false);
    Show(GInviteView.Get(), false);
    Show(GChatView.Get(), true);
    OnClickChat();
    OnFreshPlayStatus();
  }
}

// Lights and panes change together, since the lights alone tell the rest of the view which pane is
// in front.
void CreateRoomView::ShowTab(bool chat) {
  Light(ImgOn, 0, chat);
  Light(ImgOn, 1, !chat);
  Show(GChatView.Get(), chat);
  Show(GInviteView.Get(), !chat);
}

// The rows are destroyed at once, not at the end of the frame, so old and new rows never share the
// list when AddInviteRows refills it.
void CreateRoomView::OnClear() {
  for (auto& row : m_itemList)
    if (SocailItemView* r = row.Get()) GetEngine().DestroyNow(&r->GetGameObject());
  m_itemList.clear();
}

// Rebuilds the whole list. With fromSeats a friend who holds a seat is drawn from it: joined shows
// as ready, seated but not joined as invited. Friends without a seat, and everyone when fromSeats
// is false, are drawn from their own invite data.
void CreateRoomView::AddInviteRows(bool fromSeats) {
  OnClear();
  if (plat::GameObject* content = TSContent.Get()) {
    plat::RectTransform& r = plat::RectTransform::Of(*content);
    // Puts the list back at its start, keeping x, since the old scroll offset belonged to the rows
    // just removed.
    r.SetAnchoredPosition({r.AnchoredPosition().x, 0});
  }
  const FriendManager& friends = FriendManager::Instance();
  for (const auto& d : friends.m_FriendRoomData) {
    if (!d) continue;
    SocailItemView* row = viewfields::CopyRow(SocialItem.Get(), TSContent.Get());
    if (!row) continue;
    m_itemList.emplace_back(row);
    const auto seat = std::find_if(friends.m_FriendRoomSeat.begin(), friends.m_FriendRoomSeat.end(),
                                   [&d](const std::string& s) { return SeatInfo::Parse(s).uid == d->uid; });
    if (fromSeats && seat != friends.m_FriendRoomSeat.end()) {
      SeatInfo::Parse(*seat).Joined() ? row->ShowReady(d.get()) : row->ShowInvit(d.get());
    } else {
      row->SetInviteData(d);
    }
  }
}

void CreateRoomView::OnClickInvite() {
  if (InviteTabCurrent()) return;
  ShowTab(false);
  AddInviteRows(false);
}

void CreateRoomView::OnClickChat() {
  if (ChatTabCurrent()) return;
  ShowTab(true);
  ShowOldMessage();
}

// Nothing is lost by skipping this while the chat is in front: OnClickInvite rebuilds the rows
// whenever it switches back.
void CreateRoomView::OnFreshInviteFriendList() {
  if (ChatTabCurrent()) return;
  AddInviteRows(true);
}

// Redraws the seats from the stored seat strings for everyone. After that only the host goes on to
// the start button, the toggles and the invite rows; a guest just has the toggle states refreshed.
void CreateRoomView::OnFreshPlayStatus() {
  FriendManager& friends = FriendManager::Instance();
  const auto& seats = friends.m_FriendRoomSeat;
  plat::Resources& resources = GetEngine().Service<plat::Resources>();
  int joined = 0;
  for (std::size_t i = 0; i < GPlayData.size(); ++i) {
    plat::GameObject* widget = GPlayData[i].Get();
    if (!widget) continue;
    widget->SetActive(true);
    plat::Transform* loading = widget->GetTransform().Find("Loading");
    if (loading) loading->GetGameObject().SetActive(false);
    // Widgets beyond the seats in use are hidden: with three seat strings, widgets 3 and up go
    // dark.
    if (i >= seats.size()) {
      widget->SetActive(false);
      continue;
    }
    const SeatInfo seat = SeatInfo::Parse(seats[i]);
    plat::Transform* frame = widget->GetTransform().Find("Image");
    if (seat.Joined()) {
      ++joined;
      if (plat::RawImage* avatar = widget->GetComponent<plat::RawImage>())
        avatar->SetTexture(resources.Load<plat::Texture>("Icon/Avatar/" + CommonManager::AvatarIdxToAvatarIcon(seat.avatar)));
      if (frame)
        if (plat::RawImage* f = frame->GetGameObject().GetComponent<plat::RawImage>())
          f->SetTexture(LeagueManager::Instance().LeagueTextureFrame(resources, friends.GetFriendScoreByUid(seat.uid)));
    }
    // State 0 is a seat still waiting and shows the loading mark; state 1 shows the frame. Any
    // other state shows neither.
    if (loading) loading->GetGameObject().SetActive(seat.state == 0);
    if (frame) frame->GetGameObject().SetActive(seat.Joined());
  }
  // With no seats the host cannot be told, so the start button and toggles stay as they are.
  if (seats.empty()) return;
  if (!IsHost()) {
    DoRefreshToggles();
    return;
  }
  // A start needs two joined players. Seats "10|1|1" and "20|2|0" count as one, so the button
  // stays hidden until the second state becomes 1.
  Show(BtnStart, joined > 1);
  ShowToggles(joined > 1);
  for (auto& ref : m_itemList) {
    SocailItemView* row = ref.Get();
    if (!row || !row->m_InviteData) continue;
    auto d = row->m_InviteData;
    const auto seat = std::find_if(seats.begin(), seats.end(), [&d](const std::string& s) { return SeatInfo::Parse(s).uid == d->uid; });
    // The row's status follows the seats: 1 for a friend without a seat, 0 for one who has joined,
    // -1 for one seated but not yet joined.
    d->status = seat == seats.end() ? 1 : (SeatInfo::Parse(*seat).Joined() ? 0 : -1);
    row->SetInviteData(d);
  }
}

// Changes one friend's row without waiting for new seats. For a host the next OnFreshPlayStatus
// works the status out again from the seats and overrides this value.
void CreateRoomView::OnChangeItemStatus(std::int32_t uid, std::int32_t status) {
  for (auto& ref : m_itemList)
    if (SocailItemView* row = ref.Get(); row && row->m_InviteData && row->m_InviteData->uid == uid) {
      row->m_InviteData->status = status;
      row->SetInviteData(row->m_InviteData);
    }
}

// --- toggles ---

void CreateRoomView::SwitchToggle(plat::Toggle* tgl, plat::Text* label, eToggleStatus status) {
  // Disabled means off as well as not clickable, so disabling the chosen toggle also drops the
  // choice. The on state is written only when it differs, which avoids needless change events.
  if (!tgl) return;
  const bool on = status == eToggleStatus::On;
  if (tgl->IsOn() != on) tgl->SetIsOn(on);
  tgl->SetInteractable(status != eToggleStatus::Disabled);
  if (label)
    label->SetColor(status == eToggleStatus::On ? plat::Color{1, 0.4f, 0} : status == eToggleStatus::Off ? plat::Color{1, 1, 1} : plat::Color{0.5f, 0.5f, 0.5f});
}

void CreateRoomView::ShowToggles(bool show) {
  Show(TglPlayers4, show);
  Show(TglPlayers6, show);
  Show(TglPlayers8, show);
  Show(ObjTglTip.Get(), show);
}

void CreateRoomView::OnTglPlayers(int seats, bool on) {
  // Turning a toggle off is ignored, as the one turned on decides. InRoutine also blocks changes
  // while a switch is pending, including those ToggleAfterFrame makes itself.
  if (!on || InRoutine) return;
  InRoutine = true;
  StartRoutine("Toggle", ToggleAfterFrame(seats));
}

plat::Routine CreateRoomView::ToggleAfterFrame(int seats) {
  co_await plat::EndOfFrame();
  // Exactly one toggle ends up on. These calls also make all three clickable again, so
  // DoRefreshToggles must follow to lock the sizes that are too small, and InRoutine is released
  // last.
  SwitchToggle(TglPlayers4.Get(), TxtTglPlayers4.Get(), seats == 4 ? eToggleStatus::On : eToggleStatus::Off);
  SwitchToggle(TglPlayers6.Get(), TxtTglPlayers6.Get(), seats == 6 ? eToggleStatus::On : eToggleStatus::Off);
  SwitchToggle(TglPlayers8.Get(), TxtTglPlayers8.Get(), seats == 8 ? eToggleStatus::On : eToggleStatus::Off);
  DoRefreshToggles();
  InRoutine = false;
}

// Locks the sizes that cannot hold the seats taken, joined or not. Seven seats leave only 8; five
// leave 6 and 8, and a choice of 4 moves up to 6; with four or fewer all sizes are open.
void CreateRoomView::DoRefreshToggles() {
  plat::Toggle *t4 = TglPlayers4.Get(), *t6 = TglPlayers6.Get(), *t8 = TglPlayers8.Get();
  if (!t4 || !t6 || !t8) return;
  const std::size_t n = FriendManager::Instance().m_FriendRoomSeat.size();
  if (n > 6) {
    SwitchToggle(t8, TxtTglPlayers8.Get(), eToggleStatus::On);
    SwitchToggle(t4, TxtTglPlayers4.Get(), eToggleStatus::Disabled);
    SwitchToggle(t6, TxtTglPlayers6.Get(), eToggleStatus::Disabled);
  } else if (n > 4) {
    // Must come before the 4 toggle is disabled below, because that turns it off and the choice to
    // carry over would be lost.
    if (t4->IsOn()) {
      SwitchToggle(t6, TxtTglPlayers6.Get(), eToggleStatus::On);
      SwitchToggle(t8, TxtTglPlayers8.Get(), eToggleStatus::Off);
    }
    // A size locked earlier becomes clickable again once people leave, but off, so the current
    // choice stands.
    if (!t6->Interactable()) SwitchToggle(t6, TxtTglPlayers6.Get(), eToggleStatus::Off);
    SwitchToggle(t4, TxtTglPlayers4.Get(), eToggleStatus::Disabled);
  } else {
    if (!t4->Interactable()) SwitchToggle(t4, TxtTglPlayers4.Get(), eToggleStatus::Off);
    if (!t6->Interactable()) SwitchToggle(t6, TxtTglPlayers6.Get(), eToggleStatus::Off);
  }
  // One size has to be chosen at all times: with none on, five seats select 6 and three select 4.
  if (!t4->IsOn() && !t6->IsOn() && !t8->IsOn()) {
    if (n > 6) SwitchToggle(t8, TxtTglPlayers8.Get(), eToggleStatus::On);
    else (n > 4 ? t6 : t4)->SetIsOn(true);
  }
}

// Eight is the answer when neither 4 nor 6 is on, also when the toggles are missing.
int CreateRoomView::ChosenSeats() const {
  if (TglPlayers4 && TglPlayers4->IsOn()) return 4;
  if (TglPlayers6 && TglPlayers6->IsOn()) return 6;
  return 8;
}

void CreateRoomView::OnClickStart() {
  const FriendManager& friends = FriendManager::Instance();
  const int humans = static_cast<int>(friends.m_FriendRoomSeat.size());
  // Three seat entries with 6 chosen ask for three bots; BotsFor never goes below zero. With a
  // single entry no match is requested, but the chat still opens.
  if (humans > 1) {
    RoomnetLogic::CreateFriendlyBattle(std::to_string(friends.RoomId), humans, BotsFor(ChosenSeats(), humans));
    OpenLoading();
  }
  OnClickChat();
}

// --- chat ---

void CreateRoomView::OnClickSent() {
  plat::InputField* input = InputText.Get();
  if (!input || input->GetText().empty()) return;
  // Only the request goes out here; the bubble appears when the answer calls OnResetChatCd.
  NetworkRequests::RequestFriendAttacSentChat(FriendManager::Instance().RoomId, input->GetText());
  input->SetTextWithoutNotify("");
}

void CreateRoomView::AddBubble(ChatItemView* bubble) {
  if (!bubble) return;
  m_chatItemList.emplace_back(bubble);
}

void CreateRoomView::OnResetChatCd(const std::string& txt) {
  // The text is remembered so that ShowNewMessage can recognise the line when the server sends it
  // back, and not show it twice.
  m_sendMessage.push_back(txt);
  if (ChatItemView* bubble = viewfields::CopyRow(ChatItem.Get(), TSChatContent.Get())) {
    bubble->SetMyMessage(txt);
    AddBubble(bubble);
  }
  StartRoutine("Layout", LayoutChat());
  if (plat::InputField* input = InputText.Get()) input->SetTextWithoutNotify("");
}

// The first chat answer fills the chat from the stored history, later ones add only the new lines.
// While the invite tab is in front nothing is drawn.
void CreateRoomView::SetMessageView(bool IsFirst) {
  if (!ChatTabCurrent()) return;
  IsFirst ? ShowOldMessage() : ShowNewMessage();
}

void CreateRoomView::ShowOldMessage() {
  // Bubbles survive a tab switch, so the history is drawn only into an empty chat; otherwise each
  // return to the tab would repeat it.
  if (!m_chatItemList.empty()) return;
  for (const std::string& line : FriendManager::Instance().m_FriendMessageData)
    if (ChatItemView* bubble = viewfields::CopyRow(ChatItem.Get(), TSChatContent.Get())) {
      bubble->SetMessageData(line);
      AddBubble(bubble);
    }
  StartRoutine("Layout", LayoutChat());
}

void CreateRoomView::JoinStartedMatch() {
  RoomnetLogic::JoinFriendlyBattle(std::to_string(FriendManager::Instance().RoomId));
  OpenLoading();
}

// An own line comes back in the next chat answer: the line of the own uid with a text sent and
// accepted is that echo (another player's line with the same text is not).
void CreateRoomView::ShowNewMessage() {
  FriendManager& friends = FriendManager::Instance();
  if (friends.m_FriendNewMessageData.empty()) return;
  const std::int32_t me = CommonManager::Instance().Uid();
  bool added = false;
  bool start = false;
  for (const std::string& line : friends.m_FriendNewMessageData) {
    const ChatMessageData d = friends.StringToChatData(line);
    // Each line enters the history before any is skipped, so a chat filled later by ShowOldMessage
    // has the player's own lines too.
    friends.m_FriendMessageData.push_back(line);
    if (d.mType == ChatType::Normal && d.Uid == me) {
      if (const auto echo = std::find(m_sendMessage.begin(), m_sendMessage.end(), d.Message); echo != m_sendMessage.end()) {
        // One sent text is used up per echo: after sending "hi" twice, two echoes are dropped, one
        // for each.
        m_sendMessage.erase(echo);
        continue;
      }
    }
    if (d.mType == ChatType::System && d.sType == ChatSystemType::BattleStart) {
      // The join waits until the loop is done, so lines after the start line are still stored and
      // shown.
      start = true;
      continue;
    }
    if (ChatItemView* bubble = viewfields::CopyRow(ChatItem.Get(), TSChatContent.Get())) {
      bubble->SetMessageData(line);
      AddBubble(bubble);
      added = true;
    }
  }
  m_sendMessage.clear();
  // Emptied once handled, or the next call would add the same lines again.
  friends.m_FriendNewMessageData.clear();
  if (added) StartRoutine("Layout", LayoutChat());
  if (start) JoinStartedMatch();
}

// Stacking happens two frames later, at the frame's end, once the new bubbles have had time to be
// laid out. It places the whole list, because a bubble's position depends on those before it.
plat::Routine CreateRoomView::LayoutChat() {
  co_await plat::NextFrame();
  co_await plat::NextFrame();
  co_await plat::EndOfFrame();
  chatbubble::StackBubbles(m_chatItemList, TSChatContent.Get(), kChatViewHeight);
}

// --- polls, close ---

void CreateRoomView::onUpdate() {
  FriendManager& friends = FriendManager::Instance();
  // Without a room there is nothing to ask for, and the timers stand still.
  if (friends.RoomId <= 0) return;
  // Unscaled time keeps the polls going when the game's time is slowed or stopped.
  const float dt = GetEngine().Time().UnscaledDeltaTime();
  m_RequestStatusTime -= dt;
  if (m_RequestStatusTime < 0) {
    NetworkRequests::RequestFriendAttackGetInvitationList1();
    NetworkRequests::RequestFriendAttackGetSeatInfo(friends.RoomId);
    m_RequestStatusTime = kPoll;
  }
  m_RequestChatTime -= dt;
  if (m_RequestChatTime < 0) {
    if (ChatTabCurrent()) friends.m_FriendNewMessageData.clear();
    // Asks only for lines after the highest chat id known, so lines already received are not
    // requested again.
    NetworkRequests::RequestFriendAttacChatInfo(friends.RoomId, friends.MaxChatId + 1);
    m_RequestChatTime = IsHost() ? kPoll : kGuestChatPoll;
  }
}

// Without a room the view closes at once. In one, the player confirms first, and a yes only sends
// the quit request; the view is not closed here.
void CreateRoomView::OnClickClose() {
  if (FriendManager::Instance().RoomId <= 0) {
    OnClose();
    return;
  }
  const plat::Ref<CreateRoomView> self(this);
  MsgBox::Instance().OpenMsgBox(MessageBoxViewType::YesOrNo, Txt(TextIdx::FriendlyBattle_Warnning_Title), Txt(TextIdx::MsgBox_LeaveRoom), [self] {
    if (self) self->OnQuitRoom();
  });
}

void CreateRoomView::OnQuitRoom() { NetworkRequests::RequestFriendAttacQuitRoom(FriendManager::Instance().RoomId); }

void CreateRoomView::OnClose() {
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance(this);
}
