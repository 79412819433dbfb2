// The news page with its three panels, the mail and update-note rows, and the mail detail view.
#include "client/ui/screens/NewAndEmailView.h"

#include "client/services/boot/ClientScreens.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/MailManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/screens/StandInPictures.h"
#include "client/ui/screens/ViewFields.h"
#include "platform/assets/Resources.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

using VastelProtocol::MailData;

namespace {
// Runs the news page: three panels of which one is shown at a time, rows copied from template
// rows, and a detail view for a single mail. Mail rows are built from MailManager's list, and a
// row hands its shared MailData on to the detail view, so both work on the same record. Server
// requests go out through NetworkRequests, and the page is refreshed later by calls to
// InitEmailView and SetMailItemView. Anything that depends on text height is done in routines that
// wait for later frames, as the measured heights decide the final positions.
void SetText(const plat::Ref<plat::Text>& text, const std::string& value) {
  if (plat::Text* t = text.Get()) t->SetText(value);
}

template <class T>
void Show(const plat::Ref<T>& widget, bool shown) {
  if (T* w = widget.Get()) w->GetGameObject().SetActive(shown);
}
void Show(const plat::Ref<plat::GameObject>& object, bool shown) {
  if (plat::GameObject* o = object.Get()) o->SetActive(shown);
}

// Adds a listener that calls a member function of self. The listener keeps a Ref and tests it at
// each click, so it doesn't depend on a raw pointer to the view.
template <class Self, class F>
void OnClick(const plat::Ref<plat::Button>& button, Self* self, F f) {
  const plat::Ref<Self> ref(self);
  if (plat::Button* b = button.Get()) b->m_OnClick.AddListener([ref, f] {
      if (ref) (ref.Get()->*f)();
    });
}

void SetHeight(plat::GameObject* object, float height) {
  if (object) plat::RectTransform::Of(*object).SetSizeWithCurrentAnchors(plat::RectTransform::Axis::Vertical, height);
}

// Types 1 and 3 count as mails without a reward even if Candy() holds a value.
bool HasReward(const MailData& mail) { return mail.type != 1 && mail.type != 3 && mail.Candy().has_value(); }
}  // namespace

// A time of 13 digits such as 1767571200000 is cut to 1767571200 before it is converted. A shorter
// string is taken whole, and text that does not parse counts as 0 seconds.
std::string MailDeliveryText(const MailData& mail) {
  // The first ten digits of the sending time are its seconds.
  const auto seconds = AnswerField::ParseDecimal(mail.time.substr(0, 10), 0, INT64_MAX).value_or(0);
  const DateTime date = CommonManager::LongConvertDateTime(seconds);
  // Month and day in two digits, as dates are written: 2026-01-05.
  auto twoDigits = [](int v) {
    std::string s = std::to_string(v);
    if (v >= 0 && v < 10) s.insert(s.begin(), '0');
    return s;
  };
  return UIUtils::GetText(TextIdx::MailUI_Date_Of_Delivery, date.Year(), twoDigits(date.Month()), twoDigits(date.Day()));
}

// --- update-note rows ---

void ListItem_New::OnCopied(const plat::CopyMap& map) {
  // A copied row starts with the template's references. Remapping points them at the copy's own
  // widgets; without it, SetData on a copy would write into the template.
  Txt_Title = map.Remap(Txt_Title);
  Txt_Content = map.Remap(Txt_Content);
  RtBg = map.Remap(RtBg);
}

void ListItem_New::SetData(const VastelProtocol::VersionUpData& d) {
  SetText(Txt_Title, d.version);
  SetText(Txt_Content, d.content);
  StartRoutine("Measure", Measure());
}

// Takes the text's height at the end of the frame, after SetData has set the new content, and
// stores it in ItemHeight, which NewAndEmailView::SetSize later uses to stack the rows. With no
// content widget the height is just kPadding.
plat::Routine ListItem_New::Measure() {
  co_await plat::EndOfFrame();
  const float height = (Txt_Content ? Txt_Content->PreferredHeight() : 0) + kPadding;
  if (plat::Text* t = Txt_Content.Get()) SetHeight(&t->GetGameObject(), height);
  SetHeight(RtBg.Get(), height);
  ItemHeight = height;
}

// --- mail rows ---

int ListItem_Email::IconIndex(const MailData& mail) {
  // Without a reward the index is 0 for unread and 1 for read. With one it is 2 for unread, 3 for
  // read but not collected and 4 for collected. Read is tested first, so a collected mail still
  // marked unread gives 2.
  if (!HasReward(mail)) return mail.read == 0 ? 0 : 1;
  if (mail.read == 0) return 2;
  return mail.received == 0 ? 3 : 4;
}

void ListItem_Email::OnCopied(const plat::CopyMap& map) {
  ImgOpenIcon = map.Remap(ImgOpenIcon);
  TxtTitle = map.Remap(TxtTitle);
  TxtDelivery = map.Remap(TxtDelivery);
  TxtExpiration = map.Remap(TxtExpiration);
  BtnSelf = map.Remap(BtnSelf);
  GoNew = map.Remap(GoNew);
  TxtNew = map.Remap(TxtNew);
}

void ListItem_Email::OnStart() { OnClick(BtnSelf, this, &ListItem_Email::OnClickSelf); }

// Keeps a share of the record rather than a copy, so changes made through the row or the detail
// view reach both. A null record leaves the widgets as they were.
void ListItem_Email::SetData(std::shared_ptr<MailData> data) {
  _data = std::move(data);
  if (!_data) return;
  const bool unread = _data->read == 0;
  Show(GoNew, unread);
  Show(TxtNew, unread);
  SetText(TxtTitle, _data->title);
  SetText(TxtDelivery, MailDeliveryText(*_data));
  SetText(TxtExpiration, UIUtils::GetText(TextIdx::MailUI_Expiration_Time, kMailKeepDays));
  const std::size_t icon = static_cast<std::size_t>(IconIndex(*_data));
  if (plat::Image* img = ImgOpenIcon.Get(); img && icon < MailIcon.size())
    img->SetSprite(StandInSprite(GetEngine().Service<plat::Resources>(), MailIcon[icon]));
}

// Changes the shared record and redraws the whole row from it, so the badge and icon follow.
// Values other than 1 and 2 only redraw.
void ListItem_Email::SetRead(std::int32_t read) {
  if (!_data) return;
  if (read == 2) _data->received = 1;
  if (read == 1) _data->read = 1;
  SetData(_data);
}

void ListItem_Email::OnClickSelf() {
  if (UIMgr* mgr = UIMgr::Instance())
    if (EmailDetailView* detail = mgr->CreateUIViewInstance<EmailDetailView>()) detail->SetEmailData(_data);
}

// --- the page ---

void NewAndEmailView::OnStart() {
  s_Current = this;
  // One handler per tab, in the order update notes, news, mail.
  TabBtnOnClick = {[this] { OnShowGameUpdateRecord(); }, [this] { OnShowNews(); }, [this] { OnShowEmail(); }};
  OnClick(BtnRegister, this, &NewAndEmailView::onRegister);
  // The button's parent is the bar around it, which OnShowEmail hides to make way for the mail
  // tab.
  if (plat::Button* b = BtnRegister.Get())
    if (plat::Transform* bar = b->GetTransform().Parent()) bar->GetGameObject().SetActive(true);
  Show(GoEmail, false);
  Show(GoNews, false);
  Show(GoUpdates, true);
  const auto label = [](const plat::Ref<plat::Button>& button, int textId) {
    if (plat::Button* b = button.Get())
      if (plat::Transform* t = b->GetTransform().Find("Text"))
        if (plat::Text* text = t->GetGameObject().GetComponent<plat::Text>()) text->SetText(UIUtils::GetText(textId));
  };
  OnClick(BtnDeleteReadMail, this, &NewAndEmailView::OnDeleteReadMail);
  label(BtnDeleteReadMail, TextIdx::MailUI_Delete_Read_Mail);
  OnClick(BtnCollectAll, this, &NewAndEmailView::OnCollectAllEmail);
  label(BtnCollectAll, TextIdx::MailUI_Collect_All);
}

void NewAndEmailView::onDestroy() {
  // Clears the pointer only if it still names this page; a newer page that has already started
  // keeps its registration.
  if (s_Current.Get() == this) s_Current.Reset();
}

void NewAndEmailView::OnShowGameUpdateRecord() {
  Show(GoEmail, false);
  Show(GoNews, false);
  Show(GoUpdates, true);
}

void NewAndEmailView::OnShowNews() {
  if (plat::Button* b = BtnRegister.Get())
    if (plat::Transform* bar = b->GetTransform().Parent()) bar->GetGameObject().SetActive(true);
  Show(GoEmail, false);
  Show(GoNews, true);
  if (plat::GameObject* news = GoNews.Get())
    if (plat::Image* img = news->GetComponent<plat::Image>()) img->SetEnabled(true);
  Show(GoUpdates, false);
}

void NewAndEmailView::OnShowEmail() {
  Show(GoNews, false);
  Show(GoUpdates, false);
  Show(GoEmail, true);
  if (plat::Button* b = BtnRegister.Get())
    if (plat::Transform* bar = b->GetTransform().Parent()) bar->GetGameObject().SetActive(false);
  // The rows are not built here. InitEmailView builds them from MailManager's list when its slot
  // is called.
  NetworkRequests::GetMails();
}

void NewAndEmailView::onRegister() {
  // Needs both an address and a function to open it; with either one unset the click does nothing.
  if (!s_ChatGroupUrl.empty() && s_OpenUrl) s_OpenUrl(s_ChatGroupUrl);
}

void NewAndEmailView::InitEmailView() {
  // The old rows are destroyed before the list is rebuilt, otherwise each refresh would add a
  // second set below the first. A row whose reference is already empty is skipped.
  for (const auto& row : m_itemList)
    if (row) GetEngine().Destroy(&row->GetGameObject());
  m_itemList.clear();
  for (const auto& mail : MailManager::Instance().mMailData)
    if (ListItem_Email* row = viewfields::CopyRow(GoItem.Get(), TSContent.Get())) {
      row->SetData(mail);
      m_itemList.emplace_back(row);
    }
  // Counts the rows really created and not the mails, so a failed copy leaves no gap at the end.
  SetHeight(TSContent.Get(), kMailRowHeight * static_cast<float>(m_itemList.size()));
}

void NewAndEmailView::SetMailItemView(std::int32_t id, std::int32_t readTy) {
  for (const auto& row : m_itemList)
    if (row && row->GetData() && row->GetData()->id == id) row->SetRead(readTy);
}

void NewAndEmailView::OnInitUpdate() {
  // The notes are built once; later calls return here as long as the list has entries.
  if (!m_UpdateList.empty()) return;
  // SetSize places the rows by hand because their heights differ, and an active layout group would
  // move them again.
  if (plat::GameObject* content = TSUpdateContent.Get())
    if (auto* grid = content->GetComponent<plat::LayoutGroup>()) grid->SetEnabled(false);
  const auto& notes = MailManager::Instance().mVersionData;
  // Walks the list backwards, so its last note becomes the top row.
  for (auto it = notes.rbegin(); it != notes.rend(); ++it)
    if (ListItem_New* row = viewfields::CopyRow(GoUpdate.Get(), TSUpdateContent.Get())) {
      row->SetData(*it);
      m_UpdateList.emplace_back(row);
    }
  StartRoutine("SetSize", SetSize());
}

plat::Routine NewAndEmailView::SetSize() {
  // Each row's Measure sets ItemHeight at the end of a frame. This wait is longer, so the heights
  // are there before they are added up.
  co_await plat::NextFrame();
  co_await plat::NextFrame();
  co_await plat::EndOfFrame();
  float sum = 0;
  for (const auto& row : m_UpdateList) {
    if (!row) continue;
    // Rows stack downwards from 0: heights of 120, 80 and 200 give y positions of 0, -120 and
    // -200, and a content height of 400.
    plat::RectTransform::Of(row->GetGameObject()).SetAnchoredPosition({0, -sum});
    sum += row->ItemHeight;
  }
  SetHeight(TSUpdateContent.Get(), sum);
}

void NewAndEmailView::OnDeleteReadMail() {
  // The request is sent only if MailManager finds something to delete; otherwise the player gets a
  // message and the server is not asked. OnCollectAllEmail follows the same pattern.
  if (MailManager::Instance().IsRewardCanDeleteInAllMail()) {
    NetworkRequests::DelReadMails();
    return;
  }
  MsgBox::Instance().OpenMsgBox(MessageBoxViewType::OK, UIUtils::GetText(TextIdx::MsgBox_Oops),
                                UIUtils::GetText(TextIdx::MailUI_Delete_Read_Mail_No_Read_Mail));
}

void NewAndEmailView::OnCollectAllEmail() {
  if (MailManager::Instance().IsRewardCanGetInAllMail()) {
    NetworkRequests::GetAllRewardMails();
    return;
  }
  MsgBox::Instance().OpenMsgBox(MessageBoxViewType::OK, UIUtils::GetText(TextIdx::MsgBox_Oops),
                                UIUtils::GetText(TextIdx::MailUI_Collect_All_No_Reward));
}

// --- the detail view ---

void EmailDetailView::OnStart() {
  OnClick(BtnClose, this, &EmailDetailView::OnClickClose);
  OnClick(BtnOk, this, &EmailDetailView::OnClickClose);
  OnClick(BtnCollect, this, &EmailDetailView::OnClickCollect);
}

// There is no reference to the panel itself, so it is found as the parent of the first bonus
// image. The result is null without such an image, and callers must test it.
plat::GameObject* EmailDetailView::RewardPanel() const {
  plat::Image* first = ImgBouns.empty() ? nullptr : ImgBouns[0].Get();
  plat::Transform* parent = first ? first->GetTransform().Parent() : nullptr;
  return parent ? &parent->GetGameObject() : nullptr;
}

void EmailDetailView::SetEmailData(std::shared_ptr<MailData> data) {
  _data = std::move(data);
  if (!_data) return;
  SetText(TxtMailTitle, _data->title);
  SetText(TxtTitle, UIUtils::GetText(TextIdx::MailUI_Mail));
  SetText(TxtContent, _data->content);
  SetText(TxtDelivery, MailDeliveryText(*_data));
  SetText(TxtExpiration2, UIUtils::GetText(TextIdx::MailUI_Expiration_Time, kMailKeepDays));
  plat::GameObject* panel = RewardPanel();
  // The panel and both buttons are hidden first, so the cases below only have to show what they
  // need.
  if (panel) panel->SetActive(false);
  Show(BtnCollect, false);
  Show(BtnOk, false);
  if (_data->type == 0 || _data->type == 1 || _data->type == 3) {
    Show(BtnOk, true);
  } else if (const auto candy = _data->Candy()) {
    // An uncollected reward of 50 shows the panel with "50" and the collect button. Once
    // collected, the panel is hidden again and only the OK button remains.
    if (panel) panel->SetActive(true);
    if (!TxtBouns.empty()) SetText(TxtBouns[0], std::to_string(*candy));
    if (_data->received != 0) {
      Show(BtnOk, true);
      if (panel) panel->SetActive(false);
    } else {
      Show(BtnCollect, true);
    }
  }
  // Only an unread mail is reported. The local read mark is not touched here; SetRead(1) on the
  // row sets it.
  if (_data->read == 0) NetworkRequests::ReadMail(_data->id);
  StartRoutine("Layout", Layout());
}

// Stacks the content under the title and fits the body's height to both. It waits a frame so that
// the texts set by SetEmailData can be measured.
plat::Routine EmailDetailView::Layout() {
  co_await plat::NextFrame();
  plat::Text* title = TxtMailTitle.Get();
  plat::Text* content = TxtContent.Get();
  if (!title || !content) co_return;
  plat::RectTransform& titleRt = plat::RectTransform::Of(title->GetGameObject());
  plat::RectTransform& contentRt = plat::RectTransform::Of(content->GetGameObject());
  // Heights are subtracted because y grows upwards. A title at y -20 with height 40 puts the
  // content at -60; content of height 300 then gives h = -60 - 300 - 10 = -370, and the body
  // becomes 280 + 370 = 650 high.
  const float f = titleRt.AnchoredPosition().y - title->PreferredHeight();
  contentRt.SetAnchoredPosition({0, f});
  const float h = contentRt.AnchoredPosition().y - content->PreferredHeight() - 10;
  // The reward panel moves only when the text reaches below kRewardPanelLowest, to 100 under h;
  // for shorter mails its position is left alone.
  if (h < kRewardPanelLowest)
    if (plat::GameObject* panel = RewardPanel()) plat::RectTransform::Of(*panel).SetAnchoredPosition({0, h - 100});
  if (plat::Transform* body = title->GetTransform().Parent()) SetHeight(&body->GetGameObject(), 280 - h);
}

void EmailDetailView::OnClickCollect() {
  // A mail already collected stops here, so a second click sends no second request.
  if (!_data || _data->received != 0) return;
  const auto candy = _data->Candy();
  if (!candy) return;
  if (plat::GameObject* panel = RewardPanel()) panel->SetActive(false);
  Show(BtnCollect, false);
  Show(BtnOk, true);
  // Marked before the request goes out, without waiting for the answer. The row holds the same
  // record but shows the change only at its next redraw.
  _data->received = 1;
  NetworkRequests::GetMailReward(_data->id);
  // The slot may be unset, in which case the reward is still requested but no reward screen opens.
  if (ClientScreens::OpenGainReward) ClientScreens::OpenGainReward(*candy);
}

void EmailDetailView::OnClickClose() {
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance(this);
}
