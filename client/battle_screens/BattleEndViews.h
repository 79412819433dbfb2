// The screens that close a match: the defeat splash of an eliminated player, the victory splash
// of the winner, the final result table of an online match (one row per player, found by its
// child paths) and the detail of one row's player. The battle type decides the way out: online
// (a random or friend room) the splashes lead to the eliminated battle view or the table, offline
// straight home; every way out ends in the battle flow's QuitGame(true).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/services/data/BattleResultData.h"
#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"

namespace plat {
class Button;
class GameObject;
class Image;
class RawImage;
class Sprite;
class Text;
}  // namespace plat
class QelSound;

// Online battles (a random or a friend room) have a result table and watch on after a defeat.
bool IsOnlineBattleType();

class BattleDefeatView : public UIView {
 public:
  float m_cd = 5;  // seconds before an online splash closes by itself
  plat::Ref<plat::Button> m_close;
  plat::Ref<plat::Text> m_rank;  // the battle view writes "Battle_Result_" + the final rank here
  plat::Ref<QelSound> m_sfxDefeat;

  // Closes the splash: online, the battle view's eliminated layout; offline, home.
  void OnClose();

 protected:
  void onAwake() override;
  void OnStart() override;

 private:
  plat::Routine CloseAfter();
};

class BattleVictoryView : public UIView {
 public:
  float m_cd = 5;
  plat::Ref<plat::Button> m_close;
  plat::Ref<QelSound> m_sfxVictory;

  // Closes the splash: online, the result table; offline, home.
  void OnClose();

 protected:
  void onAwake() override;
  void OnStart() override;
};

class BattleResultItemView;

class BattleResultView : public UIView {
 public:
  plat::Ref<plat::Button> BtnReturn;
  std::vector<plat::Ref<BattleResultItemView>> ItemViewData;
  // The template holds the first row; the view makes RowCount rows from it, each RowStep lower.
  int RowCount = 8;
  float RowStep = 160;

  // Row i shows the player of rank i + 1, as far as the map has them; the others hide. The child
  // text "bricon" shows "BattleResult_" + the own rank (-1 when the own uid is not there).
  void SetViewData(const std::map<int, BattlePlayData>& rows);
  void OnClickReturn();
  // Opens the table with the rows (the result manager's opener).
  static void Open(const std::map<int, BattlePlayData>& rows);

 protected:
  void onAwake() override;
  void OnStart() override;
};

class BattleResultItemView : public UIDrawable {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<BattleResultItemView>(*this); }
  void OnCopied(const plat::CopyMap& map) override;

  plat::Ref<plat::Button> BtnSelf;
  BattlePlayData m_Data;
  bool m_HasData = false;

  // Found by path when the row is made.
  plat::Ref<plat::Text> TxtName, TxtTrophy, TxtCandy, TxtExp, TxtRank, TxtRound, TxtWin, TxtLose;
  std::vector<plat::Ref<plat::Text>> Doubles;  // the double-reward badges' texts (trophy, candy, exp)
  plat::Ref<plat::RawImage> ImgAvatar, ImgFrame;
  plat::Ref<plat::Button> BtnAdd;
  plat::Ref<plat::Image> ImgLight;
  struct SynergySlot {
    plat::Ref<plat::GameObject> m_Root;
    plat::Ref<plat::Image> m_Icon;
    std::vector<plat::Ref<plat::GameObject>> m_Dots;       // the three dot objects
    std::vector<plat::Ref<plat::Image>> m_DotImages;       // their images
  };
  std::vector<SynergySlot> Synergies;  // 8

  void SetViewData(const BattlePlayData& data);
  void OnClickAddFriend();
  void OnClickSelf();
  static constexpr int kSynergySlots = 8;

 protected:
  void onAwake() override;
  void OnStart() override;

 private:
  void FindWidgets();
  bool m_Found = false;
};

class BattleDetailView : public UIView {
 public:
  plat::Ref<plat::RawImage> RWImgAvatar, RWImgAvatarFrame, RWImgLeague;
  plat::Ref<plat::Text> TxtName, TxtRankNum, TxtLeague;
  plat::Ref<plat::Button> BtnReturn;
  std::vector<plat::Ref<plat::GameObject>> ItemCardData;  // the card cells
  std::shared_ptr<plat::Sprite> SpBronze, SpSliver, SpGold;

  void SetDataToView(const BattlePlayData& data);

 protected:
  void OnStart() override;
};
