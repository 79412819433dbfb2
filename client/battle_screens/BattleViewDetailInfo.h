// The battle screen's head-up panel, always about the local player: gold with the gain hint and
// the interest coins, the experience bars (exact, and rounded down to whole purchases) with the
// level-up effects, the population (units on the board against the units allowed), the round
// caption and the phase timer with its colours, size and drums, the low-HP warning and the
// lost-HP hint, and the waiting marker between fights. Its five buttons buy experience, refresh
// and lock the shop, and open the experience odds and the gold income. It only reads brains:
// every action leaves as a simulation input, and the panel changes when the events come back.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "config/TableLevels.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace plat {
class Animator;
class Button;
class Image;
class Sprite;
class Text;
}  // namespace plat
class QelBrainData_Player;

class BattleViewDetailInfo : public UIDrawable {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<BattleViewDetailInfo>(*this); }

  static constexpr float kBuyExpDebounce = 0.4f;
  static constexpr float kLowHpShare = 0.3f;

  // ---- Set in the template ----
  plat::Ref<plat::Text> TextPlayerGold;
  plat::Ref<plat::Animator> AnimAddGold;
  plat::Ref<plat::Text> TextAnimAddGold;
  plat::Ref<plat::Button> BtnGold;
  std::vector<plat::Ref<plat::Image>> ImgInterestCoins;
  plat::Ref<plat::Text> TextPlayerPop;
  plat::Ref<plat::Animator> AnimAddExp;
  plat::Ref<plat::Text> TextAnimAddExp;
  plat::Ref<plat::Text> TextExpTitle;
  plat::Ref<plat::Button> BtnAddExp;
  plat::Ref<plat::Image> ImgExpGoldHint;
  plat::Ref<plat::Button> BtnExp;
  plat::Ref<plat::Text> TextAddExpGold;
  plat::Ref<plat::Image> ImgExpSlider, ImgExpSliderInt;
  plat::Ref<plat::Image> ImgExpDivide;
  std::vector<std::shared_ptr<plat::Sprite>> ImgExpDivideSprites;  // 3
  plat::Ref<plat::Animator> AnimLvUp;
  std::vector<std::string> PopColorCodes{"00FF00", "FFFFFF", "FF3333"};  // below, at, above the limit
  plat::Ref<plat::Button> BtnRefreshCards;
  plat::Ref<plat::Image> ImgRefreshIcon;
  plat::Ref<plat::Text> TextRefreshGold;
  std::vector<std::shared_ptr<plat::Sprite>> BtnLockSprites;  // [0] unlocked, [1] locked
  std::vector<plat::Color> BtnLockColors;                     // the same
  plat::Ref<plat::Button> BtnLockCards;
  plat::Ref<plat::Image> ImgLock, ImgUnlock;
  plat::Ref<plat::GameObject> AniReduceHpPre;  // the lost-HP hint's template row
  plat::Ref<plat::Text> TxtRound, TxtPhaseTimer;
  plat::Ref<plat::Animator> AnimRoundHint, AnimRountTimer;
  plat::Ref<plat::GameObject> LowHpRemind;
  plat::Ref<plat::Image> ImgFight;
  plat::Ref<plat::GameObject> GoWaiting;  // its parent is the waiting marker's frame

  // ---- State ----
  plat::Ref<plat::GameObject> AniReduceHp;
  plat::Ref<plat::Text> TextReduceHp;
  int curPop = 0, maxPop = 0;
  int playerExp = 0, playerGold = 0;
  std::string strExp;
  float lastAddExpTime = -1000;
  bool m_bLocked = false, m_bRefreshDisabled = false;
  int animRoundState = 0;
  int sfxState = -1;
  bool isTimerAnimPlaying = false;

  // ---- Called by the battle view and the event handler ----
  // The state at the match's start: unlocked, gold 1, no units, the first level's bars.
  void OnGameStart();
  // Each update of the own player's brain: round caption and timer, population, low-HP warning.
  void SetPlayerData(const QelBrainData_Player& player);
  void SetPlayerGold(int curGold);
  void SetPlayerExp(int exp, int addExp);
  void ShowLoseHp(int lostHp, int lostHpRule);
  void UpdateCoinColor(int haveGold);
  // The lock's look, at once on a click (the simulation's flag follows with the input).
  void SwitchLockState(bool isLock);
  void SetRefreshButtonActive(bool bActive);
  void UpdateLockIcons();
  void SwitchInfoUI(bool isShow);
  void SetWaiting(bool isShowWaiting);
  void RefreshRoundTime();
  void SetPlayerPop();
  void SetExpDivide(int divide);
  void SetExpDirectly();

  // ---- The buttons ----
  void OnClickAddExp();
  void OnClickRefreshCards();
  void OnClickLockCards();
  void OnClickExp();
  void OnClickGold();

  // The experience bars of an amount: the exact fill, the fill rounded down to whole purchases
  // (4 experience each) and the number of purchases the level takes. A level that spans no
  // experience shows full bars.
  struct ExpBars {
    float m_Fill = 1, m_FillInt = 1;
    int m_Divide = 0;
  };
  static ExpBars ExpBarsOf(int exp, const TablePlayerLv::TablePlayerLvStruct& row, const TablePlayerLv::TablePlayerLvStruct* next);
  // The phase timer's look by seconds left in the preparation: 11 or more white at scale 1,
  // 6 to 10 yellow and 5 or less red, both at scale 1.2 and 16 units higher.
  struct TimerLook {
    plat::Color m_Color;
    float m_Scale = 1;
    plat::Vec2 m_Position;
    bool m_ShowRound = true;
  };
  static TimerLook TimerLookOf(int shown);
  // The population's colour code: below the limit, at it, above it.
  std::string PopColorCode() const;

 protected:
  void onAwake() override;

 private:
  void MaxLevelLook();
  void RefreshRefreshIcon();
  void ShowExpInfo(const TablePlayerLv::TablePlayerLvData& row);
  void OnShowEnemySynergyView(bool isShow);
  const QelBrainData_Player* OwnPlayer() const;
  bool m_Awake = false;
};
