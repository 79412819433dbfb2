// The player-data manager: the client's copy of the logged-in player's profile, currencies,
// mastery and gauntlet season, the per-player progress kept in the settings store (tutorial,
// rating prompt, first battle, battle counts), the maintenance warnings shown, the home view's
// showcase list and tab animations, and the questions several screens ask of them.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "client/services/boot/DataManager.h"
#include "client/services/data/BattleType.h"
#include "client/services/data/DateTime.h"
#include "config/TableUnit.h"

namespace VastelProtocol {
class R_GetUserInfo;
class R_GetUserRecord;
class R_GetMasteryInfo;
}  // namespace VastelProtocol

class CommonManager : public DataManagerSingletonBase<CommonManager> {
 public:
  // The settings key of the home showcase list.
  static constexpr const char* ROUNDCARD = "RoundCardId";
  // The local notification of the gauntlet season's change.
  static constexpr std::int32_t kSeasonNotificationId = 1;

  CommonManager();

  // 0 before the first user-info answer and after a restart.
  std::int32_t Uid() const { return m_uid; }
  void SetUid(std::int32_t uid) { m_uid = uid; }
  std::int32_t Gem() const { return m_gem; }
  void SetGem(std::int32_t v) { m_gem = v; }
  std::int32_t Candy() const { return m_candy; }
  void SetCandy(std::int32_t v) { m_candy = v; }
  std::int32_t CandyToday() const { return m_candyToday; }
  void SetCandyToday(std::int32_t v) { m_candyToday = v; }
  std::int32_t CandyWeekly() const { return m_candyWeekly; }
  void SetCandyWeekly(std::int32_t v) { m_candyWeekly = v; }
  std::int32_t Trophy() const { return m_trophy; }
  void SetTrophy(std::int32_t v) { m_trophy = v; }
  std::int32_t AccountExp() const { return m_playerExp; }
  std::int32_t ScrapeTimes() const { return m_scrapeTimes; }
  void SetScrapeTimes(std::int32_t v) { m_scrapeTimes = v; }
  std::int32_t GachaCost() const { return m_GachaCost; }
  // The avatar table's count of avatars granted by level-ups is reached.
  bool IsAvatarFull() const;

  std::string NickName;
  std::string Avatar = "1";  // avatar index in decimal
  std::int32_t RoomId = 0;
  bool IsNeedNewVersion = false;  // the splash view stays up while true
  std::vector<std::int32_t> BoughtAvatarId;
  bool isFirstTime = false;  // a server time was seen since Init
  std::vector<std::int32_t> mRandomCardList;
  std::int64_t firstTime = 0;  // server second of mRandomCardList's deal; 0 when none
  std::int32_t CurrentUintId = 0;
  float ModleChangeTime = 0;
  // Lead time in minutes (30, 10, 3) to whether that maintenance warning was shown.
  std::map<std::int32_t, bool> ServerMaintainData;
  // "<from tab>_<to tab>" to the home view's tab-bar and page-change animation names.
  std::map<std::string, std::string> HomeTopAminition;
  std::map<std::string, std::string> HomeBGAminition;
  std::int64_t m_GachaChampionTime = 0;  // server second of the champions' change
  std::vector<std::int32_t> m_GachaSeasonUnitId;
  std::map<std::int32_t, std::int32_t> m_ChampionMasteryLevel;
  // -1 before the server told, 1 rated, 0 not rated.
  std::int32_t ShowGradeScoreView = -1;
  std::int32_t ScrapeNotiState = 0;  // 1: the avatar-draw count changed
  bool m_IsTutorialFinish = false;   // the tutorial question was asked since Init

  // Writers of the command answers.
  void SetUserData(const VastelProtocol::R_GetUserInfo& answer);
  void SetUserRecord(const VastelProtocol::R_GetUserRecord& record);
  void SetMasteryInfo(const VastelProtocol::R_GetMasteryInfo& answer);
  void SetChampionMasteryLevel(std::int32_t uId, std::int32_t lv);
  // Every server time: a new day deals a new showcase list.
  void SetFirstTimeData(std::int64_t sec);

  // The mastery level of a unit (0 without mastery) and its star: below 3 one, 3 to 8 two,
  // 9 and above three.
  std::int32_t GetChampionMasteryLevel(std::int32_t uId, std::int32_t& star) const;
  std::int32_t GetChampionMasteryLevel(std::int32_t uId) const;
  static std::int32_t MasteryStar(std::int32_t level);
  // The model a unit shows at an in-game star: the unit model of the lower of its mastery star
  // and that star; "" when the tables know none.
  std::string GetChampionModelName(const TableUnit::TableUnitData& row, std::int32_t ingameStar) const;
  std::string GetChampionModelName(std::int32_t unitId, std::int32_t ingameStar) const;
  // The avatar table's icon of an index (0 reads as 1); "" for an index it lacks.
  static std::string AvatarIdxToAvatarIcon(std::int32_t idx);
  void InItAnimition();
  void RandomCardInHomeView();
  // The same day of the month (month and year are not compared).
  static bool isSameDay(std::int64_t l1, std::int64_t l2);
  // The local date of a second (or millisecond) count; 0 gives now.
  static DateTime LongConvertDateTime(std::int64_t l);
  // Seconds to the next full local hour; 60 when that is 0 or less.
  static std::int32_t DataSecondNowToOneHour();

  // The tutorial question of a start mode: true when it may start (asked before in this run,
  // or the stored flag is set); otherwise the how-to-play pages open for it and the answer is
  // false.
  bool IsTutorialFinish(std::int32_t t);
  void SetTutorialFinsh(std::int32_t i);
  std::int32_t OnGetRateTimes() const;
  void OnCountRateTimes();
  bool IsShowRateView() const;
  bool IsFirstBattleInPlayer() const;
  void SetFirstBattleInPlayer();
  // Battles ended of that kind on this device (not per player).
  std::int32_t GetPlayerBattleTimes(BattleType type) const;
  void AddPlayerBattleTimes(BattleType type);

  void Init() override;
  // Nothing in the client resets the player data; a reset keeps everything and says nothing.
  void Reset() override {}

 private:
  std::int32_t m_uid = 0;
  std::int32_t m_gem = 0;
  std::int32_t m_candy = 0;
  std::int32_t m_candyToday = 0;
  std::int32_t m_candyWeekly = 0;
  std::int32_t m_trophy = 0;
  std::int32_t m_playerExp = 0;
  std::int32_t m_scrapeTimes = -1;
  std::int32_t m_GachaCost = 0;
};
