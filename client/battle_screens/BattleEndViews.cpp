// The end-of-match screens: the splashes, the result table and its rows, and the detail view.
#include "client/battle_screens/BattleEndViews.h"

#include <algorithm>

#include "client/battle_screens/BattleRoom.h"
#include "client/battle_screens/BattleView.h"
#include "client/services/data/CommonManager.h"
#include "client/services/data/LeagueManager.h"
#include "client/services/network/NetworkRequests.h"
#include "client/services/network/VastelRequest.h"
#include "client/session/BattleFlow.h"
#include "client/session/BattleResultManager.h"
#include "client/ui/framework/BattleloadingView.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "config/ConfigLibInterface.h"
#include "platform/assets/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/audio/AudioManager.h"

namespace {

// Adds the call as one more listener, so each view wires its buttons once, in OnStart. A button
// the layout does not have is skipped and the call is dropped.
void OnClick(const plat::Ref<plat::Button>& button, std::function<void()> call) {
  if (plat::Button* b = button.Get()) b->m_OnClick.AddListener(std::move(call));
}

// A text that was not found is skipped, so a row or detail lacking one child still fills in the
// others.
void SetText(const plat::Ref<plat::Text>& text, const std::string& value) {
  if (plat::Text* t = text.Get()) t->SetText(value);
}

// The stinger: a UI sound kept while it plays, with the music stopped.
plat::Ref<QelSound> Stinger(const char* name) {
  // Without an audio manager the Ref comes back empty, which StopStinger accepts, so the splashes
  // need no check of their own.
  AudioManager* audio = AudioManager::Instance();
  if (!audio) return {};
  QelSound* sound = audio->PlaySfx(eQelSfxType::UI, name, 1, 1);
  audio->StopBgm();
  return plat::Ref<QelSound>(sound);
}

// Clears the caller's Ref as well as stopping the sound, so a second call on the same field finds
// nothing left to stop.
void StopStinger(plat::Ref<QelSound>& sound) {
  if (QelSound* s = sound.Get()) s->Stop();
  sound = nullptr;
}

void QuitHome() {
  if (BattleFlow* flow = BattleFlow::Instance()) flow->QuitGame(true);
}

void CloseView(UIView& view) {
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CloseUIViewInstance(&view);
}

// A picture as a texture, whether it was registered as one or as a sprite.
std::shared_ptr<plat::Texture> TextureAt(plat::Resources& resources, const std::string& path) {
  // Loaded as the common base type, so that one lookup serves both kinds. A path that yields
  // nothing passes through both casts as null and ends in the nullptr below.
  const std::shared_ptr<plat::Asset> asset = resources.Load<plat::Asset>(path);
  if (auto texture = std::dynamic_pointer_cast<plat::Texture>(asset)) return texture;
  if (auto sprite = std::dynamic_pointer_cast<plat::Sprite>(asset)) return sprite->GetTexture();
  return nullptr;
}

std::shared_ptr<plat::Texture> AvatarTexture(plat::Resources& resources, const std::string& avatar) {
  // The avatar arrives as decimal text. The upper bound is the largest int32, so the cast loses
  // nothing: "12" becomes index 12, and text the parser turns down becomes index 0.
  const auto idx = static_cast<std::int32_t>(AnswerField::ParseDecimal(avatar, 0, 0x7FFFFFFF).value_or(0));
  return TextureAt(resources, "Icon/Avatar/" + CommonManager::AvatarIdxToAvatarIcon(idx));
}

}  // namespace

// Reads the result manager's battle type afresh at each call, so the type of the finished match
// has to stay in place until the splash has closed and chosen its way out.
bool IsOnlineBattleType() {
  const BattleType type = BattleResultManager::Instance().m_BattleType;
  return type == BattleType::Pvp || type == BattleType::FriendAttack;
}

// ---- The defeat splash ----

void BattleDefeatView::onAwake() {
  UIView::onAwake();
  m_sfxDefeat = Stinger("BRPG_Defeat_Stinger");
}

void BattleDefeatView::OnStart() {
  StartRoutine("Close", CloseAfter());
  // The click handler holds a Ref and tests it when the click comes, instead of keeping a bare
  // this, so a click that arrives after the view is gone does nothing. The other views here wire
  // their buttons the same way.
  const plat::Ref<BattleDefeatView> self(this);
  OnClick(m_close, [self] {
    if (self) self->OnClose();
  });
  // The request to quit the room goes out as soon as the splash starts, not when it closes. With
  // no room number there is nothing to send.
  if (IsOnlineBattleType())
    if (const std::optional<std::int32_t> room = battleroom::Number()) NetworkRequests::RequestFriendAttacQuitRoom(*room);
}

// Closes an online splash after m_cd seconds, 5 by default, by the same steps as the online branch
// of OnClose. An offline splash ends the routine at the type check and waits for the click.
plat::Routine BattleDefeatView::CloseAfter() {
  co_await plat::WaitSeconds(m_cd);
  if (!IsOnlineBattleType()) co_return;
  StopStinger(m_sfxDefeat);
  CloseView(*this);
  if (BattleView* battle = BattleView::Instance()) battle->OnPlayerDead();
}

void BattleDefeatView::OnClose() {
  StopStinger(m_sfxDefeat);
  CloseView(*this);
  if (IsOnlineBattleType()) {
    if (BattleView* battle = BattleView::Instance()) battle->OnPlayerDead();
  } else {
    QuitHome();
  }
}

// ---- The victory splash ----

void BattleVictoryView::onAwake() {
  UIView::onAwake();
  m_sfxVictory = Stinger("BRPG_Victory_Stinger");
}

void BattleVictoryView::OnStart() {
  const plat::Ref<BattleVictoryView> self(this);
  OnClick(m_close, [self] {
    if (self) self->OnClose();
  });
}

// The sound is stopped first, since the splash holds the only Ref to it here. Online the way home
// then leads through the result table, whose return button calls QuitHome.
void BattleVictoryView::OnClose() {
  StopStinger(m_sfxVictory);
  CloseView(*this);
  if (IsOnlineBattleType()) BattleResultManager::Instance().ShowBattleResult();
  else QuitHome();
}

// ---- The result table ----

void BattleResultView::Open(const std::map<int, BattlePlayData>& rows) {
  // SetViewData fills the rows that onAwake makes, so onAwake has to have run by the time the
  // creation returns the view.
  UIMgr* mgr = UIMgr::Instance();
  if (BattleResultView* view = mgr ? mgr->CreateUIViewInstance<BattleResultView>() : nullptr) view->SetViewData(rows);
}

void BattleResultView::onAwake() {
  UIView::onAwake();
  BattleResultItemView* first = ItemViewData.empty() ? nullptr : ItemViewData[0].Get();
  if (!first) return;
  // Only the first row is kept as the pattern; further entries in the list are dropped and rows 2
  // to RowCount are copied from it. Without a first row the method has already returned and no
  // copies are made.
  ItemViewData.resize(1);
  first->ResolveTemplateFields();
  plat::Transform* parent = first->GetTransform().Parent();
  const plat::Vec2 at = plat::RectTransform::Of(first->GetGameObject()).AnchoredPosition();
  // Starts at 1 because row 0 is the pattern itself. Each offset is taken from the first row's
  // position, not from the row before: with RowStep 160, i = 3 gives "Row4", 480 below the first.
  // The list index stays one less than the number in the name.
  for (int i = 1; i < RowCount; ++i) {
    plat::GameObject& copy = GetEngine().Copy(first->GetGameObject(), parent);
    copy.SetName("Row" + std::to_string(i + 1));
    plat::RectTransform::Of(copy).SetAnchoredPosition(at - plat::Vec2{0, RowStep * static_cast<float>(i)});
    ItemViewData.emplace_back(copy.GetComponent<BattleResultItemView>());
  }
}

void BattleResultView::OnStart() {
  const plat::Ref<BattleResultView> self(this);
  OnClick(BtnReturn, [self] {
    if (self) self->OnClickReturn();
  });
  if (UIMgr* mgr = UIMgr::Instance()) {
    mgr->CloseUIViewInstance<BattleView>();
    mgr->CloseUIViewInstance<BattleloadingView>();
  }
  // The room is left as soon as the table starts, while the player is still reading it. The rows
  // work from their own copies of the data, and QuitGame follows only on the return button.
  if (BattleFlow* flow = BattleFlow::Instance()) flow->LeaveRoom();
}

void BattleResultView::SetViewData(const std::map<int, BattlePlayData>& rows) {
  const std::int32_t ownUid = CommonManager::Instance().Uid();
  int ownRank = -1;
  for (std::size_t i = 0; i < ItemViewData.size(); ++i) {
    BattleResultItemView* row = ItemViewData[i].Get();
    if (!row) continue;
    // The map is keyed by rank from 1 and the list by index from 0. The keys must run without
    // gaps, because an index at or past the map's size is not looked up: with three players,
    // indexes 0 to 2 find ranks 1 to 3 and the other rows hide.
    const auto it = i < rows.size() ? rows.find(static_cast<int>(i) + 1) : rows.end();
    if (it == rows.end()) {
      // The flag has to be cleared along with hiding the object, since the row's OnStart sets the
      // active state from it again.
      row->m_HasData = false;
      row->GetGameObject().SetActive(false);
      continue;
    }
    if (it->second.Uid == ownUid) ownRank = it->second.RankNum;
    row->GetGameObject().SetActive(true);
    row->SetViewData(it->second);
  }
  if (plat::Transform* t = GetTransform().Find("bricon"))
    if (auto* text = t->GetGameObject().GetComponent<plat::Text>()) text->SetText(UIUtils::GetText("BattleResult_" + std::to_string(ownRank)));
}

void BattleResultView::OnClickReturn() {
  CloseView(*this);
  QuitHome();
}

// ---- A row of the table ----

void BattleResultItemView::OnCopied(const plat::CopyMap& map) {
  // BtnSelf is the one widget FindWidgets does not look up, so it must be carried over from the
  // pattern's button to the copy's. Resetting m_Found makes the copy search under its own root;
  // otherwise it would go on writing into the first row's widgets.
  BtnSelf = map.Remap(BtnSelf);
  m_Found = false;
}

void BattleResultItemView::onAwake() { FindWidgets(); }

// Called from both onAwake and SetViewData, so the widgets are there whichever comes first. The
// flag lets the search run once per row, and a path that is missing then is not tried again.
void BattleResultItemView::FindWidgets() {
  if (m_Found) return;
  m_Found = true;
  plat::Transform& root = GetTransform();
  // The widget type follows from the field. A missing path sets the field to null, which also
  // wipes a reference copied from the pattern row.
  const auto find = [&root]<class T>(const char* path, plat::Ref<T>& field) {
    plat::Transform* t = root.Find(path);
    field = t ? t->GetGameObject().GetComponent<T>() : nullptr;
  };
  find("Name", TxtName);
  find("Trophy_icon/Num", TxtTrophy);
  find("Candy_icon/Num", TxtCandy);
  find("EXP_icon/Num", TxtExp);
  find("Rank/Num", TxtRank);
  find("Round_icon/Trophy", TxtRound);
  find("Win_icon/Trophy", TxtWin);
  find("Lose_icon/Trophy", TxtLose);
  find("RawImage", ImgAvatar);
  find("RawImage/Image", ImgFrame);
  find("Btn_add", BtnAdd);
  find("light", ImgLight);
  Doubles.assign(3, {});
  find("Trophy_icon/Image/Num", Doubles[0]);
  find("Candy_icon/Image/Num", Doubles[1]);
  find("EXP_icon/Image/Num", Doubles[2]);
  // Starts from empty slots because the dots below are appended; slots copied from the pattern
  // would otherwise end up with six dots instead of three.
  Synergies.assign(kSynergySlots, {});
  for (int n = 1; n <= kSynergySlots; ++n) {
    SynergySlot& slot = Synergies[static_cast<std::size_t>(n - 1)];
    std::string base = "SyneigiesBG/syn0";
    // Adds a single digit, giving syn01 to syn08, so this naming holds for at most nine slots.
    base += static_cast<char>('0' + n);
    if (plat::Transform* t = root.Find(base)) slot.m_Root = &t->GetGameObject();
    find((base + "/Icon").c_str(), slot.m_Icon);
    for (const char* dot : {"/Icon/Level/dot/Image", "/Icon/Level/dot (1)/Image", "/Icon/Level/dot (2)/Image"}) {
      // The path leads to the inner image, which shows whether a dot is lit; its parent is the dot
      // as a whole. Both lists get an entry even when the path is missing, so the same index means
      // the same dot in each.
      plat::Transform* t = root.Find(base + dot);
      slot.m_DotImages.emplace_back(t ? t->GetGameObject().GetComponent<plat::Image>() : nullptr);
      slot.m_Dots.emplace_back(t && t->Parent() ? &t->Parent()->GetGameObject() : nullptr);
    }
  }
}

void BattleResultItemView::SetViewData(const BattlePlayData& data) {
  FindWidgets();
  // The row keeps a copy because the clicks on the row and on its add button read it long after
  // this call.
  m_Data = data;
  m_HasData = true;
  // The double-reward badges stay hidden.
  for (auto& badge : Doubles)
    if (plat::Text* t = badge.Get())
      if (plat::Transform* parent = t->GetTransform().Parent()) parent->GetGameObject().SetActive(false);
  plat::Resources& resources = GetEngine().Service<plat::Resources>();
  if (plat::RawImage* frame = ImgFrame.Get()) frame->SetTexture(LeagueManager::Instance().LeagueTextureFrame(resources, data.LeagueScore));
  if (plat::Text* name = TxtName.Get()) name->m_RichText = false;  // another player's words, never markup
  SetText(TxtName, data.Name);
  SetText(TxtTrophy, std::to_string(data.ScoreReward));
  SetText(TxtCandy, std::to_string(data.CamdyReward));
  SetText(TxtRank, std::to_string(data.RankNum));
  SetText(TxtWin, std::to_string(data.winNum));
  SetText(TxtLose, std::to_string(data.LostNum));
  SetText(TxtRound, std::to_string(data.RoundNum));
  SetText(TxtExp, std::to_string(data.Exp));
  for (plat::Text* group : {TxtTrophy.Get(), TxtCandy.Get(), TxtWin.Get(), TxtRound.Get(), TxtLose.Get()})
    if (group && group->GetTransform().Parent()) group->GetTransform().Parent()->GetGameObject().SetActive(true);
  // The default is written into the row's copy, so the detail view opened from it shows the same
  // avatar as the table. Left empty, the text would parse as index 0 instead of 1.
  if (m_Data.Avatar.empty()) m_Data.Avatar.assign(1, '1');
  if (plat::RawImage* avatar = ImgAvatar.Get()) avatar->SetTexture(AvatarTexture(resources, m_Data.Avatar));
  if (plat::Button* add = BtnAdd.Get()) add->GetGameObject().SetActive(!data.IsFriend);
  if (plat::Image* light = ImgLight.Get()) light->SetEnabled(data.Uid == CommonManager::Instance().Uid());

  ConfigLibInterface& config = ConfigLibInterface::Instance();
  // Goes by slots, not by entries: slots without an entry hide, and entries beyond the last slot
  // are not shown.
  for (std::size_t n = 0; n < Synergies.size(); ++n) {
    SynergySlot& slot = Synergies[n];
    if (n >= data.SynergyData.size()) {
      if (plat::GameObject* root = slot.m_Root.Get()) root->SetActive(false);
      continue;
    }
    if (plat::GameObject* root = slot.m_Root.Get()) root->SetActive(true);
    const BattleSynergyBaseData& entry = data.SynergyData[n];
    const TableSynergyData* row = config.GetSynergyData(entry.Id);
    if (!row) continue;
    const auto type = row->Ref().m_Type;
    if ((type == eUnitSpecType::Spec || type == eUnitSpecType::Class) && slot.m_Icon.Get())
      slot.m_Icon->SetSprite(resources.Load<plat::Sprite>("Icon/Card/" + row->Ref().m_Icon));
    for (std::size_t j = 0; j < slot.m_DotImages.size(); ++j) {
      // Dot j is lit when the level is above j, so level 2 lights dots 0 and 1. All the dot
      // objects are switched on first and the surplus is taken away below, which lets a row be
      // filled again with a different synergy.
      if (plat::Image* dot = slot.m_DotImages[j].Get()) dot->SetEnabled(entry.Lv > static_cast<int>(j));
      if (plat::GameObject* o = slot.m_Dots[j].Get()) o->SetActive(true);
    }
    // The number of parameter entries decides how many dots exist, the level how many are lit.
    // With two entries and level 1, the first dot is lit, the second is shown unlit and the third
    // is hidden.
    const std::size_t tiers = row->Ref().m_SynergyParas.size();
    if (tiers <= 2 && slot.m_Dots.size() > 2)
      if (plat::GameObject* o = slot.m_Dots[2].Get()) o->SetActive(false);
    if (tiers <= 1 && slot.m_Dots.size() > 1)
      if (plat::GameObject* o = slot.m_Dots[1].Get()) o->SetActive(false);
  }
}

void BattleResultItemView::OnStart() {
  // A row that was never given data hides here, while one filled before its start stays visible
  // because SetViewData has set the flag.
  GetGameObject().SetActive(m_HasData);
  const plat::Ref<BattleResultItemView> self(this);
  OnClick(BtnAdd, [self] {
    if (self) self->OnClickAddFriend();
  });
  OnClick(BtnSelf, [self] {
    if (self) self->OnClickSelf();
  });
}

void BattleResultItemView::OnClickAddFriend() {
  // Disabled before the request is sent, so that a second click cannot send it again.
  if (plat::Button* add = BtnAdd.Get()) add->SetInteractable(false);
  NetworkRequests::RequestApplyAddFriend(std::to_string(m_Data.Uid));
}

void BattleResultItemView::OnClickSelf() {
  UIMgr* mgr = UIMgr::Instance();
  // The detail opens over the table, which is not closed, so returning from it leads back to the
  // rows.
  if (BattleDetailView* detail = mgr ? mgr->CreateUIViewInstance<BattleDetailView>() : nullptr) detail->SetDataToView(m_Data);
}

// ---- The detail ----

void BattleDetailView::OnStart() {
  const plat::Ref<BattleDetailView> self(this);
  OnClick(BtnReturn, [self] {
    if (self) CloseView(*self);
  });
}

void BattleDetailView::SetDataToView(const BattlePlayData& data) {
  plat::Resources& resources = GetEngine().Service<plat::Resources>();
  const LeagueManager& leagues = LeagueManager::Instance();
  if (plat::Text* name = TxtName.Get()) name->m_RichText = false;
  SetText(TxtName, data.Name);
  if (plat::RawImage* avatar = RWImgAvatar.Get()) avatar->SetTexture(AvatarTexture(resources, data.Avatar));
  if (plat::RawImage* frame = RWImgAvatarFrame.Get()) frame->SetTexture(leagues.LeagueTextureFrame(resources, data.LeagueScore));
  SetText(TxtRankNum, std::to_string(data.RankNum));
  if (plat::RawImage* league = RWImgLeague.Get()) league->SetTexture(leagues.LeagueIcon(resources, data.LeagueScore));
  SetText(TxtLeague, std::to_string(data.LeagueScore));
  TableUnit& units = ConfigLibInterface::Instance().GetTableUnit();
  // Goes by cells, so cells without a card hide and cards beyond the last cell are left out.
  for (std::size_t i = 0; i < ItemCardData.size(); ++i) {
    plat::GameObject* cell = ItemCardData[i].Get();
    if (!cell) continue;
    if (i >= data.CardData.size()) {
      cell->SetActive(false);
      continue;
    }
    cell->SetActive(true);
    const BattleCardBaseData& card = data.CardData[i];
    // The picture depends on both id and level. Without a table row the cell keeps the picture it
    // had, and its stars are still set.
    const TableUnit::TableUnitData* row = units.GetUnitData(card.Id, card.Lv);
    if (row)
      if (plat::Transform* t = cell->GetTransform().Find("icon/RawImage"))
        if (auto* image = t->GetGameObject().GetComponent<plat::RawImage>())
          image->SetTexture(TextureAt(resources, "Icon/Unit/" + row->Ref().m_Icon));
    if (!cell->GetTransform().Find("Star")) continue;
    for (int s = 1; s <= 3; ++s) {
      std::string star = "Star/Star0";
      star += static_cast<char>('0' + s);
      plat::Transform* t = cell->GetTransform().Find(star);
      if (!t) continue;
      // The level sets both the number of stars and their colour, one sprite for all three: level
      // 1 shows one SpBronze star, level 2 two SpSliver stars, and level 3 three SpGold ones.
      t->GetGameObject().SetActive(card.Lv >= s);
      if (auto* image = t->GetGameObject().GetComponent<plat::Image>())
        image->SetSprite(card.Lv == 1 ? SpBronze : card.Lv == 2 ? SpSliver : SpGold);
    }
  }
}
