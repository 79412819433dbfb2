// The main screen of a match ("NewBattleView"). It holds the battle panels, owns the shop strip
// of five dealt cards, the sell overlay shown while a unit is dragged, the switch between the
// player ranking and the damage meter, the back key, and the touch state machine that turns
// taps and drags on the shop cards into the player's buy and place actions. It reads brains and
// never changes them: every action leaves as a simulation input through the room's messenger,
// and the screen changes when the simulation-event handler reports what the simulation did.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "config/TableUnit.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"
#include "scene/input/InputDispatcher.h"
#include "simulation/state/CardInfo.h"

namespace plat {
class Animator;
class Button;
class Image;
class ParticleSystem;
class RectTransform;
class ScrollRect;
class Sprite;
class Text;
struct RaycastHit;
}  // namespace plat
class CardHandler;
class ChooseItemHandler;
class InfoPopUpView;
class QelBrainData_Player;
class QelBrainData_Unit;
class QelTouch;
// The panels the view's template carries.
class BattleTransLoading;
class BattleViewDetailInfo;
class BattleViewSynergy;
class BattleViewPlayerRank;
class BattleViewDpsRank;
class BattleViewRecord;
class BattleViewPopupInfo;
class BattleViewItemSlot;
class BattleViewSynergySlot;

class BattleView : public UIView, public IInputListener {
 public:
  enum class DEPLOY_STATE : std::int32_t { Idle = 0, DragCard = 1, DragUnit = 2, DragItem = 3, Release = 4 };

  static BattleView* Instance() { return s_Instance.Get(); }

  // ---- Set in the template ----
  std::vector<plat::Color> CoinColors;  // [0] affordable, [1] too expensive
  plat::Ref<BattleViewDetailInfo> DetailInfo;
  plat::Ref<BattleViewSynergy> SynergyView;
  plat::Ref<BattleViewPlayerRank> PlayerRank;
  plat::Ref<BattleViewDpsRank> DpsRank;
  plat::Ref<BattleViewRecord> RecordView;
  plat::Ref<BattleViewPopupInfo> PopupInfo;
  plat::Ref<plat::Button> BtnTopLeft, BtnTopRight;
  plat::Ref<plat::Button> BtnBackToSelf;
  plat::Ref<plat::GameObject> WatchingBg;  // behind the screen while another board is watched
  // The round banners: win (children "OpponentName_Text", "Vs_text", "Image", "Image/Image"),
  // lose (child "Text"), the win streak, and the preparation and fight-start banner with its
  // round title, its text and the row of the opponent's synergies.
  plat::Ref<plat::GameObject> AniWin, AniLose;
  plat::Ref<plat::Animator> AnimWinStreak;
  plat::Ref<plat::Text> TextWinStreakNum, TextWinStreakTitle;
  plat::Ref<plat::Animator> AniBattleReady;
  plat::Ref<plat::Text> TextReadyEnemy, TextReadyState;
  plat::Ref<plat::RectTransform> SynergEmeyParent;
  std::vector<plat::Ref<BattleViewSynergySlot>> m_SynergEmList;  // made at run time
  std::vector<plat::Color> SellAreaColors;  // [0] finger outside, [1] inside
  plat::Ref<plat::Image> ImgSellArea;
  plat::Ref<plat::Text> TextSellPrice;
  plat::Ref<plat::Button> BtnReturn;
  plat::Ref<plat::Button> BtnItem;
  plat::Ref<plat::GameObject> ItemTopParent;  // the item bag strip; active = bag open
  std::vector<plat::Ref<plat::Image>> CardBaseBgs;
  plat::Ref<plat::RectTransform> CardParent;     // the shop strip
  plat::Ref<plat::RectTransform> CandidateCard;  // slot 0, the template of the others
  plat::Ref<plat::GameObject> CardTopParent;
  plat::Ref<plat::GameObject> CardCostParent;
  std::vector<plat::Ref<plat::RectTransform>> CardCosts, CardSynergies;
  plat::Ref<plat::Button> BtnExit;
  plat::Ref<plat::GameObject> GODps;
  // The watch switch's wipe, made (tracked) and hidden when the view wakes.
  plat::Ref<BattleTransLoading> TransLoading;
  std::vector<plat::Ref<CardHandler>> mCards;  // index = dealt card index
  static std::vector<plat::Color> DefaultCoinColors() { return {{0, 0, 0, 1}, {1, 0, 0, 1}}; }

  // ---- The shop strip, the sell overlay, the ranking switch ----
  // Rebuilds the five slots from the dealt cards (id -1: bought, the slot hides).
  void SetCards(const std::vector<CardInfo>& cards, const QelBrainData_Player* player, bool playFx, bool FreshByGold);
  // Shows each slot's state and effects again without rebuilding it.
  void UpdateCards(const std::vector<CardInfo>& cards, const QelBrainData_Player* player, bool playFx);
  void UpdateCoinColor(int haveGold);
  // Shows (with the price and the unit's name) or hides the sell overlay; the strip, the cost
  // labels, the bag button and the HUD take the opposite.
  void ShowSellArea(bool show, int soldPrice, int id);
  // Whether the screen point is inside the shown overlay (only its upper edge bounds it); tints it.
  bool IsInsideSellArea(plat::Vec2 screenPoint);
  // The level's fight begins: the overlay hides.
  void BattleStart();
  // The display name: the room nickname of the player's seat, else "Player" + brain id; without a
  // room messenger the name the player was started with; "" for none.
  static std::string GetPlayerName(const QelBrainData_Player* player);
  // The exit button: the battle settings.
  void OnClickExit();
  void ClickTopSwitch1();
  void ClickTopSwitch2();
  void ClickTopSwitch();
  bool HandleEscape() override;
  void GameEnd() {}
  // The leave button after elimination: leaves the match for the home view.
  void OnClickReturn();
  // Another player's board is shown.
  bool IsWatchingOtherPlayer() const;
  // The player whose board is shown: the ranking's watched player (0 before it is known).
  std::int64_t WatchingPlayerId() const;

  // ---- The round cycle: banners, watching another board, the match's end ----
  // A new preparation phase: the round starts, the ranking is redrawn and its fight markers go.
  void OnEnterIdle(std::int16_t round);
  // Back to the own board with the bag and a board unit's panel closed, the preparation banner
  // 0.1 s later (nothing for an eliminated player).
  void RoundStart(std::int16_t round);
  // The level's standby before a fight: the fight-start banner 0.5 s later.
  void BattleReady(std::int16_t round);
  // A round banner: preparation, or a fight against the player's opponent (his name and, for
  // 2.5 s, his active synergies) or against neutral units.
  void ShowPrepareAnimation(const QelBrainData_Player* player, int round, bool isPrepare);
  // The local player's fight ended: the win streak (exactly 5 or 10) for 1.8 s, else the win or
  // lose banner for 3 s, then the HUD's waiting marker. hp is not used.
  void BattleEnd(int streak, bool win, float hp);
  // A player's experience changed: after `delay` seconds the ranking's population and, for the
  // local player, the HUD's experience.
  void OnPlayerExpChange(const QelBrainData_Player& player, int addExp, bool isBuy, int delay);
  // The ranking moved the camera to a board: the back button and the backdrop while it is not the
  // own one.
  void OnWatchPlayer(bool isMe);
  // Back to the own board when another one is watched.
  void ClickBackToSelf();
  // The local player won: the victory screen 2 s later; the battle's analytics and counters.
  void ShowVictoryView();
  // The local player is out at that final rank: the strip and the HUD go at once, the defeat
  // screen 2 s later unless he lives again; the battle's analytics and counters.
  void ShowDefeatView(int rank);
  // The result table 2 s later.
  void ShowBattleResultView();
  // The eliminated layout: the leave button instead of the strip, the bag, the HUD and the
  // synergy panel.
  void OnPlayerDead();
  // The first-start banner's wait, the fight-start's, the enemy row's time, the banners' times.
  static constexpr float kPrepareBannerDelay = 0.1f, kFightBannerDelay = 0.5f, kEnemySynergySeconds = 2.5f;
  static constexpr float kStreakBannerTime = 1.8f, kResultBannerTime = 3, kEndScreenDelay = 2;

  // The item choice, opened 2 s later.
  void ShowChooseItemView(std::vector<std::int16_t> ids, std::int16_t killed, std::int16_t total);

  // ---- The item bag ----
  // Set in the template.
  std::vector<plat::Color> QualityColors;  // entry q - 1 for item quality q
  plat::Ref<plat::RectTransform> FrontVfxCanvas;  // parent of the floating copy and the dropped items
  plat::Ref<plat::Text> ItemNumText;               // the bag counter; its parent is the badge
  std::vector<std::shared_ptr<plat::Sprite>> BtnItemSprites;  // [0] bag closed, [1] bag open
  plat::Ref<BattleViewItemSlot> CandidateItem;     // template of every slot made here
  plat::Ref<plat::ScrollRect> ScrollItems;
  plat::Ref<plat::RectTransform> ItemParent;
  plat::Ref<plat::RectTransform> ItemSelectedPre;  // template of a dropped-item widget
  // Made here.
  std::vector<plat::Ref<BattleViewItemSlot>> mItems;  // bag slots, grown on demand, never shrunk
  plat::Ref<plat::Image> BtnItemIcon1, BtnItemIcon2;  // shown while the bag is open / closed
  struct ItemDroppingStruct {
    plat::Ref<plat::RectTransform> RtTrans;
    plat::Ref<plat::Image> Bg, Icon;
    plat::Ref<plat::Text> TxtName;
    plat::Ref<plat::Animator> Anim;
    plat::Ref<plat::ParticleSystem> Fx;
  };
  std::array<ItemDroppingStruct, 3> droppingItems;
  int itemHittingX = -1, itemHittingZ = -1;
  bool itemHitDeployable = false;
  bool itemPointingUnitHaveSlots = true;

  void InitItemInventory();
  // The counter of every item in the own bag; an empty bag greys the button and its icons.
  void UpdateItemNum();
  void OnClickItem();
  void ShowItemInventory(const QelBrainData_Player* player, bool showAnim);
  // Refreshes an open bag and closes it once empty.
  void UpdateItemInventory();
  void CloseItemInventory();
  bool IsItemInventoryOpen() const;
  // Swaps the shop strip and the bag strip: at once, or with two turns of 0.1 s.
  void SetItemShowing(bool isShow, bool showAnim);
  BattleViewItemSlot* InstantiateItem(plat::RectTransform* parent);
  // The target under a dragged item: a ground ray of 100 units, the unit on that cell.
  void OnDraggingItem(QelTouch& touch);
  void SetItemPointing(bool hitUnit);
  void SetItemPointingEnd();
  // The release of a dragged item: the equip input for a board unit with a free slot.
  void OnDraggingItemEnd(QelTouch& touch);
  // The dropped items (at most three) show and fly into the bag button.
  void ShowFloatChooseItem(const std::vector<std::int16_t>& ids);
  // The item chosen in the item-choice view flies into the bag button.
  void ShowFloatChooseItem(const ChooseItemHandler& offer);
  // The item background colour of a quality: QualityColors[q - 1], else dark grey.
  plat::Color GetColorByQuality(int quality) const;
  static constexpr plat::Color kNoQualityColor{0.25f, 0.25f, 0.25f, 1};
  static constexpr float kItemRayLength = 100;
  static constexpr float kFlipTime = 0.1f;
  static constexpr float kDropSpacing = 200;

  // ---- The synergy celebration ----
  // Set in the template.
  plat::Ref<plat::Image> ImgFlySynergyPre;
  // The highest tier each synergy was celebrated at.
  std::map<int, int> activedSynergyDic;
  // A unit placed on the board: its synergies that reached a new tier fly in from the head-up
  // widgets; otherwise its synergy icons show for a moment.
  void ShowActiveSynergies(const QelBrainData_Player* player, const QelBrainData_Unit* unit);
  // A unit left the board: the celebrated tiers come down to the player's current ones.
  void CheckSynergyWhenRemoveUnit(const QelBrainData_Player* player, int cardId, int cardLevel);
  void ShowFlyingSynergies(int spec, plat::Vec3 startWorld);
  int m_Flights = 0;  // flights started (tests read it)

  // ---- The touch state machine ----
  int GetPriority() const override { return 10; }
  void HandleTouch(QelTouch& touch) override;
  // Ends a pending single tap 0.2 s after its release with a buy.
  void CheckClickWait();
  DEPLOY_STATE mDragState() const { return m_DragState; }
  // Enters the state with its entry effects.
  void mDragState(DEPLOY_STATE state);
  // Shows (or keeps hidden) the selected card, then Idle, which deselects it.
  void SetDragStateToIdle(bool showCard);
  // Whether the local player may act now: refused while watching another player (check 0 or 1)
  // and while the own player is dead; with showMsg the refusal shows as a toast.
  bool CanTouchCheck(int check, bool showMsg);
  bool HasEnoughGoldToBuySelCard() const;
  bool IsBenchFull() const;
  // Sends the pick-up input for the selected card.
  void BuyCard();
  // The tap's buy: gold, then bench room, each refusal a toast.
  void BuyCardFromList();
  // The drop's buy-and-place on cell (gX, gZ) unless the placement is refused.
  void CheckToDeployUnit(const QelBrainData_Player* player, int gX, int gZ);
  void GenerateUnit();
  void DestroyUnit();
  // Opens or refills the unit panel (a shop card: no brain, source -1).
  void ShowUnitInfo(const QelBrainData_Unit* unitBrain, const TableUnit::TableUnitData* unitData, int source,
                    bool closePopupWhenOpen, bool closePopupWhenClosed);
  void UpdateUnitInfo(const QelBrainData_Unit* unitBrain, const TableUnit::TableUnitData* unitData, int source);
  void CloseChessInfo(bool closePopup, bool isCloseBoard);
  InfoPopUpView* GetInfoPopup();
  void CloseInfoPopup();

  plat::Ref<BattleViewItemSlot> itemDragging;
  std::int16_t itemPointingHomeUnit = -1;
  std::int64_t itemPointingBoardUnit = 0;
  bool IsShowRedAreaByPop = false;
  plat::Vec2 mTouchBeginPos;
  plat::Vec2 mTouchBeginPosRelative;
  float mTouchBeginTime = 0;
  plat::Ref<CardHandler> mSelCard;
  plat::Ref<plat::GameObject> mSelUnit;
  plat::Ref<BattleViewItemSlot> mSelItem;
  float mLastTouchTime = 0;
  std::int16_t mClickTimes = 0;
  bool mUpdateSelItemOnIdle = false;
  int lastValidX = -1, lastValidZ = -1;
  // The finger whose touch began the gesture (-1: none); a second finger never joins it.
  int mGestureTouchId = -1;

  static constexpr float DRAG_TRESHOLD = 15.0f;
  static constexpr float kHoldTime = 0.3f;
  static constexpr float kTapWait = 0.2f;
  static constexpr float kDraggedCardScale = 1.3f;
  static constexpr float kRayLength = 300;
  static constexpr float kModelLift = 0.4f;
  static constexpr float kStandbyGrace = 1.0f;

 protected:
  void onAwake() override;
  void onUpdate() override;
  void onDestroy() override;

 private:
  void InitCards();
  void ShowSlot(std::size_t i, bool active);
  float Now() const;
  const QelBrainData_Player* OwnPlayer() const;
  // The touch point in CardParent's local space (through the main camera).
  plat::Vec2 StripPoint(plat::Vec2 screen) const;
  float StripHalfHeight() const;
  bool InPlacingPhase() const;
  void TouchBegan(QelTouch& touch);
  void TouchMoved(QelTouch& touch);
  void TouchEnded(QelTouch& touch);
  void DragUnitFrame(QelTouch& touch);
  void ReleaseUnit(QelTouch& touch);
  void HideLabelsWhileBagOpen();
  // The round cycle's waits, each a routine of the view.
  plat::Routine BannerAfter(std::int16_t round, bool isPrepare, float delay);
  plat::Routine HideEnemySynergiesAfter(float delay);
  plat::Routine FightEndBanner(int streak, bool win);
  plat::Routine ExpChangeAfter(std::int64_t playerId, int addExp, int delay);
  plat::Routine VictoryAfter();
  plat::Routine DefeatAfter(int rank);
  plat::Routine ResultTableAfter();
  // The battle's analytics and counters at its end for the local player (none without a room).
  void CountBattleEnd(bool won);
  plat::Routine ItemShowing(bool isShow);
  plat::Routine FloatItem(std::size_t widget, float x);
  plat::Routine FlySynergies(std::int64_t playerId, std::vector<int> specs);
  plat::Routine FlyOneSynergy(plat::Ref<plat::GameObject> icon);
  const QelBrainData_Player* OwnPlayerBrain() const { return OwnPlayer(); }

  DEPLOY_STATE m_DragState = DEPLOY_STATE::Idle;
  static inline plat::Ref<BattleView> s_Instance;
};
