// The battle HUD: gold, experience, population, the round caption and timer, the lost-HP hint,
// the waiting marker and the five buttons.
#include "client/battle_screens/BattleViewDetailInfo.h"

#include <algorithm>
#include <cmath>

#include "client/battle_screens/BattlePanelUtils.h"
#include "client/battle_screens/BattleView.h"
#include "client/battle_screens/BattleViewPlayerRank.h"
#include "client/battle_screens/BattleViewPopupInfo.h"
#include "client/session/NetworkRPC.h"
#include "client/ui/framework/MsgBox.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/UIMgr.h"
#include "client/ui/framework/UIUtils.h"
#include "client/ui/widgets/EnemySynergyView.h"
#include "config/ConfigLibInterface.h"
#include "platform/anim/Animation.h"
#include "platform/scene/Engine.h"
#include "platform/scene/RectTransform.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"
#include "platform/ui/UITweens.h"
#include "platform/ui/Widgets.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "scene/audio/AudioManager.h"
#include "simulation/kernel/QelConstants.h"
#include "simulation/kernel/QelMath.h"
#include "simulation/state/QelBrainData_Level.h"
#include "simulation/state/QelBrainData_Player.h"
#include "simulation/state/QelInput.h"

using battlepanels::Show;

namespace {

// Tints the buy-experience button at the top level, where each image keeps its own alpha, and the
// refresh price while the shop is locked.
constexpr plat::Color kGrey{0.5f, 0.5f, 0.5f, 1};
// The timer's resting place. RefreshRoundTime puts the timer back here before each phase applies
// its own look.
constexpr plat::Vec2 kTimerAt{0, 464};

// Tolerates an unset reference, so a template that lacks a label simply shows nothing there.
void SetText(const plat::Ref<plat::Text>& t, const std::string& text) {
  if (plat::Text* p = t.Get()) p->SetText(text);
}

void Enable(plat::Component* b, bool on) {
  if (b) b->SetEnabled(on);
}

// Activates the object before playing, because onAwake leaves effects such as AnimAddGold and
// AnimLvUp hidden.
void Play(const plat::Ref<plat::Animator>& a, const char* state) {
  if (plat::Animator* anim = a.Get()) {
    anim->GetGameObject().SetActive(true);
    anim->Play(state);
  }
}

void UiSound(const std::string& name, float volume = 1) {
  if (AudioManager* audio = AudioManager::Instance()) audio->PlaySfx(eQelSfxType::UI, name, volume, 1);
}

void UnitSound(const std::string& name, float volume) {
  if (AudioManager* audio = AudioManager::Instance()) audio->PlaySfx(eQelSfxType::Unit, name, volume, 1);
}

void Toast(int textId) { MsgBox::Instance().PopupMsg(UIUtils::GetText(textId), 60); }

// Falls back to the defaults unless the view holds at least two colours, so callers may index [0]
// and [1] without checking the size.
std::vector<plat::Color> CoinColors() {
  BattleView* view = BattleView::Instance();
  return view && view->CoinColors.size() >= 2 ? view->CoinColors : BattleView::DefaultCoinColors();
}

// Looks the view up without creating it; null means no UI manager or no such view yet.
// SetPlayerPop is the place that creates it.
BattlePopView* PopView() {
  UIMgr* mgr = UIMgr::Instance();
  return mgr ? mgr->GetUIViewInstance<BattlePopView>() : nullptr;
}

void ShowPopView(bool show) {
  if (BattlePopView* pop = PopView()) pop->SetVisible(show);
}

// The frame is the waiting marker's parent object. It is switched separately from the marker,
// because an active frame also keeps the fight icon away during a fight.
plat::GameObject* WaitingFrame(const plat::Ref<plat::GameObject>& waiting) {
  plat::Transform* parent = waiting.Get() ? waiting->GetTransform().Parent() : nullptr;
  return parent ? &parent->GetGameObject() : nullptr;
}

QelContext* Context() { return QelAILibVornAgent::ContextObj(); }

// Returns 0 while there is no local player; OnClickAddExp takes that as a reason not to send.
std::int32_t OwnBrainId() {
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  return me ? static_cast<std::int32_t>(me->BrainId()) : 0;
}

// Without a messenger the input is dropped silently.
void Send(std::shared_ptr<QelInput> input) {
  if (NetworkRPC* rpc = NetworkRPC::Instance()) rpc->Input(std::move(input));
}

}  // namespace

// ---- Waking and the start ----

void BattleViewDetailInfo::onAwake() {
  m_cachedGo = &GetGameObject();
  m_cachedTransform = &GetTransform();
  // OnGameStart calls this method directly as well, so the guard keeps the button wiring and the
  // hiding of the effects to a single run.
  if (m_Awake) return;
  m_Awake = true;
  battlepanels::OnClick(BtnAddExp, [this] { OnClickAddExp(); });
  battlepanels::OnClick(BtnRefreshCards, [this] { OnClickRefreshCards(); });
  battlepanels::OnClick(BtnLockCards, [this] { OnClickLockCards(); });
  battlepanels::OnClick(BtnExp, [this] { OnClickExp(); });
  battlepanels::OnClick(BtnGold, [this] { OnClickGold(); });
  Show(AnimAddGold, false);
  Show(AnimLvUp, false);
  // The object stays active and its text component alone is switched off; SetPlayerExp enables the
  // component again when there is a gain to show.
  Show(TextAnimAddExp, true);
  Enable(TextAnimAddExp.Get(), false);
}

void BattleViewDetailInfo::OnGameStart() {
  // The battle view starts the panel before the panel's own creation step ran.
  ResolveTemplateFields();
  // Must follow the resolving of the template fields, since it wires buttons and hides effects
  // through them.
  onAwake();
  SwitchLockState(false);
  m_bRefreshDisabled = false;
  // SwitchLockState has already painted the icon with the old disabled flag, so it is painted
  // again after the flag is cleared.
  RefreshRefreshIcon();
  // The lost-HP hint is copied from its template once and reused by later starts. Its parent is
  // the battle view where there is one, so hiding this panel through SwitchInfoUI does not hide
  // the hint with it. The copy stays inactive until ShowLoseHp.
  if (plat::GameObject* row = AniReduceHpPre.Get(); row && !AniReduceHp.Get()) {
    BattleView* view = BattleView::Instance();
    plat::Transform* parent = view ? &view->GetTransform() : &GetTransform();
    plat::GameObject& hint = GetEngine().Copy(*row, parent);
    plat::RectTransform::Of(hint).SetAnchoredPosition({0, 50});
    AniReduceHp = &hint;
    if (plat::Transform* num = hint.GetTransform().Find("Num")) TextReduceHp = num->GetGameObject().GetComponent<plat::Text>();
    hint.SetActive(false);
  }
  SetText(TxtPhaseTimer, "");
  strExp = UIUtils::GetText(TextIdx::Battle_EXP);
  // The starting gold is stored and written directly rather than through SetPlayerGold, which
  // would treat a rise as a gain and play the coin effect.
  playerGold = QelConstants::GOLD_INIT;
  SetText(TextPlayerGold, std::to_string(playerGold));
  SetPlayerPop();
  SetPlayerExp(0, 0);
}

const QelBrainData_Player* BattleViewDetailInfo::OwnPlayer() const { return battlepanels::OwnPlayer(); }

// ---- Population ----

std::string BattleViewDetailInfo::PopColorCode() const {
  // Index 0 is room left, 1 exactly full, 2 over the limit: 3 of 5 gives green, 5 of 5 white and 6
  // of 5 red with the default codes. Each template code replaces its own default, so a short list
  // still works.
  const std::size_t i = curPop < maxPop ? 0 : (curPop == maxPop ? 1 : 2);
  static const char* kDefault[] = {"00FF00", "FFFFFF", "FF3333"};
  return i < PopColorCodes.size() ? PopColorCodes[i] : kDefault[i];
}

// Writes the population to the HUD and to the popup near the board. The title is written each time
// because ShowExpInfo borrows the same two labels for experience figures. The popup is created
// hidden on first use, and RefreshRoundTime decides when it is seen.
void BattleViewDetailInfo::SetPlayerPop() {
  SetText(TextExpTitle, UIUtils::GetText(TextIdx::Battle_Capacity));
  UIMgr* mgr = UIMgr::Instance();
  BattlePopView* pop = PopView();
  if (!pop && mgr) {
    pop = mgr->CreateUIViewInstance<BattlePopView>();
    if (pop) pop->SetVisible(false);
  }
  const std::string code = PopColorCode();
  SetText(TextPlayerPop, "<color=#" + code + ">" + std::to_string(curPop) + "</color>/" + std::to_string(maxPop));
  if (!pop) return;
  // Exactly at the limit both popup texts are empty; below or above it they read, for instance,
  // "3" and "/5".
  const bool atLimit = curPop == maxPop;
  SetText(pop->TxtPop, atLimit ? "" : "<color=#" + code + ">" + std::to_string(curPop) + "</color>");
  std::string max = "/";
  max += std::to_string(maxPop);
  SetText(pop->TxtPopMax, atLimit ? std::string() : max);
}

void BattleViewDetailInfo::SetPlayerData(const QelBrainData_Player& player) {
  RefreshRoundTime();
  // The population is the number of units in the board list, and a missing list counts as zero.
  // The label is rewritten on a change alone, so experience figures put there by a tap on BtnExp
  // survive refreshes that leave the count as it was.
  const auto& board = player.m_DynamicStruct.BoardUnitInfoList();
  const int count = board ? static_cast<int>(board->size()) : 0;
  if (count != curPop) {
    curPop = count;
    SetPlayerPop();
  }
  Show(LowHpRemind, player.m_DynamicStruct.m_Life.floatValue() / battlepanels::FullLife() < kLowHpShare);
}

// ---- Gold ----

void BattleViewDetailInfo::SetPlayerGold(int curGold) {
  SetText(TextPlayerGold, std::to_string(curGold));
  // playerGold is the amount the button handlers check, so it follows every change, while the
  // effect plays for a rise only. Going from 10 to 13 shows "3"; spending shows nothing.
  if (curGold != playerGold) {
    const int gain = curGold - playerGold;
    playerGold = curGold;
    if (gain > 0) {
      Show(AnimAddGold, true);
      SetText(TextAnimAddGold, std::to_string(gain));
      Play(AnimAddGold, "AddGoldHint");
    }
  }
  // One interest coin lights per full five gold, up to the maximum: 23 gold gives 23 / 5 = 4, so
  // the icons 0 to 3 light if the maximum allows four. The clamp also keeps a negative amount at
  // zero coins.
  const int coins = std::clamp(curGold / 5, 0, static_cast<int>(QelConstants::GOLD_INTEREST_MAX));
  for (std::size_t i = 0; i < ImgInterestCoins.size(); ++i) Show(ImgInterestCoins[i], static_cast<int>(i) < coins);
}

// Having exactly the price counts as affordable, matching the checks in the click handlers.
void BattleViewDetailInfo::UpdateCoinColor(int haveGold) {
  const std::vector<plat::Color> colors = CoinColors();
  if (plat::Text* t = TextAddExpGold.Get()) t->SetColor(colors[haveGold < QelConstants::GOLD_BUY_EXP ? 1 : 0]);
  if (plat::Text* t = TextRefreshGold.Get()) t->SetColor(colors[haveGold < QelConstants::GOLD_REFRESH_CARDS ? 1 : 0]);
}

// ---- Experience ----

BattleViewDetailInfo::ExpBars BattleViewDetailInfo::ExpBarsOf(int exp, const TablePlayerLv::TablePlayerLvStruct& row,
                                                              const TablePlayerLv::TablePlayerLvStruct* next) {
  ExpBars bars;
  // The span is the experience between this level's threshold and the next one's. With no next
  // level, or a threshold that does not rise, the defaults are returned and the divisions below
  // are never reached with a zero span.
  const int span = next ? next->m_Exp - row.m_Exp : 0;
  if (span <= 0) return bars;  // full bars
  const int into = exp - row.m_Exp;
  const int step = QelConstants::EXP_GAINED_BY_GOLD;
  // m_Fill is the exact progress, m_FillInt the progress in whole purchases. With thresholds 10
  // and 30, experience 17 and a step of 4, the span is 20 and the progress 7: five divisions, an
  // exact fill of 0.35, and 7 / 4 * 4 = 4, so a whole-step fill of 0.2.
  bars.m_Divide = span / step;
  bars.m_Fill = std::clamp(static_cast<float>(into) / static_cast<float>(span), 0.0f, 1.0f);
  bars.m_FillInt = std::clamp(static_cast<float>(into / step * step) / static_cast<float>(span), 0.0f, 1.0f);
  return bars;
}

// Picks the divider picture for the number of purchases a level takes: one or none hides it, 2
// uses sprite 0, 3 and 4 use sprite 1, and 5 or more use sprite 2. A missing sprite leaves the
// present picture.
void BattleViewDetailInfo::SetExpDivide(int divide) {
  plat::Image* img = ImgExpDivide.Get();
  if (!img) return;
  if (divide <= 1) {
    img->GetGameObject().SetActive(false);
    return;
  }
  img->GetGameObject().SetActive(true);
  const std::size_t sprite = divide == 2 ? 0 : (divide <= 4 ? 1 : 2);
  if (sprite < ImgExpDivideSprites.size()) img->SetSprite(ImgExpDivideSprites[sprite]);
}

// The fixed look of the top level: full bars, the densest divider and a grey button that takes no
// clicks. SetPlayerExp and SetExpDirectly both end here in place of computing fills.
void BattleViewDetailInfo::MaxLevelLook() {
  if (plat::Image* bar = ImgExpSlider.Get()) bar->SetFillAmount(1);
  if (plat::Image* bar = ImgExpSliderInt.Get()) bar->SetFillAmount(1);
  if (plat::Image* img = ImgExpDivide.Get()) {
    img->GetGameObject().SetActive(true);
    if (ImgExpDivideSprites.size() > 2) img->SetSprite(ImgExpDivideSprites[2]);
  }
  if (plat::Button* button = BtnAddExp.Get()) {
    for (plat::Image* img : button->GetGameObject().GetComponentsInChildren<plat::Image>(true)) {
      const plat::Color c = img->GetColor();
      img->SetColor({kGrey.r, kGrey.g, kGrey.b, c.a});
    }
    button->SetInteractable(false);
  }
  Show(ImgExpGoldHint, false);
}

// Takes the new total, finds its level row, updates the population limit and animates the bars. A
// change of the row's unit limit, not of the level number, is what counts as a level-up here.
void BattleViewDetailInfo::SetPlayerExp(int exp, int addExp) {
  playerExp = exp;
  ConfigLibInterface& config = ConfigLibInterface::Instance();
  const TablePlayerLv::TablePlayerLvStruct row = config.GetLvDataByExp(exp).Ref();
  const int level = row.m_Lv;
  bool levelChange = false;
  if (row.m_ChessNum == maxPop) {
    UiSound("spend_5_gold_coins_upgrade");
  } else {
    // A limit of 1 is adopted without the level-up effect, its sound or the refill animation of
    // the bars.
    if (row.m_ChessNum > 1) {
      Play(AnimLvUp, "BattleViewLevelUp");
      UiSound("Population_upgrade");
      levelChange = true;
    }
    maxPop = row.m_ChessNum;
    SetPlayerPop();
  }
  // Checked after the limit was updated, so reaching the top level still raises the population and
  // plays its effect before the bars are fixed.
  if (level >= config.GetPlayerMaxLv()) {
    MaxLevelLook();
    return;
  }
  if (addExp > 0 && TextAnimAddExp.Get()) {
    TextAnimAddExp->SetText(strExp + " +" + std::to_string(addExp));
    TextAnimAddExp->SetEnabled(true);
    Play(AnimAddExp, "demo_exp_add_popup");
  }
  const TablePlayerLv::TablePlayerLvData* next = config.GetLvDataByLv(level + 1);
  const ExpBars bars = ExpBarsOf(exp, row, next ? &next->Ref() : nullptr);
  plat::Image* exact = ImgExpSlider.Get();
  plat::Image* whole = ImgExpSliderInt.Get();
  // Without a level-up both bars glide from where they stand to the new fill.
  if (!levelChange) {
    if (exact) plat::FillAmountTo(*exact, bars.m_Fill, 1.2f);
    if (whole) plat::FillAmountTo(*whole, bars.m_FillInt, 1.2f);
    return;
  }
  if (exact) {
    plat::Ref<plat::Image> ref(exact);
    // On a level-up the bar runs to full, drops to empty and grows to the new level's fill. The
    // two parts take 0.8 and 0.4 seconds, together the 1.2 of the plain case. The callback holds a
    // reference and tests it, since the image may be gone by the time it runs.
    plat::SequenceRef seq = plat::NewSequence(GetEngine());
    seq.Append(plat::FillAmountTo(*exact, 1, 0.8f)).AppendCallback([ref] {
      if (ref) ref->SetFillAmount(0);
    });
    // With no progress into the new level the bar stays empty after the drop, so no second part is
    // needed.
    if (bars.m_Fill > 0) seq.Append(plat::FillAmountTo(*exact, bars.m_Fill, 0.4f));
  }
  if (whole) {
    plat::Ref<plat::Image> ref(whole);
    plat::Ref<BattleViewDetailInfo> self(this);
    // The division count belongs to the new level. It is applied in the callback at the moment the
    // bar empties, so the old marks stay while the old level fills up.
    const int divide = bars.m_Divide;
    if (bars.m_FillInt > 0) {
      plat::NewSequence(GetEngine())
          .Append(plat::FillAmountTo(*whole, 1, 0.8f))
          .AppendCallback([ref, self, divide] {
            if (ref) ref->SetFillAmount(0);
            if (self) self->SetExpDivide(divide);
          })
          .Append(plat::FillAmountTo(*whole, bars.m_FillInt, 0.4f));
    } else if (divide >= 2) {
      // No whole purchase into the new level yet: the bar takes the full 1.2 seconds to fill and
      // then ends empty.
      plat::NewSequence(GetEngine()).Append(plat::FillAmountTo(*whole, 1, 1.2f)).AppendCallback([ref, self, divide] {
        if (ref) ref->SetFillAmount(0);
        if (self) self->SetExpDivide(divide);
      });
    } else {
      // The new level takes fewer than two purchases and none is complete, so the bar is cleared
      // without an animation.
      whole->SetFillAmount(0);
    }
  }
}

// Puts bars and divider at the state playerExp implies, with no tween, sound or change of the
// population limit.
void BattleViewDetailInfo::SetExpDirectly() {
  ConfigLibInterface& config = ConfigLibInterface::Instance();
  const TablePlayerLv::TablePlayerLvStruct row = config.GetLvDataByExp(playerExp).Ref();
  if (row.m_Lv >= config.GetPlayerMaxLv()) {
    MaxLevelLook();
    return;
  }
  const TablePlayerLv::TablePlayerLvData* next = config.GetLvDataByLv(row.m_Lv + 1);
  const ExpBars bars = ExpBarsOf(playerExp, row, next ? &next->Ref() : nullptr);
  if (plat::Image* bar = ImgExpSlider.Get()) bar->SetFillAmount(bars.m_Fill);
  if (plat::Image* bar = ImgExpSliderInt.Get()) bar->SetFillAmount(bars.m_FillInt);
  SetExpDivide(bars.m_Divide);
}

// ---- Lost HP and the waiting marker ----

void BattleViewDetailInfo::ShowLoseHp(int lostHp, int lostHpRule) {
  BattleView* view = BattleView::Instance();
  BattleViewPlayerRank* rank = view ? view->PlayerRank.Get() : nullptr;
  // The ranking may be hidden behind the damage meter; it is brought back first, because the loss
  // concerns the player's entry there.
  if (view && rank && !rank->GetGameObject().ActiveSelf()) view->ClickTopSwitch();
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  // The slot is not used further; its absence just means there is no entry for the local player
  // and the hint is skipped.
  if (!rank || !me || !rank->FindPlayerSlot(me->BrainId())) return;
  plat::GameObject* hint = AniReduceHp.Get();
  if (!hint) return;
  hint->SetActive(true);
  // The loss is shown as a percentage of full life, not in points: losing 30 of 200 shows "-15".
  const int percent = QelMath::Round(static_cast<float>(lostHp) / battlepanels::FullLife() * 100);
  std::string minus = "-";
  minus += std::to_string(percent);
  if (plat::Text* num = TextReduceHp.Get()) num->SetText(minus);
  if (auto* anim = hint->GetComponent<plat::Animator>()) anim->Play("ReduceHPHint");
  // The hint's extra caption is visible for rule 1 alone.
  if (plat::Transform* text = hint->GetTransform().Find("Text"))
    if (auto* t = text->GetGameObject().GetComponent<plat::Text>()) t->SetEnabled(lostHpRule == 1);
}

void BattleViewDetailInfo::SetWaiting(bool isShowWaiting) {
  // A false argument does nothing; the marker's frame is taken away by RefreshRoundTime as the
  // phases change.
  if (!isShowWaiting) return;
  Show(ImgFight, false);
  plat::GameObject* frame = WaitingFrame(GoWaiting);
  Show(frame, true);
  BattleView* view = BattleView::Instance();
  // An active back button means another player's board is on screen. The marker and the frame's
  // image are then hidden, but the frame object stays active, and that is what RefreshRoundTime
  // reads when it decides about the fight icon.
  const bool ownBoard = !(view && battlepanels::Active(view->BtnBackToSelf));
  Show(GoWaiting, ownBoard);
  if (frame) Enable(frame->GetComponent<plat::Image>(), ownBoard);
}

void BattleViewDetailInfo::SwitchInfoUI(bool isShow) { GetGameObject().SetActive(isShow); }

// ---- The round caption and the phase timer ----

BattleViewDetailInfo::TimerLook BattleViewDetailInfo::TimerLookOf(int shown) {
  // From 11 seconds up the timer is white, at normal size, with the round caption. From 10 to 6 it
  // is yellow, larger and raised, and from 5 down red; in both cases the caption gives way to it.
  if (shown >= 11) return {plat::Color::White(), 1, kTimerAt, true};
  if (shown >= 6) return {{1, 0.9f, 0.2f, 1}, 1.2f, {0, 480}, false};
  return {{1, 0.2f, 0.2f, 1}, 1.2f, {0, 480}, false};
}

// Runs on each SetPlayerData and derives the whole display from the level's present state, so it
// must bear being repeated. Effects that may start just once are guarded by remembered values:
// animRoundState for the caption's animation, sfxState for the countdown sounds and
// isTimerAnimPlaying for the timer's animation.
void BattleViewDetailInfo::RefreshRoundTime() {
  if (plat::Text* round = TxtRound.Get()) {
    if (plat::Transform* parent = round->GetTransform().Parent()) Enable(parent->GetGameObject().GetComponent<plat::Text>(), false);
    round->SetEnabled(true);
  }
  plat::Text* timer = TxtPhaseTimer.Get();
  auto place = [timer](float scale, plat::Vec2 at) {
    if (!timer) return;
    timer->GetTransform().SetLocalScale({scale, scale, 1});
    timer->Rect().SetAnchoredPosition(at);
  };
  // The resting look is set before any branch, so an enlarged timer from the end of a preparation
  // phase does not carry over into the next phase.
  place(1, kTimerAt);
  const QelBrainData_Level* level = battlepanels::Level();
  if (!level) return;
  const eQelAIState state = level->m_StaticStruct.m_InfoStruct.m_StateName;
  const float stateTime = level->m_StaticStruct.m_StateStruct.StateTime().floatValue();
  QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  BattleView* view = BattleView::Instance();
  plat::GameObject* frame = WaitingFrame(GoWaiting);
  if (state == eQelAIState::Idle) {
    SetText(TxtRound, UIUtils::GetText(TextIdx::Battle_Rnd) + " " + std::to_string(level->m_DynamicStruct.m_Round));
    const float remaining = static_cast<float>(level->m_DynamicStruct.m_IdleTime) - stateTime;
    // The fraction is cut off: 30 seconds of preparation with 18.4 gone leave 11.6, shown as 11
    // and still in the white look.
    const int shown = static_cast<int>(remaining);
    if (timer) {
      timer->SetText(std::to_string(shown));
      timer->GetGameObject().SetActive(true);
    }
    Show(frame, false);
    Show(ImgFight, false);
    const TimerLook look = TimerLookOf(shown);
    if (timer) timer->SetColor(look.m_Color);
    place(look.m_Scale, look.m_Position);
    if (plat::Text* round = TxtRound.Get()) round->SetEnabled(look.m_ShowRound);
    if (shown >= 11) ShowPopView(false);
    // In the last five seconds a player with free population is reminded by the popup and the red
    // area. Standby takes both away again; if the board becomes exactly full before that,
    // SetPlayerPop empties the popup's texts.
    if (shown <= 5 && curPop < maxPop) {
      ShowPopView(true);
      if (view) view->IsShowRedAreaByPop = true;
      if (me) me->ShowRedArea(true);
    }
    // Uses the uncut time, so the animation starts about 0.2 seconds before the number changes
    // from 6 to 5.
    if (remaining < 6.2f && !isTimerAnimPlaying) {
      isTimerAnimPlaying = true;
      if (plat::Animator* anim = AnimRountTimer.Get()) {
        anim->SetEnabled(true);
        anim->Play("Round_Timer_Hint");
      }
    }
    // sfxState holds the last second that sounded, so several refreshes within one second give one
    // sound: the drum for 5 to 2, the loud one for 1.
    if (shown >= 1 && shown <= 5 && shown != sfxState) {
      sfxState = shown;
      if (shown == 1)
        UnitSound("3_2_1_cutdown_loud", 1);
      else
        UnitSound("Drum", 0.5f);
    }
    if (sfxState < 0) sfxState = 0;
    // Value 3 is left by the fight, so the fade back to the idle caption runs once, on the first
    // preparation refresh after it.
    if (animRoundState == 3) {
      animRoundState = 0;
      if (plat::Animator* anim = AnimRoundHint.Get()) anim->CrossFadeInFixedTime("Battle_TimeIdle", 0.3f);
    }
    OnShowEnemySynergyView(false);
    return;
  }
  if (state == eQelAIState::Standby) {
    ShowPopView(false);
    if (animRoundState == 1) {
      animRoundState = 2;
      if (plat::Animator* anim = AnimRoundHint.Get()) anim->CrossFadeInFixedTime("Battle_TimeReady", 0.3f);
    }
    // Marks a finished countdown; the next preparation phase turns the -1 back into 0.
    if (sfxState == 1) sfxState = -1;
    if (timer) {
      timer->SetColor(plat::Color::White());
      timer->GetGameObject().SetActive(true);
    }
    Show(ImgFight, false);
    Show(frame, false);
    Enable(AnimRountTimer.Get(), false);
    isTimerAnimPlaying = false;
    // Counts the standby in whole seconds: 0.5 gives 3 and READY, 1.4 gives 2, 2.1 gives 1 and GO.
    // From 3 seconds on n is 0 or less, and the last text stays.
    const int n = 3 - static_cast<int>(stateTime);
    static constexpr const char* kFormat = "<size=50>{0}</size>\n";
    if (n == 3) {
      if (timer) timer->SetText(StringFormatter::Format(kFormat, UIUtils::GetText(TextIdx::Battle_READY)));
      if (view) view->IsShowRedAreaByPop = false;
      if (me) me->ShowRedArea(false);
    } else if (n == 2) {
      if (timer) timer->SetText(StringFormatter::Format(kFormat, UIUtils::GetText(TextIdx::Battle_SETTLE)));
    } else if (n == 1) {
      if (timer) timer->SetText(StringFormatter::Format(kFormat, UIUtils::GetText(TextIdx::Battle_GO)));
      // Repeated calls in this second are harmless, since a view that is already open is not
      // filled again.
      OnShowEnemySynergyView(true);
    }
    return;
  }
  if (state == eQelAIState::Run) {
    // Follows the value set in standby, so the battle animation starts once and not on each
    // refresh of the fight.
    if (animRoundState == 2) {
      animRoundState = 3;
      if (plat::Animator* anim = AnimRoundHint.Get()) anim->Play("Battle_TimeBattle");
    }
    Enable(AnimRountTimer.Get(), false);
    isTimerAnimPlaying = false;
    BattleViewPlayerRank* rank = view ? view->PlayerRank.Get() : nullptr;
    // The frame survives while the ranking reports its fight icon, and the HUD's own fight icon
    // appears only with the frame gone, so the two never overlap. The order matters: the second
    // check reads the result of the first.
    if (!(rank && rank->IsShowFightIcon())) Show(frame, false);
    if (!(frame && frame->ActiveSelf())) Show(ImgFight, true);
    // The whole timer object goes off here; the preparation and standby branches activate it
    // again.
    if (timer) timer->GetGameObject().SetActive(false);
    return;
  }
  if (timer) timer->SetText("");
}

void BattleViewDetailInfo::OnShowEnemySynergyView(bool isShow) {
  const QelAILibVornAgent_Level* level = QelAILibVornAgent_Level::Instance();
  const QelAILibVornAgent_Player* me = QelAILibVornAgent_Player::Me();
  // Acts only while the player watches his own board; on another board neither showing nor hiding
  // is carried out.
  if (!level || !me || level->CurWatchingPlayerBrainId() != me->BrainId()) return;
  UIMgr* mgr = UIMgr::Instance();
  if (!mgr) return;
  if (EnemySynergyView* view = mgr->GetUIViewInstance<EnemySynergyView>()) {
    if (!isShow) {
      // The view is kept and hidden rather than destroyed. Its data is filled when it turns
      // visible, so each opening shows fresh content.
      view->SetVisible(false);
    } else if (!view->GetGameObject().ActiveSelf()) {
      view->SetVisible(true);
      view->SetData();
    }
    return;
  }
  // Hiding never creates the view.
  if (!isShow) return;
  if (EnemySynergyView* view = mgr->CreateUIViewInstance<EnemySynergyView>()) view->SetData();
}

// ---- The lock and the refresh ----

void BattleViewDetailInfo::RefreshRefreshIcon() {
  // Two independent conditions turn the icon red, so unlocking the shop leaves it red while the
  // refresh is disabled.
  if (plat::Image* icon = ImgRefreshIcon.Get()) icon->SetColor(m_bLocked || m_bRefreshDisabled ? plat::Color{1, 0, 0, 1} : plat::Color::White());
}

// Changes the display alone; the input to the simulation is sent by OnClickLockCards.
void BattleViewDetailInfo::SwitchLockState(bool isLock) {
  m_bLocked = isLock;
  Show(ImgUnlock, !isLock);
  Show(ImgLock, isLock);
  if (plat::Button* button = BtnLockCards.Get())
    if (auto* img = button->GetGameObject().GetComponent<plat::Image>()) {
      const std::size_t i = isLock ? 1 : 0;
      if (i < BtnLockSprites.size() && BtnLockSprites[i]) img->SetSprite(BtnLockSprites[i]);
      if (i < BtnLockColors.size()) img->SetColor(BtnLockColors[i]);
    }
  RefreshRefreshIcon();
  // The green channel decides whether the price may be recoloured. The default too-expensive red
  // has green 0 and keeps its warning, while the grey of a locked shop has 0.5 and passes, so
  // unlocking can replace it.
  if (plat::Text* price = TextRefreshGold.Get(); price && price->GetColor().g > 0.4f)
    price->SetColor(isLock ? kGrey : CoinColors()[0]);
}

void BattleViewDetailInfo::SetRefreshButtonActive(bool bActive) {
  // Affects the icon's tint; a click is still judged by gold and the lock in OnClickRefreshCards.
  m_bRefreshDisabled = !bActive;
  RefreshRefreshIcon();
}

// Brings the display back in line with the lock held in the player's brain, which may differ from
// what a click has already shown.
void BattleViewDetailInfo::UpdateLockIcons() {
  if (const QelBrainData_Player* own = OwnPlayer()) SwitchLockState(own->m_DynamicStruct.m_LockCards);
}

// ---- The buttons ----

void BattleViewDetailInfo::OnClickAddExp() {
  if (playerGold < QelConstants::GOLD_BUY_EXP) {
    Toast(TextIdx::BattleMsg_NoGold);
    return;
  }
  const float now = GetEngine().Time().Time();
  // A click too soon after the last accepted one is dropped without a message. Dropped clicks do
  // not move the time, so steady tapping still buys once per interval.
  if (now - lastAddExpTime < kBuyExpDebounce) return;
  lastAddExpTime = now;
  // Stops the running bar tweens and settles bars and divider at playerExp, so the animation for
  // this purchase starts from the true progress and not from a half-played one.
  if (plat::Image* bar = ImgExpSlider.Get()) plat::KillTweens(*bar);
  if (plat::Image* bar = ImgExpSliderInt.Get()) plat::KillTweens(*bar);
  SetExpDirectly();
  ConfigLibInterface& config = ConfigLibInterface::Instance();
  // At the top level no input leaves, even if the click arrived.
  if (config.GetLvDataByExp(playerExp).Ref().m_Lv >= config.GetPlayerMaxLv()) return;
  if (QelContext* ctx = Context(); ctx && OwnBrainId() > 0) Send(std::make_shared<QelInput_BuyExp>(*ctx, OwnBrainId()));
}

void BattleViewDetailInfo::OnClickRefreshCards() {
  if (playerGold < QelConstants::GOLD_REFRESH_CARDS) {
    Toast(TextIdx::BattleMsg_NoGold);
    return;
  }
  const QelBrainData_Player* own = OwnPlayer();
  if (!own) return;
  // The lock is read from the brain and not from m_bLocked, which a click may already have changed
  // ahead of the simulation.
  if (own->m_DynamicStruct.m_LockCards) {
    Toast(TextIdx::BattleMsg_LockedStore);
    return;
  }
  if (QelContext* ctx = Context()) Send(std::make_shared<QelInput_RefreshCards>(*ctx, OwnBrainId()));
}

void BattleViewDetailInfo::OnClickLockCards() {
  const QelBrainData_Player* own = OwnPlayer();
  if (!own) return;
  // The wanted state is the opposite of the brain's. Two quick clicks before the simulation
  // answers therefore both ask for the same state instead of cancelling each other.
  const bool lock = !own->m_DynamicStruct.m_LockCards;
  // The display switches at once, without waiting for the simulation.
  SwitchLockState(lock);
  if (QelContext* ctx = Context()) Send(std::make_shared<QelInput_LockCards>(*ctx, OwnBrainId(), lock));
}

// Borrows the population label for progress within the level: with thresholds 10 and 30,
// experience 17 reads "7/20". At the top level, or with no next row, it shows the total against
// this level's own threshold. SetPlayerPop puts the population back.
void BattleViewDetailInfo::ShowExpInfo(const TablePlayerLv::TablePlayerLvData& row) {
  ConfigLibInterface& config = ConfigLibInterface::Instance();
  const TablePlayerLv::TablePlayerLvStruct& r = row.Ref();
  const TablePlayerLv::TablePlayerLvData* next = config.GetLvDataByLv(r.m_Lv + 1);
  if (r.m_Lv >= config.GetPlayerMaxLv() || !next)
    SetText(TextPlayerPop, std::to_string(playerExp) + "/" + std::to_string(r.m_Exp));
  else
    SetText(TextPlayerPop, std::to_string(playerExp - r.m_Exp) + "/" + std::to_string(next->Ref().m_Exp - r.m_Exp));
  SetText(TextExpTitle, UIUtils::GetText(TextIdx::Battle_EXP));
}

void BattleViewDetailInfo::OnClickExp() {
  const TablePlayerLv::TablePlayerLvData& row = ConfigLibInterface::Instance().GetLvDataByExp(playerExp);
  BattleView* view = BattleView::Instance();
  if (BattleViewPopupInfo* popup = view ? view->PopupInfo.Get() : nullptr) popup->ShowExpInfo(&row);
  ShowExpInfo(row);
}

void BattleViewDetailInfo::OnClickGold() {
  // The gold details are about the local player, so without one nothing opens.
  if (!QelAILibVornAgent_Player::Me()) return;
  BattleView* view = BattleView::Instance();
  BattleViewPopupInfo* popup = view ? view->PopupInfo.Get() : nullptr;
  if (!popup) return;
  popup->ShowGoldInfo(&ConfigLibInterface::Instance().GetLvDataByExp(playerExp), OwnPlayer(), battlepanels::Level());
}
