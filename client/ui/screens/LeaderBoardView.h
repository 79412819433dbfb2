// The season leaderboard panel of the social page: the own row on top, the season in the title,
// a row per ranked player (rank, avatar, league frame and icon, trophies, the change of rank)
// and the countdown to the season's end; when it runs out the panel asks for the new season.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "client/services/protocol/FriendProtocol.h"
#include "client/services/protocol/MailProtocol.h"
#include "client/ui/framework/UIView.h"
#include "platform/core/Ref.h"
#include "platform/scene/Routine.h"

namespace plat {
class Button;
class Image;
class RawImage;
class Text;
}  // namespace plat

class LeaderBoardItemView : public UIDrawable {
 public:
  plat::Ref<plat::Button> BtnSelf;  // may be absent
  plat::Ref<plat::RawImage> RWAvatar;
  plat::Ref<plat::Text> TxtName, TxtRank, TxtThrophyNum;
  std::int32_t m_uid = 0;
  plat::Ref<plat::Image> ImgBg;

  // Ranks above this show no movement arrows on the own row.
  static constexpr std::int32_t kRankedWithArrows = 500;

  void SetData(const VastelProtocol::FriendData& d, std::int32_t idx);
  void SetMyData(const VastelProtocol::FriendData& d);
  void OnClickItemSelf();
  void OnViewPlayer();
  // Rows are copies of a template row.
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<LeaderBoardItemView>(*this); }

 protected:
  void OnStart() override;
  void OnCopied(const plat::CopyMap& map) override;

 private:
  // The row's figures, arrows and pictures; prefix "myrank/" for a ranking row.
  void Fill(const VastelProtocol::FriendData& d, const std::string& prefix);
};

class LeaderBoardView : public UIDrawable {
 public:
  plat::Ref<LeaderBoardItemView> ItemView;
  plat::Ref<plat::GameObject> RTContent;
  std::vector<plat::Ref<LeaderBoardItemView>> ItemList;
  plat::Ref<LeaderBoardItemView> itemMyView;
  float mTime = 0;  // real time since start-up when the data came; 0: no countdown
  plat::Ref<plat::Text> mTxtCd;
  std::int32_t mCd = -1;

  static constexpr float kRowHeight = 160;
  static constexpr float kRefetchDelay = 5;

  // The live panel, or none.
  static LeaderBoardView* Current() { return s_Current.Get(); }

  void SetData(const VastelProtocol::R_GetLeaderBoard& r);
  void OnClear();
  void OnClickGlobal() {}
  void OnClickLocal() {}
  void ShowData() {}
  // The countdown text for a number of seconds left (none below 0).
  static std::string CountdownText(std::int32_t left);

 protected:
  void OnStart() override;
  void onUpdate() override;
  void onDestroy() override;

 private:
  plat::Routine Refetch();
  static inline plat::Ref<LeaderBoardView> s_Current;
};
