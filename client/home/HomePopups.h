// The small pop-ups around the home view: the prompt to rate the game in the store
// (GradeScoreView), the candy won from mail (GainRewardView), and the league ladder, as a slot
// per league (ArenaInfoView) and as a list (RankInfoView).
#pragma once
#include <string>
#include <vector>

#include "client/ui/framework/UIView.h"
#include "config/TableProfile.h"
#include "platform/core/Ref.h"

namespace plat {
class Button;
class Image;
class Text;
}  // namespace plat

class GradeScoreView : public UIView {
 public:
  // The settings key of the game's store page.
  static constexpr const char* kStoreUrlKey = "store_page_url";
  plat::Ref<plat::Button> Btn_Yes, Btn_NO;

  // The store page, the rating told to the game server, closed, the analytics event.
  void OnClickOk();
  // Closed; the prompt comes back at the next threshold.
  void OnCloseUI();
  // The rating counter moves on, then closed.
  void OnClickCancel();

 protected:
  void OnStart() override;
};

class GainRewardView : public UIView {
 public:
  plat::Ref<plat::Button> BtnOk;
  std::vector<plat::Ref<plat::Image>> ImgBouns;
  std::vector<plat::Ref<plat::Text>> TxtBouns;

  // Shows the amount and adds it to the candy balance (the home view's top bar is redrawn).
  void SetData(int num);

 protected:
  void onAwake() override;
};

// The league rows from the highest level to the lowest.
std::vector<const TableLeague::TableLeagueData*> LeaguesHighestFirst();

class ArenaInfoView : public UIView {
 public:
  struct LeagueInfoSlot {
    plat::Ref<plat::Image> m_imgLeagueIcon;
    plat::Ref<plat::Text> m_txtLeagueName, m_txtLeagueInfo, m_txtLeagueScore;
  };
  plat::Ref<plat::Button> m_btnClose;
  std::vector<plat::Ref<plat::GameObject>> m_InfoSlots;
  std::vector<LeagueInfoSlot> m_Slots;  // found below each slot object when the view wakes

  // The info line of a league level: text 662 for 1 to 4, 663 for 5 to 8 (with the first place's
  // candy and the daily cap), none for any other level.
  static std::string LeagueInfo(int level, int firstPlaceCandy, int maxPerDay, bool& has);

 protected:
  void onAwake() override;
};

class RankInfoView : public UIView {
 public:
  plat::Ref<plat::GameObject> m_goRankInfoListItem, m_tranInfoItemRoot;
  plat::Ref<plat::Button> m_btnClose;
  std::vector<plat::Ref<plat::GameObject>> m_Rows;

 protected:
  void onAwake() override;
};
