// The ranking panel at the top of the battle screen: one row per player of the match, ordered
// by life, then fights played, then brain id, with rank, avatar, league frame, name, HP bar and
// percentage, team colours, the low-HP warning, the watching marker and the attack and fight
// markers. A click on a row moves the camera to that player's board under the screen wipe
// ("watching"); the panel keeps the watched player's brain id. It shares its place with the
// damage meter and slides in and out. It only reads brains.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"

namespace plat {
class Animator;
class Button;
class GridLayoutGroup;
class Image;
class RawImage;
class RectTransform;
class Sprite;
class Text;
class Transform;
}  // namespace plat
class BattleViewPlayerRank;
class QelBrainData_Player;

class BattleViewPlayerSlot : public UIDrawable {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<BattleViewPlayerSlot>(*this); }
  void OnCopied(const plat::CopyMap& map) override;

  float HpLength = 200;
  plat::Ref<plat::Button> BtnClick;
  plat::Ref<plat::RawImage> ImgAvatar;
  plat::Ref<plat::Text> TextRank;
  plat::Ref<plat::Image> ImgRank;
  std::vector<std::shared_ptr<plat::Sprite>> RankSprites;  // ranks 1 to 3
  plat::Ref<plat::Text> TextUnitNum;
  plat::Ref<plat::Image> ImgHpBar, ImgHpBarRed;
  plat::Ref<plat::Text> TextHp;
  plat::Ref<plat::Text> TextPlayerName;
  plat::Ref<plat::Image> ImgFrame;
  plat::Ref<plat::GameObject> FrameSelf, ObjWatching, Atking, Fighting;
  plat::Ref<plat::Animator> AtkingAnim, FightingAnim;
  plat::Ref<plat::GameObject> LowHpRemind;

  BattleViewPlayerRank* playerRankView = nullptr;
  std::int64_t curBrainId = 0;  // 0: no player yet
  std::int16_t teamState = 2;   // 0 the own player, 1 the current opponent, 2 another
  bool isDead = false, isFighting = false;

  bool EqualThisPlayer(std::int64_t brainId) const { return curBrainId > 0 && curBrainId == brainId; }
  bool EqualThisPlayer(const QelBrainData_Player& player) const;
  void UpdateBaseInfo(int rank, const QelBrainData_Player& player);
  void UpdateHp(const QelBrainData_Player& player);
  void UpdatePopulation(const QelBrainData_Player& player);
  void UpdateTeamInfo(std::int64_t ownId, std::int64_t opponentId);
  void UpdateWatchingTip(std::int64_t watchedId, std::int64_t ownId);
  void SetFightState(bool isFight);
  void UpdateFighting(bool b);
  void SwitchNameShow(bool) {}

  // The row's colours by team: frame, HP bar, name.
  struct TeamLook {
    plat::Color m_Frame, m_HpBar, m_Name;
  };
  static TeamLook TeamLookOf(int teamState);

 protected:
  void onAwake() override;
};

class BattleViewPlayerRank : public UIDrawable {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<BattleViewPlayerRank>(*this); }

  static constexpr float kWatchDelay = 1.5f;   // from the panel's start to the first watch
  static constexpr float kSwitchDelay = 0.3f;  // from a click to the camera's move
  static constexpr float kLowHpShare = 0.3f;

  bool Showing = true;
  plat::Ref<plat::RectTransform> Rect;
  plat::Ref<plat::GridLayoutGroup> Layout;
  plat::Ref<plat::Transform> Parent;
  float ShowingHeight = -60;
  plat::Ref<BattleViewPlayerSlot> PlayerSlotPre;
  std::vector<plat::Ref<BattleViewPlayerSlot>> PlayerSlots;
  std::int64_t WatchingPlayerId = 0;
  bool AllShowingName = true;

  // Sorts and redraws every row as flagged.
  void Refresh(bool setBase, bool setHp, bool setPop, bool setTeam, bool setWatching);
  // The ranking's order: more life first, then more fights played, then the lower brain id.
  static bool SortPlayers(const QelBrainData_Player& a, const QelBrainData_Player& b);
  // Watches that player's board (nothing for the one watched, or in the panel's first 1.5 s).
  void ClickPlayer(std::int64_t clickPId);
  void UpdateTeamInfo();
  void UpdateAllWatching(std::int64_t meBrainId);
  void UpdateOnePop(const QelBrainData_Player& player);
  void UpdateOneHp(const QelBrainData_Player& player);
  void SetAllFightStates(bool isFight);
  void SetOneFightState(const QelBrainData_Player& player, bool isFighting);
  void OnPlayerMeDead();
  void SwitchAllName(bool show) { AllShowingName = show; }
  void SwitchShow(bool show);
  bool IsShowFightIcon() const;
  BattleViewPlayerSlot* FindPlayerSlot(std::int64_t pId) const;

 protected:
  void onAwake() override;

 private:
  plat::Routine StartWatching();
  plat::Routine SwitchWatching(std::int64_t watchedId);
};
