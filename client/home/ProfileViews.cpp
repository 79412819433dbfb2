// The own profile, another player's profile and the avatar grid's cells.
#include "client/home/ProfileViews.h"

#include <algorithm>

#include <utf8proc.h>

#include "client/home/HomeView.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/FriendManager.h"
#include "client/services/data/LeagueManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/network/VastelRequest.h"
#include "client/services/protocol/ProfileProtocol.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIComponents.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/framework/ViewClicks.h"
#include "client/ui/screens/StandInPictures.h"
#include "config/ConfigLibInterface.h"
#include "config/TableLevels.h"
#include "platform/anim/Animation.h"
#include "platform/assets/Asset.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

// ---------------------------------------------------------------------------------------------
// Name rules

namespace profilename {
namespace {
// The code points of a text; a malformed byte reads as -1 and counts as one character.
std::vector<std::pair<utf8proc_int32_t, std::size_t>> CodePoints(const std::string& text) {
  std::vector<std::pair<utf8proc_int32_t, std::size_t>> out;  // (code point, byte offset)
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t i = 0;
  const auto n = static_cast<utf8proc_ssize_t>(text.size());
  while (i < n) {
    utf8proc_int32_t c = -1;
    // A result of zero or less means no valid sequence starts at byte i. Stepping a single byte
    // then keeps the loop moving and lets decoding resume at the next byte: "a", 0xFF, "b" gives
    // (97, 0), (-1, 1), (98, 2).
    const utf8proc_ssize_t used = utf8proc_iterate(p + i, n - i, &c);
    out.emplace_back(used > 0 ? c : -1, static_cast<std::size_t>(i));
    i += used > 0 ? used : 1;
  }
  return out;
}
}  // namespace

std::size_t Length(const std::string& name) { return CodePoints(name).size(); }

std::string Cut(const std::string& name) {
  const auto points = CodePoints(name);
  if (points.size() <= kMaxLetters) return name;
  // The offset of the thirteenth character is the byte length of the first twelve, so the cut
  // falls between characters. Thirteen two-byte letters take 26 bytes; points[12] starts at byte
  // 24, and 24 bytes remain.
  return name.substr(0, points[kMaxLetters].second);
}

bool LettersAndDigitsOnly(const std::string& name) {
  const auto points = CodePoints(name);
  // The loop below would accept an empty name, as it has no character to object to, so emptiness
  // is refused here.
  if (points.empty()) return false;
  for (const auto& [c, at] : points) {
    if (c < 0) return false;
    // Combining marks are in none of the accepted categories, so an "e" followed by U+0301 is
    // refused while the single letter U+00E9 passes. Spaces, punctuation and emoji fall to the
    // default as well.
    switch (utf8proc_category(c)) {
      case UTF8PROC_CATEGORY_LU:
      case UTF8PROC_CATEGORY_LL:
      case UTF8PROC_CATEGORY_LT:
      case UTF8PROC_CATEGORY_LM:
      case UTF8PROC_CATEGORY_LO:
      case UTF8PROC_CATEGORY_ND:
      // Letter numbers such as the Roman numeral U+2160 and other numbers such as a superscript
      // two count as digits here, beside the decimal digits of every script.
      case UTF8PROC_CATEGORY_NL:
      case UTF8PROC_CATEGORY_NO: break;
      default: return false;
    }
  }
  return true;
}

// The input is both argument and result: the caller has to use the string as it stands after the
// call, since it may have been shortened. An empty input is refused even when the current name is
// empty too.
Verdict Check(const std::string& current, std::string& input) {
  if (input.empty()) return Verdict::Refused;
  if (input == current) return Verdict::Unchanged;
  // The cut comes before the letter test, so characters past the twelfth can't refuse a name:
  // twelve letters followed by "!" lose the "!" and are sent.
  if (Length(input) > kMaxLetters) input = Cut(input);
  return LettersAndDigitsOnly(input) ? Verdict::Send : Verdict::Refused;
}
}  // namespace profilename

namespace {

// A reference without an object is skipped, here and in the helpers below, so the views can fill
// their fields without testing each one.
void SetText(const plat::Ref<plat::Text>& text, const std::string& value) {
  if (plat::Text* t = text.Get()) t->SetText(value);
}

void Show(const plat::Ref<plat::GameObject>& object, bool shown) {
  if (plat::GameObject* o = object.Get()) o->SetActive(shown);
}

// Switches the whole object that carries the widget, not just the widget's own enabled flag, so
// its children appear and disappear with it.
template <class T>
void ShowWidget(const plat::Ref<T>& widget, bool shown) {
  if (T* w = widget.Get()) w->GetGameObject().SetActive(shown);
}

using viewclicks::OnClick;

std::shared_ptr<plat::Texture> AvatarPicture(plat::Engine& engine, const std::string& icon) {
  return StandInTexture(engine.Service<plat::Resources>(), "Icon/Avatar/" + icon);
}

std::shared_ptr<plat::Texture> AvatarPictureOf(plat::Engine& engine, const std::string& index) {
  // The index arrives as text. Text that doesn't parse as a 32-bit number falls back to index 0,
  // so a picture is still looked up.
  const std::int32_t idx = AnswerField::ParseDecimal(index, INT32_MIN, INT32_MAX).value_or(0);
  return AvatarPicture(engine, CommonManager::AvatarIdxToAvatarIcon(idx));
}

void SetTexture(const plat::Ref<plat::RawImage>& image, std::shared_ptr<plat::Texture> texture) {
  if (plat::RawImage* i = image.Get()) i->SetTexture(std::move(texture));
}

// The player's own words: never markup.
void SetPlain(const plat::Ref<plat::Text>& text, const std::string& value) {
  if (plat::Text* t = text.Get()) {
    t->m_RichText = false;
    t->SetText(value);
  }
}

void Close(UIView& view) {
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance(&view);
}

// The row stays owned by the configuration table, so callers get a plain pointer they must not
// delete. An unknown index and a table that throws both give nullptr.
const TableAvatar::TableAvatarData* AvatarRow(std::int32_t idx) {
  try {
    const auto& table = ConfigLibInterface::Instance().GetTableAvatar().GetAvatarTable();
    const auto it = table.find(idx);
    return it == table.end() ? nullptr : it->second.get();
  } catch (const std::exception&) {
    return nullptr;
  }
}

void RefuseName() {
  MsgBox::Instance().OpenMsgBox(MessageBoxViewType::OK, UIUtils::GetText(TextIdx::MsgBox_Oops), UIUtils::GetText(TextIdx::MsgBox_WrongName));
}

}  // namespace

std::vector<const TableAvatar::TableAvatarData*> AvatarGridRows(const std::vector<std::int32_t>& owned, const TableAvatar& table) {
  std::vector<const TableAvatar::TableAvatarData*> rows;
  const auto& all = table.GetAvatarTable();
  // Walking backwards puts the newest avatar first, because SetScrapeResult appends to the owned
  // list. An owned index without a table row is left out. With 5 and 9 owned and rows 1 and 2 of
  // reward type 0, the order is 9, 5, 1, 2.
  for (auto it = owned.rbegin(); it != owned.rend(); ++it)
    if (const auto found = all.find(*it); found != all.end()) rows.push_back(found->second.get());
  for (const auto& [idx, row] : all)
    if (row->Ref().m_RewardType == 0) rows.push_back(row.get());
  return rows;
}

// ---------------------------------------------------------------------------------------------
// A cell of the grid

void ItemAvatarView::onAwake() { OnClick(BtnChoose, this, [](ItemAvatarView& v) { v.OnClickSelf(); }); }

// Changes this cell's flag and light and nothing else. Clearing the previous cell and updating
// SelectedItem is up to the caller, as in OnClickSelf and PlayerProfileView::SetData.
void ItemAvatarView::SetIsChoose(bool value) {
  isChoose = value;
  if (plat::Image* light = ImgLight.Get()) light->SetEnabled(value);
}

void ItemAvatarView::SetAvatarData(const TableAvatar::TableAvatarData& row) {
  // The address is kept, not a copy, so the row has to outlive the cell. The rows passed in by the
  // profile belong to the configuration table.
  avatarD = &row;
  SetTexture(RWAvatar, AvatarPicture(GetEngine(), row.Ref().m_Icon));
}

void ItemAvatarView::OnClickSelf() {
  // A click on the chosen cell, or on one that has no row yet, ends here and sends no request.
  if (SelectedItem.Get() == this || !avatarD) return;
  if (ItemAvatarView* before = SelectedItem.Get()) before->SetIsChoose(false);
  SetIsChoose(true);
  SelectedItem = this;
  // The pictures change at once, ahead of the server's answer to the request below. Without a
  // current profile the choice is still sent.
  if (PlayerProfileView* profile = PlayerProfileView::Current()) profile->ShowAvatar(*avatarD);
  NetworkRequests::ChangeAvatar(avatarD->Ref().m_Idx);
}

// ---------------------------------------------------------------------------------------------
// The own profile

PlayerProfileView::ExpBar PlayerProfileView::AccountExpBar(int exp) {
  ExpBar bar;
  ConfigLibInterface& config = ConfigLibInterface::Instance();
  try {
    bar.m_Level = config.GetAccountLvByExp(exp);
    const int max = config.GetAccountMaxLv();
    // The row's experience is read as the running total at which a level begins; a level without a
    // row counts as 0.
    const auto E = [&config](int lv) {
      const auto* row = config.GetAccountLvData(lv);
      return row ? row->Ref().m_Exp : 0;
    };
    // The top level has no next level to measure against, so the bar is full and repeats the size
    // of the last step. With totals of 900 and 1000 for the last two levels the text is "100/100".
    if (bar.m_Level >= max) {
      const int d = E(max) - E(max - 1);
      bar.m_Value = 1;
      bar.m_Text = std::to_string(d) + "/" + std::to_string(d);
      return bar;
    }
    // Progress is counted from the start of the current level. With level 3 at 300, level 4 at 500
    // and 350 earned, into is 50 and span is 200: the value is 0.25 and the text "50/200".
    const int into = exp - E(bar.m_Level), span = E(bar.m_Level + 1) - E(bar.m_Level);
    // The span can be 0 or less, for instance when the next level's row is missing; the bar then
    // shows full instead of dividing by it.
    bar.m_Value = span > 0 ? static_cast<float>(into) / static_cast<float>(span) : 1;
    bar.m_Text = std::to_string(into) + "/" + std::to_string(span);
  } catch (const std::exception& e) {
    // The bar keeps whatever was set before the exception. If the first lookup throws, that is
    // level 1, a full bar and an empty text.
    plat::Log::Warning(std::string("No account levels: ") + e.what());
  }
  return bar;
}

std::string PlayerProfileView::FavouriteName(std::int32_t unitId) {
  if (unitId < 2001 || unitId > 4999) return {};
  try {
    // The row is looked up just to learn whether the unit exists. The name itself comes from the
    // text table, with a key such as "Unit_Name_2001".
    if (ConfigLibInterface::Instance().GetTableUnit().GetUnitData(unitId, 1) == nullptr) return {};
  } catch (const std::exception&) {
    return {};
  }
  return UIUtils::GetText("Unit_Name_" + std::to_string(unitId));
}

void PlayerProfileView::onAwake() {
  UIView::onAwake();
  // Registers the view for Current(), through which a clicked avatar cell reaches the profile it
  // belongs to.
  s_Current = this;
  OnClick(BtnReturn, this, [](PlayerProfileView& v) { Close(v); });
  OnClick(BtnChangeAvatar, this, [](PlayerProfileView& v) { v.OnClickChangeAvatar(); });
  OnClick(BtnEditName, this, [](PlayerProfileView& v) { v.OnClickEditName(); });
  OnClick(BtnChangeNameOk, this, [](PlayerProfileView& v) { v.OnClickEditNameOk(); });
  OnClick(BtnChangeNameNo, this, [](PlayerProfileView& v) { v.ShowRenamePanel(false); });
  OnClick(BtnConfirmAvatar, this, [](PlayerProfileView& v) { v.OnClickConfirmAvatar(); });
  OnClick(BtnScrape, this, [](PlayerProfileView& v) { v.OnClickScrape(); });
  if (plat::InputField* input = InputTxt.Get()) {
    // The listeners hold a reference and test it when they run, so an event that arrives after the
    // view is gone does nothing.
    const plat::Ref<PlayerProfileView> self(this);
    // Ending the edit goes through the same check and request as the OK button.
    input->m_OnEndEdit.AddListener([self](const std::string&) {
      if (self) self->OnClickEditNameOk();
    });
    input->m_OnValueChanged.AddListener([self](const std::string& s) {
      if (self) self->OnInputYzmChange(s);
    });
  }
  Show(GAvatar, false);
  ShowRenamePanel(false);
  Show(GetAvatarRoot, false);
  // SetData writes the player's id into this text, so the UILTxt on the same object is switched
  // off beforehand.
  if (plat::Text* uid = TxtUid.Get())
    if (UILTxt* localised = uid->GetGameObject().GetComponent<UILTxt>()) localised->SetEnabled(false);

  // Level and experience come from the local player data, not from the record, so the bar is
  // filled before SetData is called.
  const ExpBar bar = AccountExpBar(CommonManager::Instance().AccountExp());
  SetText(TxtLv, std::to_string(bar.m_Level));
  if (plat::Slider* s = SExp.Get()) s->SetValueWithoutNotify(bar.m_Value);
  SetText(TxtExp, bar.m_Text);
}

void PlayerProfileView::OnStart() {
  // (After the template's own set-up of the field, which writes its initial text.)
  if (plat::InputField* shown = InputChangeName.Get()) {
    // This field just displays the name. Typing happens in InputTxt, and OnClickEditNameOk copies
    // an accepted name over here.
    shown->SetInteractable(false);
    shown->SetTextWithoutNotify(CommonManager::Instance().NickName);
  }
}

void PlayerProfileView::onDestroy() {
  // Another profile may have registered itself since; its registration must survive the end of
  // this one.
  if (s_Current.Get() == this) s_Current.Reset();
}

void PlayerProfileView::ShowRenamePanel(bool shown) {
  Show(GoChangeName, shown);
  // The panel's input wakes with it the first time and then shows its template's empty text.
  if (plat::InputField* input = InputTxt.Get(); shown && input && input->GetText().empty()) input->SetTextWithoutNotify(m_RecordName);
}

void PlayerProfileView::ShowAvatar(const TableAvatar::TableAvatarData& row) {
  // The picture is loaded once and shared by the profile and, if there is one, the home view.
  const auto picture = AvatarPicture(GetEngine(), row.Ref().m_Icon);
  SetTexture(RWImgAvatar, picture);
  if (HomeView* home = HomeView::Instance()) SetTexture(home->RwAvatar, picture);
}

ItemAvatarView* PlayerProfileView::AddCell(const TableAvatar::TableAvatarData& row, bool first) {
  plat::GameObject* content = RTContent.Get();
  // Returns nullptr when the cell can't be built, here and below, so callers test the result
  // before they use it.
  if (!content || GItem.empty()) return nullptr;
  auto tmpl = GetEngine().Service<plat::Resources>().Load<plat::Template>(GItem);
  if (!tmpl) {
    plat::Log::Error("The profile has no avatar cell template \"" + GItem + "\"");
    return nullptr;
  }
  plat::GameObject& copy = plat::Instantiate(GetEngine(), *tmpl, &content->GetTransform());
  copy.GetTransform().SetLocalScale({1, 1, 1});
  // The first flag moves the cell to the front on screen, and the insertion below does the same in
  // m_Cells, so both keep one order.
  if (first) copy.GetTransform().SetAsFirstSibling();
  ItemAvatarView* cell = copy.GetComponent<ItemAvatarView>();
  if (!cell) return nullptr;
  cell->ResolveTemplateFields();  // the grid may be closed: the cell wakes only when it opens
  // Needs the resolved fields from the line above, because it writes the picture through RWAvatar.
  cell->SetAvatarData(row);
  cell->SetIsChoose(false);
  if (first) m_Cells.insert(m_Cells.begin(), cell);
  else m_Cells.emplace_back(cell);
  return cell;
}

void PlayerProfileView::SetData(const VastelProtocol::R_GetUserRecord& record) {
  CommonManager& common = CommonManager::Instance();
  // The own avatar is taken from the local player data, not from the record as in the other
  // player's profile. The same value picks the marked cell further down.
  SetTexture(RWImgAvatar, AvatarPictureOf(GetEngine(), common.Avatar));
  SetText(TxtUid, UIUtils::GetText(TextIdx::Social_MyID, record.suid));
  if (plat::InputField* input = InputTxt.Get()) {
    if (input->m_TextComponent) input->m_TextComponent->m_RichText = false;
    input->SetTextWithoutNotify(record.sname);
    input->SetInteractable(true);
    // Remembered so that ShowRenamePanel can put the name back when the input comes up empty.
    m_RecordName = record.sname;
  }
  SetText(TxtEditNameCostNum, kNameChangeCost);

  // The cells of an earlier record go first; otherwise a second call would add another full set to
  // the grid.
  for (const auto& cell : m_Cells)
    if (cell) GetEngine().Destroy(&cell->GetGameObject());
  m_Cells.clear();
  const std::int32_t current = AnswerField::ParseDecimal(common.Avatar, INT32_MIN, INT32_MAX).value_or(0);
  try {
    for (const auto* row : AvatarGridRows(common.BoughtAvatarId, ConfigLibInterface::Instance().GetTableAvatar()))
      if (ItemAvatarView* cell = AddCell(*row, false); cell && row->Ref().m_Idx == current) {
        // Marks the cell of the current avatar and makes it the selected one, so that the next
        // click on a different cell knows which light to put out.
        cell->SetIsChoose(true);
        ItemAvatarView::SelectedItem = cell;
      }
  } catch (const std::exception& e) {
    // A table failure costs just the grid, or the rest of it; the fields below are still filled.
    plat::Log::Warning(std::string("No avatar table: ") + e.what());
  }

  SetText(TxtLikeCardName, FavouriteName(record.sfavorite));
  SetTexture(RWImgAvatarFrame, LeagueManager::Instance().LeagueTextureFrame(GetEngine().Service<plat::Resources>(), record.strophy));
  SetText(TxtTrophyMax, std::to_string(record.sbest_trophy));
  if (plat::GameObject* grid = GAvatar.Get())
    if (plat::Transform* parent = grid->GetTransform().Parent()) parent->GetGameObject().SetActive(true);
  SetPlain(TxtWins, record.stopOne);
  SetPlain(TxtTops, record.stopThree);
  for (const auto& card : mGoCard) Show(card, false);
  refreshScrapeStatus();
}

void PlayerProfileView::refreshScrapeStatus() {
  CommonManager& common = CommonManager::Instance();
  // The dot shows in state 2 alone. OnClickChangeAvatar sets state 3, which keeps it hidden at the
  // next refresh.
  Show(RedDotHint, common.ScrapeNotiState == 2);
  SetText(ScrapeTimes, std::to_string(common.ScrapeTimes()));
  const bool full = common.IsAvatarFull();
  // A full collection closes the draw even when draws are left, and its own text takes precedence
  // over the hint about the next level.
  if (common.ScrapeTimes() <= 0 || full) {
    Show(ScrapeRoot, false);
    Show(NoScrapeRoot, true);
    if (full) {
      SetText(TxtNoScrapeTips, UIUtils::GetText("Player_lv_max"));
      return;
    }
    ConfigLibInterface& config = ConfigLibInterface::Instance();
    try {
      const int level = config.GetAccountLvByExp(common.AccountExp()), max = config.GetAccountMaxLv();
      // Finds the nearest level above the current one that grants a draw. At level 4, with a draw
      // at 6 and 8 but not at 5, the hint names 6. If no higher level has one, the text stays as
      // it was.
      for (int lv = level + 1; lv <= max; ++lv)
        if (const auto* row = config.GetAccountLvData(lv); row && row->Ref().m_HaveGacha) {
          SetText(TxtNoScrapeTips, UIUtils::GetText("Play_nexttime", lv));
          break;
        }
    } catch (const std::exception& e) {
      plat::Log::Warning(std::string("No account levels: ") + e.what());
    }
    return;
  }
  Show(ScrapeRoot, true);
  Show(NoScrapeRoot, false);
  if (plat::Animator* a = NewAvatarAnimator.Get()) a->Play("PP_rewardbox_shark");
}

void PlayerProfileView::OnClickScrape() {
  NetworkRequests::ScrapeAvatar();
  // The button stays locked until OnClickConfirmAvatar, so repeated clicks can't send further
  // draws while this one is being shown.
  if (plat::Button* b = BtnScrape.Get()) b->SetInteractable(false);
}

void PlayerProfileView::SetScrapeResult(std::int32_t avatar) {
  const TableAvatar::TableAvatarData* row = AvatarRow(avatar);
  if (!row) return;
  // Kept for OnClickConfirmAvatar, which adds the grid cell once the player has confirmed the new
  // avatar.
  m_newAvatarData = row;
  const auto picture = AvatarPicture(GetEngine(), row->Ref().m_Icon);
  SetTexture(TextureAniNewAvatar, picture);
  ShowWidget(TextureAniNewAvatar, true);
  if (plat::Animator* a = NewAvatarAnimator.Get()) a->Play("PP_rewardoppen");
  SetTexture(TextureNewAvatar, picture);
  // Appending makes this the newest avatar. AvatarGridRows will list it first on the next build,
  // which matches the front position that OnClickConfirmAvatar gives its cell now.
  CommonManager::Instance().BoughtAvatarId.push_back(avatar);
  const plat::Ref<PlayerProfileView> self(this);
  // The confirm panel follows three seconds after the animation starts. The view may be closed in
  // the meantime, hence the test of the reference.
  Invoke("ShowNewAvatar", kNewAvatarDelay, [self] {
    if (self) Show(self->GetAvatarRoot, true);
  });
}

void PlayerProfileView::OnClickConfirmAvatar() {
  Show(GetAvatarRoot, false);
  if (m_newAvatarData) {
    // Adds one cell at the front instead of rebuilding the grid, so the other cells and the
    // current choice stay as they are.
    AddCell(*m_newAvatarData, true);
    refreshScrapeStatus();
  }
  if (plat::Button* b = BtnScrape.Get()) b->SetInteractable(true);
  ShowWidget(TextureAniNewAvatar, false);
}

void PlayerProfileView::OnClickChangeAvatar() {
  if (plat::GameObject* grid = GAvatar.Get()) grid->SetActive(!grid->ActiveSelf());
  // Opening or closing the grid counts as having seen the notice: the dot goes out, and state 3
  // keeps refreshScrapeStatus from showing it again.
  Show(RedDotHint, false);
  CommonManager::Instance().ScrapeNotiState = 3;
}

void PlayerProfileView::OnClickEditNameOk() {
  plat::InputField* input = InputTxt.Get();
  if (!input) return;
  std::string name = input->GetText();
  const profilename::Verdict verdict = profilename::Check(CommonManager::Instance().NickName, name);
  // Check may have shortened the name, so the input is brought in line with what will be sent.
  // Writing without notification keeps OnInputYzmChange from running for it.
  if (name != input->GetText()) input->SetTextWithoutNotify(name);
  switch (verdict) {
    case profilename::Verdict::Unchanged: return;
    // The rename panel stays open after a refusal, so the player can correct the name. It also
    // stays open for an unchanged one.
    case profilename::Verdict::Refused: RefuseName(); return;
    case profilename::Verdict::Send: break;
  }
  NetworkRequests::ChangeName(name);
  ShowRenamePanel(false);
  // The new name is displayed right after the request goes out, without waiting for the answer.
  // The stored NickName isn't touched here.
  if (plat::InputField* shown = InputChangeName.Get()) shown->SetTextWithoutNotify(name);
}

void PlayerProfileView::OnInputYzmChange(const std::string& value) {
  if (plat::Button* b = BtnEditName.Get()) b->SetInteractable(!value.empty());
  // Holds the field to twelve characters while the player types: a thirteenth is removed at once.
  // Without notification the correction doesn't trigger this handler again.
  if (profilename::Length(value) > profilename::kMaxLetters)
    if (plat::InputField* input = InputTxt.Get()) input->SetTextWithoutNotify(profilename::Cut(value));
}

// ---------------------------------------------------------------------------------------------
// Another player's profile

void OtherPlayerProfileView::OnStart() {
  OnClick(BtnReturn, this, [](OtherPlayerProfileView& v) { Close(v); });
  OnClick(BtnAddFriend, this, [](OtherPlayerProfileView& v) { v.OnClickAddFriend(); });
}

void OtherPlayerProfileView::OnClickAddFriend() {
  // Locked before the request is sent, so a second click can't repeat the application.
  if (plat::Button* b = BtnAddFriend.Get()) b->SetInteractable(false);
  NetworkRequests::RequestApplyAddFriend(std::to_string(m_uid));
}

void OtherPlayerProfileView::SetData(const VastelProtocol::R_GetUserRecord& record) {
  // Set first because the friend test at the end and OnClickAddFriend both work with this id.
  m_uid = record.suid;
  plat::Resources& res = GetEngine().Service<plat::Resources>();
  SetTexture(RWImgAvatar, AvatarPictureOf(GetEngine(), record.savatar));
  SetTexture(RWImgAvatarFrame, LeagueManager::Instance().LeagueTextureFrame(res, record.strophy));
  SetTexture(RWImgLeague, LeagueManager::Instance().LeagueIcon(res, record.strophy));
  SetText(TxtLeagueScore, std::to_string(record.strophy));
  SetText(TxtLikeCardName, PlayerProfileView::FavouriteName(record.sfavorite));
  if (plat::Text* uid = TxtUid.Get())
    if (UILTxt* localised = uid->GetGameObject().GetComponent<UILTxt>()) localised->SetEnabled(false);
  SetText(TxtUid, UIUtils::GetText(TextIdx::Social_MyID, record.suid));
  SetPlain(TxtNickName, record.sname);
  SetText(TxtTrophyMax, std::to_string(record.sbest_trophy));
  SetPlain(TxtWins, record.stopOne);
  SetPlain(TxtTops, record.stopThree);
  for (const auto& card : mGoCard) Show(card, false);
  // The add button is offered just for players who aren't friends yet.
  if (plat::Button* b = BtnAddFriend.Get()) b->GetGameObject().SetActive(!FriendManager::Instance().IsMyFriendBy(m_uid));
}
