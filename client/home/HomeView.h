// The home screen, shown after start-up and after every match: five pages side by side switched
// by a bottom bar of five tab buttons (1 the gauntlet, 2 the unit encyclopaedia, 3 the battle
// page with the start buttons and the showcase unit, 4 the social page, 5 news and mail), a top
// bar with the player's name, avatar, candy, account level and league, and the buttons that
// start a match. It is a touch listener, and other screens read its tab and set its badges.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"
#include "scene/input/InputDispatcher.h"

namespace plat {
class Animator;
class Button;
class Image;
class ParticleSystemRenderer;
class RawImage;
class Slider;
class Text;
class Transform;
}  // namespace plat
class NewAndEmailView;
class SocialView;

class HomeView : public UIView, public IInputListener {
 public:
  static constexpr int kTabCount = 5;
  static constexpr int kDefaultTab = 3;
  static constexpr float m_btnDefaultWidth = 182, m_btnSelectWidth = 352;
  static constexpr float TapMoveTime = 0.25f, MoveDis = 6.86f;
  // A switch younger than this drops further tab clicks (game-clock seconds).
  static constexpr float kSwitchLockSeconds = 0.8f;
  static constexpr float ShopPointX = -364, UnitPointX = -182, BattlePointX = 0, SocialPointX = 182, EventPointX = 364;
  static constexpr float kPageWidth = 1080, kPageHeightRatio = 1.78f;
  static constexpr int kShowcaseMinUnits = 25;
  static constexpr float kFriendRefreshSeconds = 10, kMailNoticeSeconds = 60;
  static constexpr const char* kMenuMusic = "Menu-Epic_Fantasy_Theme";
  static constexpr const char* kVersionText = "Beta v.0.0.17";

  // What the start buttons call in the room session (filled when the client is put together;
  // empty slots start nothing).
  struct Rooms {
    std::function<void(int players)> m_JoinRandom;
    std::function<void(int seats)> m_JoinOffline;
  };
  static inline Rooms s_Rooms;
  // The own profile's opening until the record's answer fills it; filled by the part that owns it.
  static inline std::function<void()> s_OpenOwnProfile;

  // --- state ---
  int m_currentView = kDefaultTab;
  int beforePos = kDefaultTab;
  float lastClickTime = 0;
  plat::Ref<plat::Button> mBtnBefore, mBtnNow;
  bool canPlayHomeFx = true;
  int curUnitId = 0;
  plat::Ref<plat::GameObject> m_3DModel;
  std::vector<plat::Ref<plat::ParticleSystemRenderer>> m_3DModelParticles;
  plat::Ref<plat::Transform> m_ShadowModel;
  float m_ShadowHeight = -1000;
  float mModleChangeTime = 0;
  float mFreshMailNoticeTime = -55;

  // --- widgets (from the template) ---
  std::vector<plat::Ref<plat::GameObject>> ViewRects;  // the five pages
  std::vector<plat::Ref<plat::GameObject>> HomeBgs;    // three background layers
  std::vector<float> HomeBgTimes;
  std::vector<std::string> HomeBgCurves;  // ease names: "Linear", "OutQuad", "OutCubic", "InOutSine"
  std::vector<plat::Ref<plat::GameObject>> ImgBg;  // page backgrounds; entry 4 the news and mail page
  std::vector<std::string> SpHintRedOrGreed;       // the friend badge's sprites: none online, some
  // The page templates put into the pages when the view is made ("" for a page of the view's own),
  // into the page's child "Content" when it has one.
  std::vector<std::string> PageTemplates;

  plat::Ref<plat::Button> BtnStart, BtnStartWithFour, BtnStartWithEight, BtnOffline;
  plat::Ref<plat::Button> BtnShop, BtnUnits, BtnBattle, BtnSocial, BtnEvents;
  plat::Ref<plat::Button> BtnFriends, BtnPlayerInfo, BtnAddCandy, BtnShowModelDetail, BtnArenaInfo, BtnSettings;
  // The units page hides the bars: its own way back to the battle page.
  plat::Ref<plat::Button> BtnUnitsBack;
  plat::Ref<plat::Text> TxtNickName, TxtTrophy, TxtGem, TxtCandy, TxtLeague, TxtLeagueExp, TxtLeagueCon, TxtCandyLeft;
  plat::Ref<plat::Text> TxtPlayerLv, TxtPlayerExp, ScrapeTimes, TxtVersion;
  plat::Ref<plat::Slider> SdLeagueExp, SldPlayerExp;
  plat::Ref<plat::RawImage> RwAvatar, RWLeagueIcon;
  plat::Ref<plat::Image> ImgHintBg;
  plat::Ref<plat::GameObject> ScrapeRedDot, ImgTop, HomePageTop, HomePageBottom, HomePageFx, GoRoot;
  plat::Ref<SocialView> m_socialView;
  // Found when the view is made: each tab button's parent's "hint/Text".
  plat::Ref<plat::Text> TxtShopHint, TxtCardHint, TxtSocialHint, TxtEventHint;
  plat::Ref<plat::Animator> AmShop, AmCard, AmBattle, AmSocial, AmEvent, AmTapImg;

  // The open home view, or none.
  static HomeView* Instance();

  // --- operations other parts call ---
  int GetCurrentView() const { return m_currentView; }
  void OnClickBattle() { SwitchTab(3); }
  void OnClickShop() { SwitchTab(1); }
  void OnClickUnits() { SwitchTab(2); }
  void OnClickSocial() { SwitchTab(4); }
  void OnClickEvents() { SwitchTab(5); }
  // A tab button's click: dropped while a switch younger than 0.8 s runs, and for the current tab.
  void SwitchTab(int tab);
  bool IsSwitching() const { return beforePos != m_currentView; }
  void ShowPlayInfo();
  void RefreshExp();
  void SetSocialHint(int num);
  void SetEventHint(int num);
  void SetShopHint(int num);
  void SetUnitHint(int num);
  void FriendOnlineHint(int num);
  void SetNickName(const std::string& name);
  void SetDetailShadow(plat::Transform* model);
  void SwitchCyclopediaView(bool show);
  void SwitchHomeView(bool show, bool showAnim);
  void onClickStart();
  void onClickStartFour();
  void onClickStartEight();
  void onClickOffline();
  void OnClickFriendAttack();
  void OnClickShowPlayer();
  void OnClickShowModel();
  void OnClickArenaInfo();
  void OnClickSettings();
  void ShowSignView();
  // The news and mail page.
  NewAndEmailView* EmailView() const;
  // The tab button of tab 1 to 5, none otherwise.
  plat::Button* TabButton(int tab) const;
  plat::Animator* TabAnimator(int tab) const;

  // Touches: priority 10; a touch's end may dismiss the bubble menu.
  int GetPriority() const override { return 10; }
  void HandleTouch(QelTouch& touch) override;
  // The back key: always handled (tab 3 or the quit box).
  bool HandleEscape() override;
  // The yes/no quit box.
  void OpenQuitBox();

  // The showcase's pick (exposed for tests): seconds to the next full hour, or 60.
  void UpdateShowcase(float now);
  // The account level's bar: the value and the text ("" at the highest level).
  struct ExpBar {
    int m_Level = 1;
    float m_Value = 1;
    std::string m_Text;
  };
  static ExpBar AccountExpBar(int exp);
  // The league bar of a trophy count: the value and "score/next" (in the top league a full bar
  // and the score twice).
  struct LeagueBar {
    float m_Value = 1;
    std::string m_Text;
    int m_Next = 0;
  };
  static LeagueBar LeagueProgress(int score);
  // The candy line of the league panel: "<format 609 or 661 of (coloured count, cap)>".
  static std::string CandyLine(int score);

 protected:
  void onAwake() override;
  void OnStart() override;
  void onUpdate() override;
  void onDestroy() override;

 private:
  void BuildPages();
  void WireButtons();
  void ResetIsAbs();
  plat::Routine OnMoveView();
  plat::Routine OnMoveBtn();
  plat::Routine ShowBattlePage();
  plat::Routine DelayedShadow(float seconds);
  void OnMoveUIByMouseDown();
  // Pages off the screen are inactive, so they cost nothing per frame.
  void ShowOnlyCurrentPage();
  void SetShadow();
  void SetBadge(const plat::Ref<plat::Text>& text, int num, bool visible);
  void StartMode(int mode);
  void PlayHomeFx();
  void SetPageX(int index, float x, float duration);
  bool m_FirstFrameDone = false;
  float m_BtnElapsed = 0;
  plat::Ref<plat::GameObject> m_GachaScene;
};

// The template kinds of the home view and the slots it fills in the client services.
namespace plat {
class ComponentTypes;
class Resources;
}  // namespace plat
void RegisterHomeViewTypes(plat::ComponentTypes& types);
// The stand-in pictures of the home screens (tab icons, stars, marks), the gauntlet's arena and
// its ground colour, where none is registered yet.
void RegisterHomeStandInPictures(plat::Resources& resources);
// Fills the home screens' slots in the client services and their neighbours' hooks (registering
// the stand-in pictures first); UninstallHome empties what ClientScreens::Clear does not.
void InstallHome(plat::Resources& resources);
void UninstallHome();
