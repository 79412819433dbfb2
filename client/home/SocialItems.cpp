// The chat bubble, the player row and the invitation popup.
#include "client/home/SocialItems.h"

#include <algorithm>
#include <climits>

#include "client/home/HomeView.h"
#include "client/services/data/BattleType.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/LeagueManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/session/BattleResultManager.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/StringFormatter.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/screens/BubbleMenuView.h"
#include "client/ui/screens/StandInPictures.h"
#include "platform/assets/Resources.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

using VastelProtocol::FriendData;

namespace {
std::string Txt(int id) { return TextManager::Instance().GetText(id); }

// A player's own words (names, chat): shown as typed, never read as markup.
void SetUserText(const plat::Ref<plat::Text>& text, const std::string& value) {
  if (plat::Text* t = text.Get()) {
    t->m_RichText = false;
    t->SetText(value);
  }
}

void ShowParent(const plat::Component* c, bool shown) {
  if (!c) return;
  // Works on the parent, which holds the text together with its surroundings, so one call switches
  // a whole side of the bubble.
  if (plat::Transform* p = c->GetTransform().Parent()) p->GetGameObject().SetActive(shown);
}

void ShowButton(const plat::Ref<plat::Button>& b, bool shown) {
  if (plat::Button* button = b.Get()) button->GetGameObject().SetActive(shown);
}

void SetInteractable(const plat::Ref<plat::Button>& b, bool on) {
  if (plat::Button* button = b.Get()) button->SetInteractable(on);
}

// An avatar index as the server sends it; text that is no number shows the first avatar.
std::int32_t AvatarIndex(const std::string& avatar) {
  return static_cast<std::int32_t>(AnswerField::ParseDecimal(avatar, INT32_MIN, INT32_MAX).value_or(0));
}

// The avatar picture, and the league frame of the trophies in its "Image" child (a raw image).
void SetAvatar(plat::RawImage* img, std::int32_t avatarIdx, std::int32_t trophies) {
  if (!img) return;
  plat::Resources& resources = img->GetEngine().Service<plat::Resources>();
  img->SetTexture(resources.Load<plat::Texture>("Icon/Avatar/" + CommonManager::AvatarIdxToAvatarIcon(avatarIdx)));
  // The frame is optional: a picture without an "Image" child, or with one that has no raw image,
  // simply keeps its avatar.
  if (plat::Transform* frame = img->GetTransform().Find("Image"))
    if (plat::RawImage* f = frame->GetGameObject().GetComponent<plat::RawImage>())
      f->SetTexture(LeagueManager::Instance().LeagueTextureFrame(resources, trophies));
}
}  // namespace

// --- the chat bubble ---

void ChatItemView::OnCopied(const plat::CopyMap& map) {
  // A copied bubble has to work on its own children, so each reference goes through the copy map.
  // A reference field added to this view needs its line here too.
  TxtName1 = map.Remap(TxtName1);
  TxtName2 = map.Remap(TxtName2);
  TxtContent1 = map.Remap(TxtContent1);
  TxtContent2 = map.Remap(TxtContent2);
  RWAvatar1 = map.Remap(RWAvatar1);
  RWAvatar2 = map.Remap(RWAvatar2);
  RTContentBg1 = map.Remap(RTContentBg1);
  RTContentBg2 = map.Remap(RTContentBg2);
}

void ChatItemView::ShowOwn(const std::string& text) {
  // Side 1 of the bubble belongs to other players and side 2 to the own player. Both are switched
  // each time, so a bubble can change sides when it is filled again.
  ShowParent(TxtName1.Get(), false);
  ShowParent(TxtName2.Get(), true);
  const CommonManager& me = CommonManager::Instance();
  SetUserText(TxtName2, me.NickName);
  SetAvatar(RWAvatar2.Get(), AvatarIndex(me.Avatar), me.Trophy());
  SetUserText(TxtContent2, text);
}

void ChatItemView::SetMyMessage(const std::string& s) {
  m_sized = false;
  ShowOwn(s);
  // The text has to be laid out before its width is known. Its box stays hidden until SizeOwn has
  // set the background, so the unsized state isn't seen.
  ShowParent(TxtContent2.Get(), false);
  StartRoutine("Size", SizeOwn());
}

void ChatItemView::SetMessageData(const std::string& s) {
  m_sized = false;
  FriendManager& friends = FriendManager::Instance();
  _d = friends.StringToChatData(s);
  // The sender's id decides the side, so an own message read back from storage looks like one just
  // typed.
  const bool own = _d.Uid == CommonManager::Instance().Uid();
  if (own) {
    ShowOwn(_d.Message);
  } else {
    ShowParent(TxtName2.Get(), false);
    ShowParent(TxtName1.Get(), true);
    SetUserText(TxtName1, _d.Name);
    SetUserText(TxtContent1, _d.Message);
    // The score from the friend list is the fallback. If ChatScoreOf is set, its answer replaces
    // it, except when it has no value for this sender.
    std::int32_t trophies = friends.GetFriendScoreByUid(_d.Uid);
    if (ChatScoreOf) trophies = ChatScoreOf(_d.Uid).value_or(trophies);
    SetAvatar(RWAvatar1.Get(), AvatarIndex(_d.Avatar), trophies);
  }
  StartRoutine("Size", SizeStored(own));
}

namespace {
void SizeBackground(plat::RectTransform* bg, plat::Text* text) {
  if (!bg || !text) return;
  // Just the width is set here, from the width the text would like to have. The height is read
  // separately through BackgroundHeight.
  bg->SetSizeWithCurrentAnchors(plat::RectTransform::Axis::Horizontal, chatbubble::BackgroundWidth(text->PreferredWidth()));
}
float BackgroundHeight(plat::RectTransform* bg) { return bg ? bg->Size().y : 0; }
}  // namespace

plat::Routine ChatItemView::SizeOwn() {
  // The text was set in this frame; waiting for its end gives the text time to be measured before
  // its preferred width is read.
  co_await plat::EndOfFrame();
  SizeBackground(RTContentBg2.Get(), TxtContent2.Get());
  // The bubble's previous height goes in with the background's, and the result replaces it.
  // StackBubbles later uses this value for spacing.
  ItemHeight = chatbubble::GrownItemHeight(ItemHeight, BackgroundHeight(RTContentBg2.Get()));
  ShowParent(TxtContent2.Get(), true);
  // Set last, so m_sized is true only once width and height are both settled. The setters clear it
  // before they start the routine.
  m_sized = true;
}

plat::Routine ChatItemView::SizeStored(bool own) {
  co_await plat::EndOfFrame();
  plat::RectTransform* bg = own ? RTContentBg2.Get() : RTContentBg1.Get();
  SizeBackground(bg, own ? TxtContent2.Get() : TxtContent1.Get());
  // The width has just changed, and the height may follow from it, so the height is read one frame
  // later. Unlike SizeOwn, this routine leaves the text visible throughout.
  co_await plat::EndOfFrame();
  ItemHeight = chatbubble::GrownItemHeight(ItemHeight, BackgroundHeight(bg));
  m_sized = true;
}

// --- the player row ---

InviteRowLook InviteRowLookFor(std::int32_t status) {
  InviteRowLook look;
  switch (status) {
    // For -1 SetInviteData goes through ShowInvit, which picks the text and its yellow colour
    // itself; the other texts are shown in green.
    case -1: look.invited = true; look.readyShown = true; look.readyText = TextIdx::FriendlyBattle_Invited; break;
    case 0: look.readyShown = true; look.readyText = TextIdx::FriendlyBattle_Ready; break;
    // Status 1 is the one case with an invite button, and it has no text beside it.
    case 1: look.inviteButton = true; break;
    default: look.readyShown = true; look.readyText = TextIdx::MsgBox_UnabletoJoin; break;
  }
  // The marker separates two kinds of status that share the default text: -2 can't join and gets
  // marker 2, while 2 can't join either but gets marker 1.
  look.marker = status < -1 ? 2 : 1;
  return look;
}

void SocailItemView::onAwake() {
  plat::Resources& resources = GetEngine().Service<plat::Resources>();
  // Cleared before filling, so the sprites keep the same positions as SpOnlineNames. SetMarker
  // uses those positions as its index.
  SpOnline.clear();
  for (const std::string& name : SpOnlineNames) SpOnline.push_back(StandInSprite(resources, name));
  // The marker image stays off until SetMarker has a state to show; rows that don't call it, such
  // as requests, remain without one.
  if (plat::Transform* marker = GetTransform().Find("bg01/Image"))
    if (plat::Image* img = marker->GetGameObject().GetComponent<plat::Image>()) img->SetEnabled(false);
}

void SocailItemView::OnStart() {
  const plat::Ref<SocailItemView> self(this);
  // Ties a button to a member function. A missing button is skipped, and the reference is tested
  // at each click, so a row that is gone isn't called.
  const auto bind = [&self](const plat::Ref<plat::Button>& b, void (SocailItemView::*handler)()) {
    if (plat::Button* button = b.Get()) button->m_OnClick.AddListener([self, handler] {
        if (self) (self.Get()->*handler)();
      });
  };
  bind(BtnInvite, &SocailItemView::OnClickInvite);
  bind(BtnYes, &SocailItemView::OnClickRequestYes);
  bind(BtnNo, &SocailItemView::OnClickRequestNo);
  bind(BtnSelf, &SocailItemView::OnClickSelf);
  bind(BtnAdd, &SocailItemView::OnClickAddFriend);
  GetTransform().SetLocalRotation(plat::Quat{});
}

void SocailItemView::OnCopied(const plat::CopyMap& map) {
  // As with the chat bubble, a copied row must point at its own texts and buttons, and a new
  // reference field needs a line here.
  TxtName = map.Remap(TxtName);
  TxtTrophy = map.Remap(TxtTrophy);
  TxtReady = map.Remap(TxtReady);
  RWIcon = map.Remap(RWIcon);
  BtnYes = map.Remap(BtnYes);
  BtnNo = map.Remap(BtnNo);
  BtnInvite = map.Remap(BtnInvite);
  BtnAdd = map.Remap(BtnAdd);
  BtnSelf = map.Remap(BtnSelf);
}

void SocailItemView::SetMarker(int index) {
  plat::Transform* marker = GetTransform().Find("bg01/Image");
  plat::Image* img = marker ? marker->GetGameObject().GetComponent<plat::Image>() : nullptr;
  if (!img) return;
  img->SetEnabled(true);
  // An index outside the sprite list leaves the picture as it is, but the image is still switched
  // on and the index still recorded.
  if (index >= 0 && static_cast<std::size_t>(index) < SpOnline.size()) img->SetSprite(SpOnline[index]);
  m_marker = index;
}

void SocailItemView::ShowReadyText(int textId, plat::Color color) {
  if (plat::Text* t = TxtReady.Get()) {
    t->GetGameObject().SetActive(true);
    t->SetText(Txt(textId));
    t->SetColor(color);
  }
}

// The common starting point of the four data setters: all action buttons and the ready text are
// hidden, and each setter then shows what its kind of row needs. BtnSelf isn't touched here.
void SocailItemView::OnHideBtn() {
  for (const auto* b : {&BtnAdd, &BtnInvite, &BtnNo, &BtnYes}) ShowButton(*b, false);
  if (plat::Text* t = TxtReady.Get()) t->GetGameObject().SetActive(false);
}

void SocailItemView::OnShowView(const std::string& avatar, std::int32_t score, const std::string& name) {
  if (plat::RawImage* icon = RWIcon.Get()) {
    plat::Resources& resources = GetEngine().Service<plat::Resources>();
    icon->SetTexture(resources.Load<plat::Texture>("Icon/Avatar/" + CommonManager::AvatarIdxToAvatarIcon(AvatarIndex(avatar))));
    if (plat::Transform* frame = icon->GetTransform().Find("Image")) {
      // The frame child may carry a raw image, which takes a texture, or a normal image, which
      // takes a sprite. The raw image is tried first.
      if (plat::RawImage* raw = frame->GetGameObject().GetComponent<plat::RawImage>())
        raw->SetTexture(LeagueManager::Instance().LeagueTextureFrame(resources, score));
      else if (plat::Image* img = frame->GetGameObject().GetComponent<plat::Image>())
        img->SetSprite(LeagueManager::Instance().LeagueSpriteFrame(resources, score));
    }
  }
  SetUserText(TxtName, name);
  if (plat::Text* t = TxtTrophy.Get()) t->SetText(std::to_string(score));
}

void SocailItemView::SetFriendData(std::shared_ptr<FriendData> d) {
  OnHideBtn();
  m_FriendData = std::move(d);
  // Comes after the hiding, so a row given no data also loses the buttons of its earlier content.
  // The other setters follow the same order.
  if (!m_FriendData) return;
  ShowButton(BtnSelf, true);
  SetMarker(m_FriendData->online == 1 ? 1 : 0);
  OnShowView(m_FriendData->avatar, m_FriendData->trophy, m_FriendData->name);
}

void SocailItemView::SetRequestData(std::shared_ptr<FriendData> d) {
  OnHideBtn();
  m_RequestData = std::move(d);
  if (!m_RequestData) return;
  for (const auto* b : {&BtnSelf, &BtnYes, &BtnNo}) {
    ShowButton(*b, true);
    // A row can be filled again after its buttons were used, and the click handlers leave them
    // locked, so they are unlocked for the new request.
    SetInteractable(*b, true);
  }
  OnShowView(m_RequestData->avatar, m_RequestData->trophy, m_RequestData->name);
}

void SocailItemView::SetSearchsData(std::shared_ptr<FriendData> d) {
  OnHideBtn();
  m_SearchsData = std::move(d);
  if (!m_SearchsData) return;
  ShowButton(BtnSelf, true);
  ShowButton(BtnAdd, true);
  SetInteractable(BtnAdd, true);
  // Somebody who is already a friend can't be added again, so the button shown just above is
  // hidden for them.
  if (FriendManager::Instance().IsMyFriendBy(m_SearchsData->uid)) ShowButton(BtnAdd, false);
  OnShowView(m_SearchsData->avatar, m_SearchsData->trophy, m_SearchsData->name);
}

void SocailItemView::SetInviteData(std::shared_ptr<FriendData> d) {
  OnHideBtn();
  m_InviteData = std::move(d);
  if (!m_InviteData) return;
  // In an invitation row the player itself can't be clicked, so the bubble menu with profile and
  // removal doesn't open from it.
  SetInteractable(BtnSelf, false);
  OnShowView(m_InviteData->avatar, m_InviteData->trophy, m_InviteData->name);
  const InviteRowLook look = InviteRowLookFor(m_InviteData->status);
  if (look.invited) {
    // No data is passed because avatar, score and name were filled just above; ShowInvit then
    // changes just the text, buttons and marker.
    ShowInvit(nullptr);
  } else {
    if (look.readyShown) ShowReadyText(look.readyText, kGreen);
    ShowButton(BtnInvite, look.inviteButton);
  }
  SetMarker(look.marker);
}

void SocailItemView::ShowInvit(const FriendData* d) {
  ShowButton(BtnAdd, false);
  // With nullptr the row keeps the player it already shows, and the call changes nothing but its
  // state.
  if (d) OnShowView(d->avatar, d->trophy, d->name);
  ShowReadyText(TextIdx::FriendlyBattle_Invited, kYellow);
  ShowButton(BtnInvite, false);
  SetMarker(1);
}

void SocailItemView::ShowReady(const FriendData* d) {
  ShowButton(BtnAdd, false);
  if (d) OnShowView(d->avatar, d->trophy, d->name);
  ShowReadyText(TextIdx::FriendlyBattle_Ready, kGreen);
  ShowButton(BtnInvite, false);
  SetMarker(1);
}

std::shared_ptr<FriendData> SocailItemView::GetData() const {
  // Each setter fills its own pointer and leaves the other three alone, so if more than one is set
  // this order decides: friend, request, search result, invitation.
  for (const auto* d : {&m_FriendData, &m_RequestData, &m_SearchsData, &m_InviteData})
    if (*d) return *d;
  return nullptr;
}

void SocailItemView::OnClickInvite() {
  // The row changes to its invited look on the click itself; hiding the button also prevents a
  // second invitation.
  ShowReadyText(TextIdx::FriendlyBattle_Invited, kYellow);
  ShowButton(BtnInvite, false);
  if (m_InviteData) NetworkRequests::RequestFriendAttackInviteBattle(m_InviteData->uid);
}

void SocailItemView::OnClickRequestYes() {
  // Only the clicked button is locked. SetRequestData unlocks both when the row gets a new
  // request.
  SetInteractable(BtnYes, false);
  if (m_RequestData) NetworkRequests::RequestAgreeFriendApplyByUid(m_RequestData->uid);
}

void SocailItemView::OnClickRequestNo() {
  SetInteractable(BtnNo, false);
  if (m_RequestData) NetworkRequests::RequestDeleteFriendApplyByUid(m_RequestData->uid);
}

void SocailItemView::OnClickAddFriend() {
  SetInteractable(BtnAdd, false);
  if (m_SearchsData) NetworkRequests::RequestApplyAddFriend(std::to_string(m_SearchsData->uid));
}

void SocailItemView::OnClickSelf() {
  // The hook may be unset. When it is set and reports an open room, the click is ignored and no
  // menu appears.
  if (FriendRoomOpen && FriendRoomOpen()) return;
  UIMgr* mgr = UIMgr::Instance();
  BubbleMenuView* menu = mgr ? mgr->CreateUIViewInstance<BubbleMenuView>() : nullptr;
  if (!menu) return;
  const plat::Ref<SocailItemView> self(this);
  std::function<void()> remove;
  // Removal makes sense for friend rows alone. For other rows the function stays empty and is
  // handed to the menu like that.
  if (m_FriendData) remove = [self] {
      if (self) self->OnRemovePlayer();
    };
  menu->SetBgPosition(GetGameObject(), [self] {
      if (self) self->OnViewPlayer();
    }, std::move(remove));
}

void SocailItemView::OnViewPlayer() {
  // The request is all that happens here; the record's answer is what fills a profile.
  if (const auto d = GetData()) NetworkRequests::GetUserRecord(d->uid);
}

void SocailItemView::OnRemovePlayer() {
  if (!m_FriendData) return;
  const plat::Ref<SocailItemView> self(this);
  MsgBox::Instance().OpenMsgBox(MessageBoxViewType::YesOrNo, Txt(TextIdx::MsgBox_Title),
                                StringFormatter::Format(Txt(TextIdx::Friend_RemoveCheck), m_FriendData->name), [self] {
                                  // Nothing is deleted until the player agrees. The row may be
                                  // gone or hold other data by then, so the reference is tested
                                  // here and the data again in OnRemovePlayerYes.
                                  if (self) self->OnRemovePlayerYes();
                                });
}

void SocailItemView::OnRemovePlayerYes() {
  if (m_FriendData) NetworkRequests::RequestDeleteFriendByUid(m_FriendData->uid);
}

// --- the invitation popup ---

void InvitationMessageView::OnStart() {
  const plat::Ref<InvitationMessageView> self(this);
  if (plat::Button* b = BtnRefuse.Get()) b->m_OnClick.AddListener([self] {
      if (self) self->OnClickRefuse();
    });
  if (plat::Button* b = BtnAccept.Get()) b->m_OnClick.AddListener([self] {
      if (self) self->OnClickAccept();
    });
  if (plat::Text* t = TxtTitle.Get()) t->SetText(Txt(TextIdx::FriendlyBattle_FriendBattle));
}

std::string InvitationMessageView::WaitingCount(const std::vector<std::string>& seats) {
  // A seat is ready when its field 2 reads 1. Three seats with 1, 0 and 1 give "2/3", and an empty
  // list gives "0/0".
  const auto ready = std::count_if(seats.begin(), seats.end(), [](const std::string& s) { return IntField(SplitFields(s), 2) == 1; });
  return std::to_string(ready) + "/" + std::to_string(seats.size());
}

std::string InvitationMessageView::InviterName() {
  const FriendManager& friends = FriendManager::Instance();
  // The inviter is looked up by id in the friend list, skipping empty entries. An inviter who
  // isn't in the list is called "player".
  for (const auto& f : friends.m_FriendData)
    if (f && f->uid == friends.InviteUid) return f->name;
  return "player";
}

namespace {
bool HomeOnGauntletTab() {
  HomeView* home = HomeView::Instance();
  return home && home->m_currentView == 1;
}
}  // namespace

void InvitationMessageView::SetInviteData() {
  FriendManager& friends = FriendManager::Instance();
  // Copied so that accepting or refusing answers the room this popup was filled for, even if the
  // manager's value changes while it is open.
  roomId = friends.InviteRoomId;
  if (plat::Text* t = TxtWaitIngNum.Get()) t->SetText(Txt(TextIdx::FriendlyBattle_Wating) + WaitingCount(friends.m_FriendRoomSeat));
  const std::string info = StringFormatter::Format(Txt(TextIdx::FriendlyBattle_InviteMsg), InviterName());
  // The sentence contains a name chosen by another player, so it is shown as plain text.
  SetUserText(TxtInfo, info);
  // On that home tab and in a battle against the computer the popup is hidden and the invitation
  // appears as a passing message. The text is the same in both forms.
  if (HomeOnGauntletTab() || BattleResultManager::Instance().m_BattleType == BattleType::Pve) {
    SetVisible(false);
    MsgBox::Instance().PopupMsg(info, 45);
  } else {
    SetVisible(true);
  }
}

void InvitationMessageView::OnClickAccept() {
  NetworkRequests::RequestFriendAttackAgreeBattle(roomId);
  // The test includes that a home view exists, so its instance can be used directly. This runs
  // before the popup is closed.
  if (HomeOnGauntletTab()) HomeView::Instance()->OnClickBattle();
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance(this);
}

void InvitationMessageView::OnClickRefuse() {
  NetworkRequests::RequestFriendAttackRefuseBattle(roomId);
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance(this);
}

// Places bubbles by the ItemHeight they have now, so it should run once their sizing is done; a
// bubble still waiting would be spaced by its earlier height.
void chatbubble::StackBubbles(const std::vector<plat::Ref<ChatItemView>>& bubbles, plat::GameObject* content,
                              float viewHeight) {
  float y = 0;
  for (const auto& ref : bubbles)
    if (ChatItemView* bubble = ref.Get()) {
      // Positions run downwards from 0. Heights of 80 and 120 put the bubbles at 0 and -80 and
      // make the content 200 high. An empty reference is skipped and leaves no gap.
      bubble->GetTransform().SetLocalPosition({0, -y, 0});
      y += bubble->ItemHeight;
    }
  if (!content) return;
  plat::RectTransform& r = plat::RectTransform::Of(*content);
  r.SetSizeWithCurrentAnchors(plat::RectTransform::Axis::Vertical, y);
  // Content taller than the view is moved up by the excess, which brings the last bubble to the
  // lower edge: 200 in a view of 150 gives 50. Content that fits keeps its position.
  if (y > viewHeight) r.SetAnchoredPosition({r.AnchoredPosition().x, y - viewHeight});
}
