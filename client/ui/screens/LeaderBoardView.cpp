// The leaderboard panel, its rows and its countdown.
#include "client/ui/screens/LeaderBoardView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "client/services/data/CommonManager.h"
#include "client/services/data/GameTime.h"
#include "client/services/data/LeagueManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/screens/BubbleMenuView.h"
#include "client/ui/screens/ViewFields.h"
#include "platform/assets/Resources.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

using VastelProtocol::FriendData;

namespace {
// Fills the leaderboard from one server answer and counts down to the season's reset. SetData
// notes the seconds left and the time of arrival, fills the player's own row, then replaces the
// list rows with fresh copies of a template row. onUpdate works out the remaining time from those
// two values and, once it has run out, stops the countdown and starts a delayed request for a new
// board. A click on another player's row opens the bubble menu, whose action asks for that
// player's record.
plat::GameObject* Child(const plat::Component& c, const std::string& path) {
  plat::Transform* t = c.GetTransform().Find(path);
  return t ? &t->GetGameObject() : nullptr;
}

void ShowChild(const plat::Component& c, const std::string& path, bool shown) {
  if (plat::GameObject* o = Child(c, path)) o->SetActive(shown);
}

void SetChildText(const plat::Component& c, const std::string& path, const std::string& text) {
  if (plat::GameObject* o = Child(c, path))
    if (plat::Text* t = o->GetComponent<plat::Text>()) t->SetText(text);
}

void SetText(const plat::Ref<plat::Text>& text, const std::string& value) {
  if (plat::Text* t = text.Get()) t->SetText(value);
}

// A player's own words: shown as typed, never read as markup.
void SetUserText(const plat::Ref<plat::Text>& text, const std::string& value) {
  if (plat::Text* t = text.Get()) {
    t->m_RichText = false;
    t->SetText(value);
  }
}
}  // namespace

// --- rows ---

void LeaderBoardItemView::OnStart() {
  const plat::Ref<LeaderBoardItemView> self(this);
  if (plat::Button* b = BtnSelf.Get()) b->m_OnClick.AddListener([self] {
      if (self) self->OnClickItemSelf();
    });
  GetTransform().SetLocalRotation(plat::Quat{});
}

// A copied row must refer to its own widgets; without the remapping, filling it would write to
// those of the row it was copied from.
void LeaderBoardItemView::OnCopied(const plat::CopyMap& map) {
  BtnSelf = map.Remap(BtnSelf);
  RWAvatar = map.Remap(RWAvatar);
  TxtName = map.Remap(TxtName);
  TxtRank = map.Remap(TxtRank);
  TxtThrophyNum = map.Remap(TxtThrophyNum);
  ImgBg = map.Remap(ImgBg);
}

// Shared by list rows and the player's own row. The prefix is the path to the arrows and the rank
// icon, which sit under "myrank/" in a list row and directly under the object in the own row.
void LeaderBoardItemView::Fill(const FriendData& d, const std::string& prefix) {
  m_uid = d.uid;
  SetUserText(TxtName, d.name);
  SetText(TxtThrophyNum, std::to_string(d.trophy));
  plat::Resources& resources = GetEngine().Service<plat::Resources>();
  // An avatar text that is no number shows the first avatar.
  const auto avatar = AnswerField::ParseDecimal(d.avatar, INT32_MIN, INT32_MAX).value_or(1);
  if (plat::RawImage* img = RWAvatar.Get()) {
    img->SetTexture(resources.Load<plat::Texture>("Icon/Avatar/" + CommonManager::AvatarIdxToAvatarIcon(static_cast<std::int32_t>(avatar))));
    if (plat::Transform* frame = img->GetTransform().Find("Image"))
      if (plat::RawImage* f = frame->GetGameObject().GetComponent<plat::RawImage>())
        f->SetTexture(LeagueManager::Instance().LeagueTextureFrame(resources, d.trophy));
  }
  // Exactly one of the three markers is shown. A rise of -3 shows "Downarrow" with the text 3, as
  // the sign is dropped below.
  ShowChild(*this, prefix + "uparrow", d.rise > 0);
  ShowChild(*this, prefix + "Downarrow", d.rise < 0);
  ShowChild(*this, prefix + "same", d.rise == 0);
  // Widened before taking the absolute value, since the lowest 32-bit integer has no positive
  // counterpart in 32 bits.
  const std::string moved = std::to_string(std::abs(static_cast<long long>(d.rise)));
  SetChildText(*this, prefix + "uparrow/Text", moved);
  SetChildText(*this, prefix + "Downarrow/Text", moved);
  if (plat::GameObject* icon = Child(*this, prefix + "RankIcon"))
    if (plat::RawImage* r = icon->GetComponent<plat::RawImage>()) r->SetTexture(LeagueManager::Instance().LeagueIcon(resources, d.trophy));
}

// The number shown is the row's place in the list as counted by the caller, not the rank in the
// data.
void LeaderBoardItemView::SetData(const FriendData& d, std::int32_t idx) {
  Fill(d, "myrank/");
  SetText(TxtRank, std::to_string(idx));
  if (plat::Image* bg = ImgBg.Get()) bg->SetEnabled(false);
}

void LeaderBoardItemView::SetMyData(const FriendData& d) {
  Fill(d, "");
  SetText(TxtRank, std::to_string(d.rank));
  // Has to follow Fill, which has just shown one of the three markers.
  if (d.rank > kRankedWithArrows)
    for (const char* path : {"uparrow", "Downarrow", "same"}) ShowChild(*this, path, false);
}

void LeaderBoardItemView::OnClickItemSelf() {
  // The player's own row opens no menu.
  if (m_uid == CommonManager::Instance().Uid()) return;
  UIMgr* mgr = UIMgr::Instance();
  BubbleMenuView* menu = mgr ? mgr->CreateUIViewInstance<BubbleMenuView>() : nullptr;
  if (!menu) return;
  const plat::Ref<LeaderBoardItemView> self(this);
  // The empty remove action gives the one-button layout. The row is held by a reference that is
  // checked on use, because OnClear may destroy it while the menu is open.
  menu->SetBgPosition(GetGameObject(), [self] {
      if (self) self->OnViewPlayer();
    }, {});
}

void LeaderBoardItemView::OnViewPlayer() {
  if (m_uid != CommonManager::Instance().Uid()) NetworkRequests::GetUserRecord(m_uid);
}

// --- the panel ---

void LeaderBoardView::OnStart() {
  s_Current = this;
  if (plat::GameObject* cd = Child(*this, "seasonreward/Reset_text")) mTxtCd = cd->GetComponent<plat::Text>();
}

void LeaderBoardView::onDestroy() {
  // Another panel may have registered itself since, and its entry must stay.
  if (s_Current.Get() == this) s_Current.Reset();
}

void LeaderBoardView::SetData(const VastelProtocol::R_GetLeaderBoard& r) {
  mCd = r.sleft_time;
  // Unscaled time since start-up; never exactly 0, which means no countdown.
  mTime = std::max(GetEngine().Time().UnscaledTime(), 1e-3f);
  if (LeaderBoardItemView* me = itemMyView.Get()) {
    if (r.sinfo) me->SetMyData(*r.sinfo);
    ShowChild(*me, "Rankbg", false);
  }
  SetChildText(*this, "seasonreward/Titlebg/Text", UIUtils::GetText(TextIdx::Rank_Season, r.sseason));
  OnClear();
  plat::GameObject* content = RTContent.Get();
  if (content) {
    // Returns the list to its start vertically and leaves the horizontal position alone.
    plat::RectTransform& rt = plat::RectTransform::Of(*content);
    rt.SetAnchoredPosition({rt.AnchoredPosition().x, 0});
  }
  std::int32_t idx = 0;
  // An empty entry or a failed copy uses up no number: with the second of three entries empty, the
  // other two are numbered 1 and 2.
  for (const auto& row : r.slist)
    if (LeaderBoardItemView* item = row ? viewfields::CopyRow(ItemView.Get(), content) : nullptr) {
      item->SetData(*row, ++idx);
      ItemList.emplace_back(item);
    }
  // Sized by the rows actually made, so skipped entries leave no gap at the end.
  if (content) plat::RectTransform::Of(*content).SetSizeWithCurrentAnchors(plat::RectTransform::Axis::Vertical, kRowHeight * static_cast<float>(ItemList.size()));
}

void LeaderBoardView::OnClear() {
  for (const auto& item : ItemList)
    if (item) GetEngine().Destroy(&item->GetGameObject());
  ItemList.clear();
}

// Shows three of the four colon-separated parts: the first three from 86400 seconds (one day) up,
// the last three below that, so 86399 already uses the shorter form. Text that does not split into
// four parts is returned as it is, and a negative time gives the reset text.
std::string LeaderBoardView::CountdownText(std::int32_t left) {
  if (left < 0) return UIUtils::GetText(TextIdx::Rank_reset);
  std::vector<std::string> parts;
  const std::string text = GameTime::SecondToString3(left);
  // Has no end condition because the last part is the one with no colon after it; text without a
  // colon gives a single part.
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(':', start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (parts.size() != 4) return text;
  if (left >= 86400) return UIUtils::GetText(TextIdx::Rank_CD, parts[0], parts[1], parts[2]);
  return UIUtils::GetText(TextIdx::Rank_CD1, parts[1], parts[2], parts[3]);
}

void LeaderBoardView::onUpdate() {
  if (mTime == 0 || !mTxtCd) return;
  const float elapsed = GetEngine().Time().UnscaledTime() - mTime;
  // Whole elapsed seconds are subtracted: with mCd at 10 and 2.7 seconds gone, 8 are left. Zero is
  // still shown for a second, as the countdown ends only at -1.
  const std::int32_t left = mCd - static_cast<std::int32_t>(std::floor(elapsed));
  mTxtCd->SetText(CountdownText(left));
  if (left < 0) {
    // Makes the following updates return at once, so the request is started once per countdown;
    // SetData sets the time again.
    mTime = 0;
    StartRoutine("Refetch", Refetch());
  }
}

plat::Routine LeaderBoardView::Refetch() {
  co_await plat::WaitSeconds(kRefetchDelay);
  NetworkRequests::GetLeaderBoard();
}
