// The battle view's round cycle: the preparation and fight-start banners with the opponent's
// synergies, the fight-end banners, delayed experience updates, the watching markers, and the
// end of the match for the local player (victory, defeat, the result table, the eliminated
// layout). Every wait is a routine of the view and ends with it.
#include "client/battle_screens/BattleEndViews.h"
#include "client/battle_screens/BattleRoom.h"
#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewDetailInfo.h"
#include "client/battle_screens/BattleViewPlayerRank.h"
#include "client/battle_screens/BattleViewSynergy.h"
#include "client/services/data/CommonManager.h"
#include "client/services/diagnostics/AnalyticsManager.h"
#include "client/session/BattleFlow.h"
#include "client/session/BattleResultManager.h"
#include "client/ui/framework/StringFormatter.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/widgets/EnemySynergyView.h"
#include "client/ui/widgets/FloatingView.h"
#include "config/ConfigLibInterface.h"
#include "platform/anim/Animation.h"
#include "platform/room/RoomService.h"
#include "platform/scene/RectTransform.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "simulation/state/QelAILibInterface.h"
#include "simulation/state/QelBrainData_Player.h"

namespace {

// Switches the whole object that carries the component, and with it its children; an unset
// reference is skipped.
template <class T>
void Show(const plat::Ref<T>& c, bool show) {
  if (T* t = c.Get()) t->GetGameObject().SetActive(show);
}
// For a reference to an object itself. Being no template, this overload wins over the one above.
void Show(const plat::Ref<plat::GameObject>& o, bool show) {
  if (plat::GameObject* g = o.Get()) g->SetActive(show);
}

// A child of the object at a path, its component T.
template <class T>
T* ChildOf(const plat::Ref<plat::GameObject>& parent, const char* path) {
  // A missing parent, path or component each ends in null, so callers need just one test.
  plat::GameObject* p = parent.Get();
  plat::Transform* t = p ? p->GetTransform().Find(path) : nullptr;
  return t ? t->GetGameObject().GetComponent<T>() : nullptr;
}
// Turns off the graphic and leaves its object active, so a nested graphic keeps drawing unless it
// is named too.
void EnableChild(const plat::Ref<plat::GameObject>& parent, const char* path, bool enabled) {
  if (auto* g = ChildOf<plat::Graphic>(parent, path)) g->SetEnabled(enabled);
}

// A null player counts as not alive, so callers may use the pointer once this returns true.
bool Alive(const QelBrainData_Player* p) { return p && p->m_DynamicStruct.m_Life > QelFloat(); }

// Finds the player by id at the moment of the call, for use after a wait; null without a context
// or if the id belongs to no player.
QelBrainData_Player* PlayerNow(std::int64_t brainId) {
  QelContext* ctx = QelAILibVornAgent::ContextObj();
  return ctx ? dynamic_cast<QelBrainData_Player*>(QelAILibInterface::GetBrainData(*ctx, brainId, eQelAIType::Player)) : nullptr;
}

}  // namespace

// ---- A new preparation ----

void BattleView::OnEnterIdle(std::int16_t round) {
  // RoundStart may return early, for instance when the local player is out; the ranking is still
  // refreshed for the new round.
  RoundStart(round);
  if (BattleViewPlayerRank* rank = PlayerRank.Get()) {
    rank->Refresh(true, true, true, false, false);
    rank->SetAllFightStates(false);
    rank->SwitchAllName(true);
  }
}

void BattleView::RoundStart(std::int16_t round) {
  const QelBrainData_Player* own = OwnPlayer();
  // Alive also covers a null own, which is followed further down.
  if (!QelAILibVornAgent_Player::Me() || !Alive(own)) return;
  // The ranking shown, the damage meter hidden.
  ClickTopSwitch2();
  // The bag closes at once; the panel of a board unit closes with its popup; the popup closes.
  if (IsItemInventoryOpen()) SetItemShowing(false, false);
  CloseChessInfo(true, true);
  CloseInfoPopup();
  // Choosing the own row in the ranking is how the view returns to the own board; ClickBackToSelf
  // takes the same way.
  if (IsWatchingOtherPlayer())
    if (BattleViewPlayerRank* rank = PlayerRank.Get()) rank->ClickPlayer(own->BrainId());
  // The banner waits in a routine of its own name, apart from "FightBanner", while the steps below
  // run at once.
  StartRoutine("PrepareBanner", BannerAfter(round, true, kPrepareBannerDelay));
  if (UIMgr* mgr = UIMgr::Instance()) {
    EnemySynergyView* enemies = mgr->GetUIViewInstance<EnemySynergyView>();
    // The view is created once, hidden, and found again in later rounds; its round is updated even
    // while it is not visible.
    if (!enemies && (enemies = mgr->CreateUIViewInstance<EnemySynergyView>())) enemies->SetVisible(false);
    if (enemies) enemies->Round = round;
  }
}

// Unlike RoundStart this does not ask whether the local player is alive, so the fight banner also
// comes up for one who is out.
void BattleView::BattleReady(std::int16_t round) {
  if (!QelAILibVornAgent_Player::Me()) return;
  StartRoutine("FightBanner", BannerAfter(round, false, kFightBannerDelay));
}

plat::Routine BattleView::BannerAfter(std::int16_t round, bool isPrepare, float delay) {
  co_await plat::WaitSeconds(delay);
  // OwnPlayer is asked after the wait, so no player pointer is held across it.
  ShowPrepareAnimation(OwnPlayer(), round, isPrepare);
}

// ---- The round banner ----

void BattleView::ShowPrepareAnimation(const QelBrainData_Player* player, int round, bool isPrepare) {
  // Beyond showing the banner, this prepares the end of the fight: it fills the opponent's parts
  // of AniWin, and the text left in TextReadyState is read by FightEndBanner after a defeat.
  std::string banner;
  if (isPrepare) {
    if (plat::Text* title = TextReadyEnemy.Get()) title->SetEnabled(false);
    banner = UIUtils::GetText(TextIdx::BattleMsg_PREPARE);
  } else {
    if (plat::Text* title = TextReadyEnemy.Get()) {
      title->SetEnabled(true);
      // The translated VS text is joined into the pattern before formatting, so round 7 reads as
      // the round word and 7, with the VS word in size 60 on the next line.
      title->SetText(StringFormatter::Format("{0} {1}\n<size=60>" + UIUtils::GetText(TextIdx::Battle_VS) + "</size>",
                                             UIUtils::GetText(TextIdx::Battle_ROUND), round));
    }
    const TableRoundData* row = ConfigLibInterface::Instance().GetRoundData(round);
    // An opponent column other than "0" marks a neutral round. Without a player the round counts
    // as neutral, while a missing row with a player counts as a fight between players.
    const bool neutral = !player || (row && row->Ref().m_Opponent != "0");
    if (neutral) {
      banner = UIUtils::GetText("NeutralRound_" + std::to_string(round));
      Show(SynergEmeyParent, false);
      if (auto* name = ChildOf<plat::Text>(AniWin, "OpponentName_Text")) name->SetText("");
      // AniWin is reused from fight to fight, so what a neutral round turns off here has to be
      // turned on again in the other branch. "Image/Image" is listed apart because disabling a
      // graphic does not reach its child.
      for (const char* path : {"Vs_text", "Image", "Image/Image"}) EnableChild(AniWin, path, false);
    } else {
      const QelContext* ctx = player->Context();
      // The enemy is resolved through the player's context; without one, or if it is no player,
      // opponent is null and no synergy cells are built.
      const auto* opponent = ctx ? dynamic_cast<const QelBrainData_Player*>(player->m_DynamicStruct.m_EnemyPlayer.Get(ctx)) : nullptr;
      banner = GetPlayerName(opponent);
      for (const char* path : {"Vs_text", "Image", "Image/Image"}) EnableChild(AniWin, path, true);
      if (auto* name = ChildOf<plat::Text>(AniWin, "OpponentName_Text")) {
        name->m_RichText = false;  // another player's words, never markup
        name->SetText(banner);
      }
      Show(SynergEmeyParent, true);
      if (opponent) {
        // The cells of the previous opponent are destroyed before the list is cleared; once the
        // list is empty nothing here could reach them, and they would stay beside the new ones.
        for (auto& cell : m_SynergEmList)
          if (BattleViewSynergySlot* c = cell.Get()) GetEngine().Destroy(&c->GetGameObject());
        m_SynergEmList.clear();
        BattleViewSynergy* panel = SynergyView.Get();
        if (panel && SynergEmeyParent.Get())
          for (const auto& [synergy, tier] : opponent->GetAllActiveSynergyInfo()) {
            plat::GameObject* copy = panel->AddEnemyCell(*SynergEmeyParent, synergy, opponent->GetSpecNum(synergy),
                                                         opponent->GetSynergyTier(synergy), opponent->BrainId());
            if (!copy) continue;
            // These cells are for display, so their button does not react to clicks.
            if (auto* button = copy->GetComponentInChildren<plat::Button>()) button->SetInteractable(false);
            // Kept so that the next opponent's banner can remove them.
            if (auto* cell = copy->GetComponent<BattleViewSynergySlot>()) m_SynergEmList.emplace_back(cell);
          }
        StartRoutine("HideEnemySynergies", HideEnemySynergiesAfter(kEnemySynergySeconds));
      }
    }
  }
  if (plat::Text* text = TextReadyState.Get()) {
    // In a fight against a player the banner is that player's name, so tags in it are shown as
    // typed.
    text->m_RichText = false;
    text->SetText(banner);
  }
  if (plat::Animator* anim = AniBattleReady.Get()) {
    anim->GetGameObject().SetActive(true);
    anim->Play(isPrepare ? "BattleStagePrepare" : "BattleStageStart");
  }
}

// Hides the parent but keeps its cells; they are replaced when the next opponent's synergies are
// built.
plat::Routine BattleView::HideEnemySynergiesAfter(float delay) {
  co_await plat::WaitSeconds(delay);
  Show(SynergEmeyParent, false);
}

// ---- The end of a fight ----

void BattleView::BattleEnd(int streak, bool win, float) { StartRoutine("FightEnd", FightEndBanner(streak, win)); }

plat::Routine BattleView::FightEndBanner(int streak, bool win) {
  // A win that brings the streak to 5 or 10 shows the streak banner in place of the usual one; a
  // streak of 4 or 6 gets AniWin.
  if (win && (streak == 5 || streak == 10)) {
    Show(AnimWinStreak, true);
    if (plat::Text* num = TextWinStreakNum.Get()) num->SetText(std::to_string(streak));
    if (plat::Text* title = TextWinStreakTitle.Get())
      title->SetText(UIUtils::GetText(StringFormatter::Format("Battle_{0}Streak", streak)));
    // Plays the controller's first state, whatever its name; the list is checked first because
    // front() on an empty one is undefined.
    if (plat::Animator* anim = AnimWinStreak.Get())
      if (anim->Controller() && !anim->Controller()->States().empty()) anim->Play(anim->Controller()->States().front().m_Name);
    co_await plat::WaitSeconds(kStreakBannerTime);
  } else if (win) {
    Show(AniWin, true);
    co_await plat::WaitSeconds(kResultBannerTime);
  } else {
    Show(AniLose, true);
    if (auto* text = ChildOf<plat::Text>(AniLose, "Text")) {
      text->m_RichText = false;
      // TextReadyState still holds the banner of this fight's start, the opponent's name or the
      // neutral round's text, so the message can name the winner without looking it up.
      text->SetText(UIUtils::GetText(TextIdx::Battle_OpponentWin, TextReadyState.Get() ? TextReadyState->GetText() : std::string()));
    }
    co_await plat::WaitSeconds(kResultBannerTime);
  }
  // Hides all three, so this need not know which branch ran.
  Show(AnimWinStreak, false);
  Show(AniWin, false);
  Show(AniLose, false);
  // The HUD goes to waiting after the banner has had its time, not at the fight's end itself.
  if (BattleViewDetailInfo* hud = DetailInfo.Get()) hud->SetWaiting(true);
}

// ---- Experience ----

void BattleView::OnPlayerExpChange(const QelBrainData_Player& player, int addExp, bool, int delay) {
  // One wait per player: the changes of several players run side by side.
  StartRoutine("ExpChange" + std::to_string(player.BrainId()), ExpChangeAfter(player.BrainId(), addExp, delay));
}

// Takes the id instead of the player, as a reference might not outlive the wait; the player is
// looked up again afterwards.
plat::Routine BattleView::ExpChangeAfter(std::int64_t playerId, int addExp, int delay) {
  co_await plat::WaitSeconds(static_cast<float>(delay));
  const QelBrainData_Player* player = PlayerNow(playerId);
  if (!player) co_return;
  // The ranking's row is updated for whichever player changed; the HUD's experience below is for
  // the local player alone. The experience shown is the value after the wait, addExp the amount
  // given before it.
  if (BattleViewPlayerRank* rank = PlayerRank.Get()) rank->UpdateOnePop(*player);
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  if (me && me->BrainId() == playerId)
    if (BattleViewDetailInfo* hud = DetailInfo.Get()) hud->SetPlayerExp(player->m_DynamicStruct.m_Exp, addExp);
}

// ---- Watching another board ----

void BattleView::OnWatchPlayer(bool isMe) {
  // For a local player who is out, the markers and the button stay as they are.
  if (!Alive(OwnPlayer())) return;
  Show(BtnBackToSelf, !isMe);
  const bool backShown = !isMe;
  // The waiting sign and its frame are switched only while the frame is active, so watching does
  // not bring up a sign that is hidden with its frame. Back on the own board (isMe) both are on
  // again.
  if (BattleViewDetailInfo* hud = DetailInfo.Get())
    if (plat::GameObject* waiting = hud->GoWaiting.Get())
      if (plat::Transform* frame = waiting->GetTransform().Parent(); frame && frame->GetGameObject().ActiveSelf()) {
        waiting->SetActive(!backShown);
        if (auto* image = frame->GetGameObject().GetComponent<plat::Image>()) image->SetEnabled(!backShown);
      }
  Show(WatchingBg, !isMe);
}

void BattleView::ClickBackToSelf() {
  // Without this a click on the own board would select the own row again for nothing.
  if (!IsWatchingOtherPlayer()) return;
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  if (BattleViewPlayerRank* rank = PlayerRank.Get(); rank && me) rank->ClickPlayer(me->BrainId());
}

// ---- The end of the match ----

void BattleView::CountBattleEnd(bool won) {
  // Without a room service or a current room nothing is counted, neither in the analytics nor in
  // the player's totals.
  plat::RoomService* service = battleroom::Service();
  const std::optional<AnalyticsRoom> room = battleroom::Current();
  if (!service || !room) return;
  const BattleType type = BattleResultManager::Instance().m_BattleType;
  CommonManager& common = CommonManager::Instance();
  AnalyticsManager& analytics = AnalyticsManager::instance();
  // Asked before SetFirstBattleInPlayer below, since that call concerns the same mark; keep this
  // order.
  if (common.IsFirstBattleInPlayer()) analytics.FirstBattleFinish(type, &*room, won);
  // A match offline, or in a room for other than 8 players, leaves the first-battle mark unset.
  if (!service->OfflineMode() && service->CurrentRoomMaxPlayers() == 8) common.SetFirstBattleInPlayer();
  common.AddPlayerBattleTimes(type);
  analytics.BattleEnd(type, &*room, won);
}

void BattleView::ShowVictoryView() {
  // The view comes after the delay, but the match is counted at once, so the count does not depend
  // on the routine finishing.
  StartRoutine("Victory", VictoryAfter());
  CountBattleEnd(true);
}

plat::Routine BattleView::VictoryAfter() {
  co_await plat::WaitSeconds(kEndScreenDelay);
  if (UIMgr* mgr = UIMgr::Instance()) mgr->CreateUIViewInstance<BattleVictoryView>();
}

// The head-up view, cards, costs, HUD info and item button go at once; the defeat view follows
// after the delay.
void BattleView::ShowDefeatView(int rank) {
  if (UIMgr* mgr = UIMgr::Instance())
    if (FloatingView* headUp = mgr->GetUIViewInstance<FloatingView>()) headUp->SetVisible(false);
  if (CardParent.Get()) CardParent->GetGameObject().SetActive(false);
  Show(CardCostParent, false);
  if (BattleViewDetailInfo* hud = DetailInfo.Get()) hud->SwitchInfoUI(false);
  Show(BtnItem, false);
  StartRoutine("Defeat", DefeatAfter(rank));
  CountBattleEnd(false);
}

plat::Routine BattleView::DefeatAfter(int rank) {
  co_await plat::WaitSeconds(kEndScreenDelay);
  // Checked again after the wait: if the local player is alive by then, no defeat view is made.
  if (Alive(OwnPlayer())) co_return;
  UIMgr* mgr = UIMgr::Instance();
  // The rank is part of the text id: rank 4 looks up "Battle_Result_4".
  if (BattleDefeatView* defeat = mgr ? mgr->CreateUIViewInstance<BattleDefeatView>() : nullptr)
    if (plat::Text* text = defeat->m_rank.Get()) text->SetText(UIUtils::GetText("Battle_Result_" + std::to_string(rank)));
}

void BattleView::ShowBattleResultView() { StartRoutine("ResultTable", ResultTableAfter()); }

plat::Routine BattleView::ResultTableAfter() {
  // The same delay as for the victory and defeat views; the table itself is left to
  // BattleResultManager.
  co_await plat::WaitSeconds(kEndScreenDelay);
  BattleResultManager::Instance().ShowBattleResult();
}

// Leaves the eliminated player a view to watch: what serves playing is hidden, and the return
// button is the one thing switched on.
void BattleView::OnPlayerDead() {
  Show(ImgSellArea, false);
  if (CardParent.Get()) CardParent->GetGameObject().SetActive(false);
  Show(ItemTopParent, false);
  Show(BtnItem, false);
  Show(BtnReturn, true);
  if (BattleViewDetailInfo* hud = DetailInfo.Get()) hud->SwitchInfoUI(false);
  if (BattleViewSynergy* synergies = SynergyView.Get()) synergies->GetGameObject().SetActive(false);
}

void BattleView::OnClickReturn() {
  // Without a running flow the click has no effect.
  if (BattleFlow* flow = BattleFlow::Instance()) flow->QuitGame(true);
}
