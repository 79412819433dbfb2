// The battle event feed: star-ups, fight results and win streaks, each keyed and short-lived.
#include "client/battle_screens/BattleViewRecord.h"

#include <algorithm>

#include "client/battle_screens/BattlePanelUtils.h"
#include "client/battle_screens/BattleView.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/screens/ViewFields.h"
#include "config/ConfigLibInterface.h"
#include "platform/assets/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITweens.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "simulation/kernel/QelMath.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelBrainData_Unit.h"

using battlepanels::Show;

namespace {

// The id from the spawn data is preferred; the brain's own id stands in when there is no constant
// data. Keys and IsOwn both go through here, so they agree on who a player is.
std::int64_t SpawnId(const QelBrainData& b) { return b.m_ConstData ? b.m_ConstData->m_SpawnStruct.m_BrainId : b.BrainId(); }

// The entry is about the local player: by brain id (a bot may carry the player's name).
bool IsOwn(const QelBrainData_Player& player) {
  // Without a local player no entry counts as own.
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  return me && me->BrainId() == SpawnId(player);
}

void SetText(const plat::Ref<plat::Text>& t, const std::string& text) {
  if (plat::Text* p = t.Get()) p->SetText(text);
}

// Player names are shown as typed.
void PlainText(const plat::Ref<plat::Text>& t) {
  // With rich text off, a tag typed into a name appears as its characters and cannot change the
  // entry's look.
  if (plat::Text* p = t.Get()) p->m_RichText = false;
}

// Joins the parts with "_": 12, 0, 3 and 20 give "12_0_3_20". The separator depends on the key so
// far being non-empty, so an empty first part leaves no leading "_".
std::string Key(std::initializer_list<std::string> parts) {
  std::string key;
  for (const std::string& p : parts) key += (key.empty() ? "" : "_") + p;
  return key;
}

}  // namespace

// ---- An entry ----

void BattleViewRecordSlot::OnCopied(const plat::CopyMap& map) {
  // A copied slot still refers to the template's children; each reference is moved to the matching
  // child of the copy, or the new entry would write into the template. A new reference field needs
  // a line here too. The three star sprites are shared assets and stay as they are.
  CanvasGroup = map.Remap(CanvasGroup);
  RectT = map.Remap(RectT);
  ObjUnitLvUp = map.Remap(ObjUnitLvUp);
  TextUnitPlayerName = map.Remap(TextUnitPlayerName);
  ImgUnitIcon = map.Remap(ImgUnitIcon);
  TextUnitName = map.Remap(TextUnitName);
  for (auto& star : UnitStars) star = map.Remap(star);
  ObjPlayerBattle = map.Remap(ObjPlayerBattle);
  TextBattlePlayerName = map.Remap(TextBattlePlayerName);
  TextBattleEnemyName = map.Remap(TextBattleEnemyName);
  ImgBattleWin = map.Remap(ImgBattleWin);
  ImgBattleLose = map.Remap(ImgBattleLose);
  TxtHpLost = map.Remap(TxtHpLost);
  ObjWinStreak = map.Remap(ObjWinStreak);
  TxtWinStreak = map.Remap(TxtWinStreak);
  // The copy has no event yet; a key taken over from its source would make IsHaveSameSlot report
  // an entry that is not there.
  KeyStr.clear();
}

void BattleViewRecordSlot::onAwake() {
  m_cachedGo = &GetGameObject();
  m_cachedTransform = &GetTransform();
  // These four fields receive player names. TxtHpLost is left out because its text relies on
  // colour tags.
  PlainText(TextUnitPlayerName);
  PlainText(TextBattlePlayerName);
  PlainText(TextBattleEnemyName);
  PlainText(TxtWinStreak);
}

void BattleViewRecordSlot::ShowLayout(plat::GameObject* layout, bool own) {
  // Compares by pointer, so layout has to be one of these three objects; with null, the layouts
  // that are set get hidden.
  for (plat::GameObject* o : {ObjUnitLvUp.Get(), ObjPlayerBattle.Get(), ObjWinStreak.Get()}) Show(o, o == layout);
  if (!layout) return;
  // The mark is searched inside the chosen layout, and is switched off as well as on, so the
  // template's state does not matter.
  if (plat::Transform* mark = layout->GetTransform().Find("ImageB"))
    if (auto* img = mark->GetGameObject().GetComponent<plat::Image>()) img->SetEnabled(own);
}

// ---- The feed ----

void BattleViewRecord::onAwake() {
  m_cachedGo = &GetGameObject();
  m_cachedTransform = &GetTransform();
  // Clone copies the list along with the other members; a copied feed must not count its source's
  // entries as its own.
  RecordSlots.clear();
}

// References whose slot is gone are passed over. A key is free again once its slot has been
// destroyed, so the same event can then be shown anew.
bool BattleViewRecord::IsHaveSameSlot(const std::string& key) const {
  return std::any_of(RecordSlots.begin(), RecordSlots.end(), [&](const plat::Ref<BattleViewRecordSlot>& s) { return s.Get() && s->KeyStr == key; });
}

// Gives back a slot with an empty key and no layout chosen. The caller checks IsHaveSameSlot
// beforehand and fills in the key afterwards; null means that no copy could be made.
BattleViewRecordSlot* BattleViewRecord::CreateNewRecord(float t) {
  plat::RectTransform* parent = Parent.Get();
  BattleViewRecordSlot* slot = viewfields::CopyRow(RecordSlotPre.Get(), parent ? &parent->GetGameObject() : &GetGameObject());
  if (!slot) return nullptr;
  if (plat::RectTransform* r = slot->RectT.Get()) r->SetLocalPosition({});
  RecordSlots.emplace_back(slot);
  // Drop entries that went with their object.
  RecordSlots.erase(std::remove_if(RecordSlots.begin(), RecordSlots.end(), [](const plat::Ref<BattleViewRecordSlot>& s) { return !s; }),
                    RecordSlots.end());
  // Counted after the purge, so dead entries take up no row and the loop below can follow each
  // reference.
  const float n = static_cast<float>(RecordSlots.size());
  // The parent moves down a row per entry while the rows are placed upwards from the newest. With
  // three entries the parent's y is -360 and the rows are at 60, 0 and -60. Added up, the oldest
  // is at -300 whatever the count, and the next ones 60 lower each.
  if (parent) parent->SetAnchoredPosition({parent->AnchoredPosition().x, -kRowHeight * n - 180});
  for (std::size_t i = 0; i < RecordSlots.size(); ++i)
    if (plat::RectTransform* r = RecordSlots[i]->RectT.Get()) r->SetAnchoredPosition({0, kRowHeight * (n - static_cast<float>(i) - 2)});
  // The running number gives every life its own routine name, so several entries can count down
  // side by side.
  StartRoutine("RecordLife" + std::to_string(++m_Made), Life(plat::Ref<BattleViewRecordSlot>(slot), t));
  return slot;
}

// The slot is passed as a Ref by value, so that it lives in the routine across the waits and can
// be tested afterwards. With t = 5 the entry stands for 7 s, and is destroyed 8.1 s after its
// start.
plat::Routine BattleViewRecord::Life(plat::Ref<BattleViewRecordSlot> slot, float t) {
  if (slot && slot->CanvasGroup.Get()) slot->CanvasGroup->SetAlpha(1);
  co_await plat::WaitSeconds(t + 2);
  // The slot may have been destroyed during the wait.
  if (!slot) co_return;
  // The target is taken from the present position, since entries made during the wait may have
  // moved this row.
  if (plat::RectTransform* r = slot->RectT.Get()) plat::AnchorPosYTo(*r, r->AnchoredPosition().y + 50, 1);
  if (plat::CanvasGroup* g = slot->CanvasGroup.Get()) plat::FadeTo(*g, 0, 1);
  // Slightly longer than the 1 s tweens, so the fade is over before the object goes. If the slot
  // vanished meanwhile, DestroySlot gets null and returns.
  co_await plat::WaitSeconds(1.1f);
  DestroySlot(slot.Get());
}

void BattleViewRecord::DestroySlot(BattleViewRecordSlot* slot) {
  if (!slot) return;
  // Taken off the list before the object is destroyed, which also frees its key. The remaining
  // rows keep their places until CreateNewRecord lays them out again.
  RecordSlots.erase(std::remove_if(RecordSlots.begin(), RecordSlots.end(),
                                   [slot](const plat::Ref<BattleViewRecordSlot>& s) { return !s || s.Get() == slot; }),
                    RecordSlots.end());
  GetEngine().Destroy(&slot->GetGameObject());
}

void BattleViewRecord::ShowUnitLvUp(const QelBrainData_Unit& unit) {
  const QelBrainData_Player* player = unit.PlayerBrain();
  if (!player) return;
  // Player and unit make up the key, without the star level: while a unit's entry is still listed,
  // a further star-up of that unit adds none.
  const std::string key = Key({std::to_string(SpawnId(*player)), std::to_string(SpawnId(unit))});
  if (IsHaveSameSlot(key)) return;
  BattleViewRecordSlot* slot = CreateNewRecord(kLife);
  if (!slot) return;
  slot->ShowLayout(slot->ObjUnitLvUp.Get(), IsOwn(*player));
  SetText(slot->TextUnitPlayerName, BattleView::GetPlayerName(player));
  // Without a table row the name, icon and stars stay as the template has them.
  if (const TableUnit::TableUnitData* row = unit.TableConfig()) {
    const TableUnit::TableUnitStruct& r = row->Ref();
    SetText(slot->TextUnitName, UIUtils::GetText("Unit_Name_" + std::to_string(r.m_Id)));
    if (plat::Image* icon = slot->ImgUnitIcon.Get()) icon->SetSprite(GetEngine().Service<plat::Resources>().Load<plat::Sprite>("Icon/Unit/" + r.m_Icon));
    // Level 1 takes SpBronze, 2 takes SpSliver and any other level SpGold; an unset sprite leaves
    // the star's picture alone.
    const std::shared_ptr<plat::Sprite>& sprite = r.m_Level == 1 ? slot->SpBronze : (r.m_Level == 2 ? slot->SpSliver : slot->SpGold);
    for (std::size_t j = 0; j < slot->UnitStars.size(); ++j) {
      plat::Image* star = slot->UnitStars[j].Get();
      if (!star) continue;
      // Level 2 shows stars 0 and 1 and hides star 2.
      star->GetGameObject().SetActive(static_cast<int>(j) < r.m_Level);
      if (sprite) star->SetSprite(sprite);
    }
  }
  slot->KeyStr = key;
}

// The bounds are tested on the rounded share, so text and colour agree: 96 of 1000 is 9.6, shown
// as 10 in the darker red. 250 of 1000 gives "(-25!)" in bold. fullLife is the divisor and must be
// above zero.
BattleViewRecord::HpLostLook BattleViewRecord::HpLostLookOf(int hpLost, float fullLife) {
  const int p = QelMath::Round(static_cast<float>(hpLost) / fullLife * 100);
  if (p < 10) return {" <color=#FF0000>(-" + std::to_string(p) + ")</color>", false};
  if (p < 20) return {" <color=#b30000>(-" + std::to_string(p) + ")</color>", false};
  return {" <color=#b30000>(-" + std::to_string(p) + "!)</color>", true};
}

// The opponent's name comes from enemy if given, otherwise from a round above 0; with neither, the
// field is left as copied.
void BattleViewRecord::SetBattleRecord(BattleViewRecordSlot& slot, bool won, const QelBrainData_Player& player,
                                       const QelBrainData_Player* enemy, int round, int hpLost, const std::string& key) {
  slot.KeyStr = key;
  slot.ShowLayout(slot.ObjPlayerBattle.Get(), IsOwn(player));
  Show(slot.ImgBattleWin, won);
  Show(slot.ImgBattleLose, !won);
  // Emptied first because a win writes no loss, and the template's text would remain.
  SetText(slot.TxtHpLost, "");
  SetText(slot.TextBattlePlayerName, BattleView::GetPlayerName(&player));
  if (!won) {
    const HpLostLook look = HpLostLookOf(hpLost, battlepanels::FullLife());
    if (plat::Text* t = slot.TxtHpLost.Get()) {
      t->SetText(look.m_Text);
      t->m_Bold = look.m_Bold;
    }
  }
  if (enemy) {
    SetText(slot.TextBattleEnemyName, BattleView::GetPlayerName(enemy));
  } else if (round > 0) {
    // The round table serves only to tell whether the round exists; an unknown one gets a fixed
    // English name instead of a text lookup.
    const bool known = ConfigLibInterface::Instance().GetRoundData(round) != nullptr;
    SetText(slot.TextBattleEnemyName, known ? UIUtils::GetText("NeutralRound_" + std::to_string(round)) : std::string("Neutral Monster"));
  }
}

void BattleViewRecord::SetBattleWinStreak(BattleViewRecordSlot& slot, const QelBrainData_Player& player, const std::string& name,
                                          int streak) {
  slot.ShowLayout(slot.ObjWinStreak.Get(), IsOwn(player));
  SetText(slot.TxtWinStreak, name);
  if (plat::GameObject* layout = slot.ObjWinStreak.Get())
    if (plat::Transform* won = layout->GetTransform().Find("Won"))
      if (auto* t = won->GetGameObject().GetComponent<plat::Text>()) t->SetText(UIUtils::GetText("Battle_" + std::to_string(streak) + "Streak"));
  // Must be built exactly as in the check in ShowBattleResult, or the same streak would be entered
  // twice.
  slot.KeyStr = name + "_" + std::to_string(streak);
}

// Makes up to two entries, the fight first and the streak after it. A fight already shown returns
// early, and so skips the streak as well.
void BattleViewRecord::ShowBattleResult(const QelBrainData_Player& player, bool won, int hpLost) {
  const QelBrainData_Level* level = battlepanels::Level();
  if (!level) return;
  const std::string id = std::to_string(SpawnId(player));
  const std::string wonFlag = won ? "1" : "0";
  if (level->m_DynamicStruct.m_IsNeutral) {
    const int round = level->m_DynamicStruct.m_Round;
    // Player 12 losing 20 in round 3 gets "12_0_3_20"; the round keeps equal results of different
    // neutral rounds apart.
    const std::string key = Key({id, wonFlag, std::to_string(round), std::to_string(hpLost)});
    if (IsHaveSameSlot(key)) return;
    if (BattleViewRecordSlot* slot = CreateNewRecord(kLife)) SetBattleRecord(*slot, won, player, nullptr, round, hpLost, key);
  } else {
    const QelContext* ctx = player.Context();
    // Null without a context or when the stored enemy is no player; the fight's entry is then left
    // out, but the streak is still looked at.
    const auto* enemy = ctx ? dynamic_cast<const QelBrainData_Player*>(player.m_DynamicStruct.m_EnemyPlayer.Get(ctx)) : nullptr;
    if (enemy) {
      // "0" stands in the round's place here, matching the round of 0 handed to SetBattleRecord.
      const std::string key = Key({id, wonFlag, "0", std::to_string(hpLost)});
      if (IsHaveSameSlot(key)) return;
      if (BattleViewRecordSlot* slot = CreateNewRecord(kLife)) SetBattleRecord(*slot, won, player, enemy, 0, hpLost, key);
    }
  }
  const int streak = player.m_DynamicStruct.m_WinStreak;
  const std::string name = BattleView::GetPlayerName(&player);
  if (IsStreakShown(streak) && !IsHaveSameSlot(name + "_" + std::to_string(streak)))
    if (BattleViewRecordSlot* slot = CreateNewRecord(kLife)) SetBattleWinStreak(*slot, player, name, streak);
}
