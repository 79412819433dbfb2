// The gauntlet page, home tab 1: the season's four champions as cards with their mastery (stars,
// bar, level), the time left in the season, the player's candy, and the buttons that pay candy
// to enter an exhibition fight between the champions or, when the champions' mastery allows it,
// fix the fight on a chosen champion; the count-down, the x2 speed button and the level-up
// banner that the gauntlet flow drives. Also its rules pop-up (GauntletInfoView).
#pragma once
#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "client/session/GachaFlow.h"
#include "client/ui/framework/UIView.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace plat {
class Animator;
class Button;
class Image;
class Slider;
class Sprite;
class Text;
}  // namespace plat

class GauntletView : public UIDrawable, public GachaPage {
 public:
  enum class eState : std::int32_t { Normal = 0, FixFightPickup = 1 };
  static constexpr int kSlots = 4;
  static constexpr int kIdleInterval = INT_MAX;
  static constexpr float kPanelDrop = 800, kPanelRise = 0.5f;
  static constexpr float kLvUpBannerSeconds = 3;
  static constexpr const char* kGroundTemplate = "Gacha/Ground";
  static constexpr const char* kLvUpState = "GahcaUILevelUp";

  struct ChampionInfo {
    std::array<plat::Ref<plat::Image>, 3> m_Star;
    plat::Ref<plat::Slider> m_Slider;
    plat::Ref<plat::Text> m_Num;
    plat::Ref<plat::Image> m_Choosen, m_Lock, m_BarStar, m_ZZZ;
    plat::Ref<plat::Button> m_Button;
  };

  eState m_State = eState::Normal;
  int m_UpdateTimeInterval = kIdleInterval;
  bool ShowLvUp = false;
  std::array<int, kSlots> championLevels{};
  float m_OriginalAnchoredPosY = 0;
  plat::Vec3 m_BtnEnterGauntletPos{};
  plat::Ref<plat::GameObject> m_Ground;

  plat::Ref<plat::GameObject> m_BottomUI;
  plat::Ref<plat::Button> m_BtnTimeSpeed, m_BtnQuestionMark, m_BtnEnterGauntlet, m_BtnFixFight;
  plat::Ref<plat::Text> m_Candy, m_TimeLeft, m_TxtEnterGauntletPrice, m_Hint;
  std::array<ChampionInfo, kSlots> m_ChampionInfo;
  // Sprite names.
  std::string m_Choosen, m_NotChoosen, m_TwoStar, m_ThreeStar;
  std::vector<std::string> SpStar;  // by star count - 1
  plat::Ref<plat::Animator> AnimCountDown, StarLvUp;
  plat::Ref<plat::Text> TextStarLvUp;

  // The page, or none.
  static GauntletView* Instance() { return s_Instance.Get(); }

  void EnterGauntlet();
  void LeaveGauntlet();
  void UpdateTime();
  // The countdown's text for seconds left: text 632 (days, hours, minutes) from a day on, else
  // text 672 (hours, minutes, seconds).
  static std::string TimeLeftText(std::int64_t secs);

  // GachaPage:
  void SetNormalState() override { m_State = eState::Normal; }
  void RefreshButtons(bool interactable) override;
  void RefreshLv() override;
  void DisplayNotEnoughMoney() override;
  void ShowCandy(int candy) override;
  void MarkChampion(int index, bool winner) override;
  void ShowTimeSpeedButton(bool shown) override;
  void SetShowLvUp(bool show) override { ShowLvUp = show; }
  void StartCountDown() override;
  void HideCountDown() override;

  // Champion idx may be fixed: its mastery is 9 or less, and the others above 9 plus the others
  // at 4 to 8 number more than 2.
  bool ShouldDisplayFixFight(int idx) const;
  bool ShouldDisplayFixFight() const;
  // Resting: mastery 10 or more in Hardcore, 3 or more in Normal.
  bool ShouldDisplayResting(int idx) const;
  bool AllMaxMasteryLevel() const;
  static bool FixFightAllowed(const std::vector<int>& mastery, int idx);

  // The mastery line of a level: the effect's level, the bar's text and value, whether the bar's
  // star shows and which of the two sprites it takes (true: three stars).
  struct MasteryRow {
    int m_EffectLv = 1;
    std::string m_Num;
    float m_Value = 0;
    bool m_BarStarShown = true;
    bool m_ThreeStarSprite = false;
  };
  static MasteryRow MasteryLine(int n, bool hardcore);

  void ShowStarLvUp(int i, int lv);
  void StopLevelUpFx();

  void OnClick_BtnEnterGauntlet();
  void OnClick_BtnFixFight();
  void OnClick_BtnQuestionMark();
  void OnClick_BtnTimeSpeed();
  void OnClick_ChampionButton(int idx);
  void OnClick_ChampionButton0() { OnClick_ChampionButton(0); }
  void OnClick_ChampionButton1() { OnClick_ChampionButton(1); }
  void OnClick_ChampionButton2() { OnClick_ChampionButton(2); }
  void OnClick_ChampionButton3() { OnClick_ChampionButton(3); }

 protected:
  void onAwake() override;
  void OnStart() override;
  void onUpdate() override;
  void onDestroy() override;

 private:
  int Mastery(int idx) const;
  void SetHomeTabsInteractable(bool interactable);
  void ShowHomeBackgrounds(bool shown);
  GachaHomeDisplayer* Displayer() const;
  static inline plat::Ref<GauntletView> s_Instance;
  bool m_Entered = false;
};

// The gauntlet's rules: closing it only hides it, and the page comes back with its champion
// camera whenever it is hidden.
class GauntletInfoView : public UIView {
 public:
  plat::Ref<plat::Button> m_BtnClose;

 protected:
  void onAwake() override;
  void OnDisable() override;
};
