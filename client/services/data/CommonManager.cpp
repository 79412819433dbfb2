// The player-data manager's writers, the mastery and model answers, the showcase list, the tab
// animations and the per-player counters kept in the settings store.
#include "client/services/data/CommonManager.h"

#include <string_view>

#include "client/services/boot/ClientScreens.h"
#include "client/services/data/DeviceClock.h"
#include "client/services/data/GameTime.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/diagnostics/DebugUtils.h"
#include "client/services/login/AccountManager.h"
#include "client/services/network/NetworkHooks.h"
#include "client/services/network/VastelProtocol.h"
#include "client/services/protocol/GauntletProtocol.h"
#include "client/services/protocol/ProfileProtocol.h"
#include "client/ui/framework/TextIdx.h"
#include "client/ui/framework/TextManager.h"
#include "config/ConfigLibInterface.h"
#include "platform/core/Random.h"

namespace {
// The local date and time now.
DateTime LocalNow() {
  const std::int64_t seconds = DeviceClock::Current().UtcMilliseconds() / 1000;
  // The offset is asked for the same second that it shifts, so it fits the moment shown.
  return DateTime::FromUnixSeconds(seconds).AddSeconds(DeviceClock::Current().UtcOffsetSeconds(seconds));
}

// Writes the list half of the ROUNDCARD text that Init parses back: 3, 17 and 5 become "3,17,5",
// and an empty list gives an empty text.
std::string Joined(const std::vector<std::int32_t>& ids) {
  std::string text;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(ids[i]);
  }
  return text;
}
}  // namespace

CommonManager::CommonManager() = default;

// Sets the fields named here to their starting values and loads the stored showcase. The uid,
// currencies and mastery levels are not touched and keep what they hold.
void CommonManager::Init() {
  ShowGradeScoreView = -1;
  Avatar = std::string(1, '1');
  isFirstTime = false;
  m_IsTutorialFinish = false;
  NickName.clear();

  auto& prefs = PlayerPrefsManager::Instance();
  mRandomCardList.clear();
  firstTime = 0;
  // The text has the form SetFirstTimeData writes: "1700000000|12,7" gives firstTime 1700000000
  // and the list 12, 7.
  if (prefs.HasKey(ROUNDCARD)) {
    const std::string text = prefs.GetString(ROUNDCARD);
    const std::size_t bar = text.find('|');
    // Without a bar, substr takes the whole text, so the second is still read and the list stays
    // empty. An unreadable second becomes 0, which SetFirstTimeData takes as no deal yet.
    firstTime = AnswerField::ParseDecimal(text.substr(0, bar), INT64_MIN, INT64_MAX).value_or(0);
    if (bar != std::string::npos) {
      const std::string list = text.substr(bar + 1);
      // At the last piece end is list.size(), so start becomes size + 1 and the loop stops. A
      // piece that does not parse is skipped and the others are kept.
      for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        if (auto id = AnswerField::ParseDecimal(std::string_view(list).substr(start, end - start), INT32_MIN, INT32_MAX))
          mRandomCardList.push_back(static_cast<std::int32_t>(*id));
        start = end + 1;
      }
    }
  }

  ServerMaintainData = {{30, false}, {10, false}, {3, false}};
  const int hour = LocalNow().Hour();
  // Hour 0 is replaced by 1, so the value lies in 1 to 23 and is the same for the first two hours
  // of the day.
  CurrentUintId = hour == 0 ? 1 : hour;
}

// A table that cannot be read counts as not full: the exception ends here as a warning and does
// not reach the caller.
bool CommonManager::IsAvatarFull() const {
  try {
    return static_cast<int>(BoughtAvatarId.size()) == ConfigLibInterface::Instance().GetTableAvatar().LvUpAvatarCount();
  } catch (const std::exception& e) {
    DebugUtils::Warning(std::string("No avatar table: ") + e.what());
    return false;
  }
}

void CommonManager::SetUserData(const VastelProtocol::R_GetUserInfo& answer) {
  m_uid = answer.suid;
  m_trophy = answer.strophy;
  m_candy = answer.scandy;
  m_gem = answer.sgem;
  NickName = answer.sname;
  if (AccountManager* account = AccountManager::Instance()) account->AccountInfo.SetNickName(answer.sname);
  Avatar = answer.savatar;
  RoomId = answer.sroom_id;
  m_candyToday = answer.stodayCandy;
  m_candyWeekly = answer.sweekCandy;
  m_playerExp = answer.sexp;
  ShowGradeScoreView = answer.smarked;
  // A language index the client does not have keeps the texts it shows.
  if (answer.slanguage >= 0 && answer.slanguage < TextManager::LANGUAGE_COUNT)
    TextManager::Instance().currentLanguage(static_cast<TextManager::eLANGUAGE>(answer.slanguage));
  else
    DebugUtils::Warning("The server's language " + std::to_string(answer.slanguage) + " is no language of the client");
  // This comes last, so that an open home screen refreshes with the new experience and language
  // already in place.
  if (ClientScreens::Query(ClientScreens::IsHomeOpen)) ClientScreens::Call(ClientScreens::HomeRefreshExp);
}

void CommonManager::SetUserRecord(const VastelProtocol::R_GetUserRecord& record) {
  const std::int32_t cur = m_scrapeTimes;
  const std::int32_t next = record.savatar_scrape_times;
  // A negative count means that no record has come yet, and then only a count above 0 is a change.
  // So -1 to 0 leaves the state alone, while -1 to 2 or 2 to 3 sets it to 1. This method never
  // puts it back to 0.
  if ((cur < 0 && next > 0) || (cur >= 0 && cur != next)) ScrapeNotiState = 1;
  m_scrapeTimes = next;
}

void CommonManager::SetMasteryInfo(const VastelProtocol::R_GetMasteryInfo& answer) {
  m_GachaSeasonUnitId.clear();
  if (answer.sunits) m_GachaSeasonUnitId = *answer.sunits;
  // Levels are merged, unlike the season's units above, which are replaced: a unit missing from
  // the answer keeps the level it had.
  if (answer.slist)
    for (const auto& [unit, level] : *answer.slist) SetChampionMasteryLevel(unit, level);
  m_GachaCost = answer.scost;
  const std::int64_t seconds = AnswerField::ParseDecimal(answer.sleft_time, INT64_MIN, INT64_MAX).value_or(0);
  // The answer tells the seconds left. Adding the server time turns them into a fixed moment: 3600
  // left at second 1,000,000 gives 1,003,600. An unreadable text counts as 0 seconds left.
  m_GachaChampionTime = GameTime::GetSecTime() + seconds;

  // Cancelling under the same id first keeps repeated answers from leaving an outdated
  // notification behind. Either hook may be unset, and its step is then skipped.
  if (NetworkHooks::CancelNotification) NetworkHooks::CancelNotification(kSeasonNotificationId);
  LocalNotification notice;
  notice.m_Id = kSeasonNotificationId;
  // The delay runs from now and is in milliseconds: 3600 seconds left become 3,600,000.
  notice.m_DelayMs = seconds * 1000;
  notice.m_Title = TextManager::Instance().GetText(TextIdx::Push_Title);
  notice.m_Message = TextManager::Instance().GetText(TextIdx::Push_SeasonReset_Desc);
  notice.m_Colour = {255, 68, 68, 255};
  notice.m_BigIcon = "app_icon";
  notice.m_Channel = "default";
  if (NetworkHooks::ScheduleNotification) NetworkHooks::ScheduleNotification(notice);
}

void CommonManager::SetChampionMasteryLevel(std::int32_t uId, std::int32_t lv) { m_ChampionMasteryLevel[uId] = lv; }

std::int32_t CommonManager::MasteryStar(std::int32_t level) {
  if (level < 3) return 1;
  if (level < 9) return 2;
  return 3;
}

// The star is written on each call, also for a unit without mastery: level 0 gives star 1.
std::int32_t CommonManager::GetChampionMasteryLevel(std::int32_t uId, std::int32_t& star) const {
  const std::int32_t level = GetChampionMasteryLevel(uId);
  star = MasteryStar(level);
  return level;
}

// Searches with find, since operator[] would add an entry for each unit asked about and cannot be
// used in a const method.
std::int32_t CommonManager::GetChampionMasteryLevel(std::int32_t uId) const {
  const auto it = m_ChampionMasteryLevel.find(uId);
  return it == m_ChampionMasteryLevel.end() ? 0 : it->second;
}

std::string CommonManager::GetChampionModelName(const TableUnit::TableUnitData& row, std::int32_t ingameStar) const {
  std::int32_t star = 1;
  GetChampionMasteryLevel(row.Ref().m_Id, star);
  // The lower star decides. Mastery level 5 is star 2, so in-game star 3 shows the model of star
  // 2, and in-game star 1 that of star 1.
  const std::int32_t level = std::min(star, ingameStar);
  try {
    return ConfigLibInterface::Instance().GetTableModelUnitData().GetModelName(row.Ref().m_Card, level, 0);
  } catch (const std::exception& e) {
    DebugUtils::Warning(std::string("No unit model table: ") + e.what());
    return {};
  }
}

// Finds the unit's row and leaves the choice of the model to the other overload. A missing row
// gives "" without a warning, a table that throws gives "" with one.
std::string CommonManager::GetChampionModelName(std::int32_t unitId, std::int32_t ingameStar) const {
  try {
    if (const TableUnit::TableUnitData* row = ConfigLibInterface::Instance().GetTableUnit().GetUnitData(unitId, 1))
      return GetChampionModelName(*row, ingameStar);
  } catch (const std::exception& e) {
    DebugUtils::Warning(std::string("No unit table: ") + e.what());
  }
  return {};
}

std::string CommonManager::AvatarIdxToAvatarIcon(std::int32_t idx) {
  if (idx == 0) idx = 1;
  try {
    const auto& table = ConfigLibInterface::Instance().GetTableAvatar().GetAvatarTable();
    const auto it = table.find(idx);
    if (it != table.end()) return it->second->Ref().m_Icon;
  } catch (const std::exception& e) {
    DebugUtils::Warning(std::string("No avatar table: ") + e.what());
    // Returning here keeps the warning below for an index that a readable table lacks.
    return {};
  }
  DebugUtils::Warning("No avatar " + std::to_string(idx));
  return {};
}

// Fills both maps for the 25 pairs of tabs 1 to 5. "1_3" gives "home_tap_btn_shop-battle" and
// "home_changepage_shop_battle", with a dash in the first and an underscore in the second. A tab
// paired with itself has short names: "3_3" gives "c" and "cc".
void CommonManager::InItAnimition() {
  static constexpr const char* kTabs[] = {"shop", "units", "battle", "social", "ranking"};
  static constexpr const char* kSame[] = {"a", "b", "c", "d", "e"};
  HomeTopAminition.clear();
  HomeBGAminition.clear();
  for (int i = 1; i <= 5; ++i) {
    for (int j = 1; j <= 5; ++j) {
      const std::string key = std::to_string(i) + "_" + std::to_string(j);
      if (i != j) {
        HomeTopAminition[key] = std::string("home_tap_btn_") + kTabs[i - 1] + "-" + kTabs[j - 1];
        HomeBGAminition[key] = std::string("home_changepage_") + kTabs[i - 1] + "_" + kTabs[j - 1];
      } else {
        HomeTopAminition[key] = kSame[i - 1];
        HomeBGAminition[key] = std::string(kSame[i - 1]) + kSame[i - 1];
      }
    }
  }
}

void CommonManager::SetFirstTimeData(std::int64_t sec) {
  if (isFirstTime && isSameDay(firstTime, sec)) return;
  isFirstTime = true;
  // Covers the first server time after Init, when firstTime may come from the settings: a list
  // dealt on the same day is kept. The test for 0 is needed because isSameDay reads 0 as now, so a
  // missing deal could pass as today's and no list would be dealt.
  if (firstTime != 0 && isSameDay(firstTime, sec)) return;
  firstTime = sec;
  RandomCardInHomeView();
  auto& prefs = PlayerPrefsManager::Instance();
  // The second and the list are saved as one text after the deal, so Init restores a matching pair
  // and the same day shows the same list again.
  prefs.SetString(ROUNDCARD, std::to_string(firstTime) + "|" + Joined(mRandomCardList));
  prefs.Save();
}

// Rebuilds the list from the unit table without the ids above 4999, then shuffles it. If the table
// throws, whatever was gathered up to then is shuffled.
void CommonManager::RandomCardInHomeView() {
  mRandomCardList.clear();
  try {
    for (int id : ConfigLibInterface::Instance().GetTableUnit().GetUnitIdList())
      if (id <= 4999) mRandomCardList.push_back(id);
  } catch (const std::exception& e) {
    DebugUtils::Warning(std::string("No unit table: ") + e.what());
  }
  const int count = static_cast<int>(mRandomCardList.size());
  // Swapping only reorders, so each id stays in the list as often as the table gave it. An empty
  // list skips the loop, and Range is not called with an empty span.
  for (int i = 0; i < count; ++i) std::swap(mRandomCardList[i], mRandomCardList[plat::Cosmetic().Range(0, count)]);
}

// Both counts are shifted to local time first, so the day changes at the device's midnight.
bool CommonManager::isSameDay(std::int64_t l1, std::int64_t l2) { return LongConvertDateTime(l1).Day() == LongConvertDateTime(l2).Day(); }

DateTime CommonManager::LongConvertDateTime(std::int64_t l) {
  if (l == 0) return LocalNow();
  // The first ten digits: seconds, whether the count is in seconds or in milliseconds.
  // The magnitude in unsigned arithmetic: the most negative count has no positive twin.
  const std::uint64_t magnitude = l < 0 ? 0 - static_cast<std::uint64_t>(l) : static_cast<std::uint64_t>(l);
  std::string digits = std::to_string(magnitude);
  // A count in milliseconds such as 1700000000123 is cut to 1700000000. A count of ten digits or
  // fewer is used as it stands.
  if (digits.size() > 10) digits.resize(10);
  std::int64_t seconds = std::stoll(digits);
  // The sign goes back on after the cut, so it never takes up one of the ten digits.
  if (l < 0) seconds = -seconds;
  return DateTime::FromUnixSeconds(seconds).AddSeconds(DeviceClock::Current().UtcOffsetSeconds(seconds));
}

std::int32_t CommonManager::DataSecondNowToOneHour() {
  const DateTime now = LocalNow();
  // At 10:15:20 this is 39 + 44 * 60 = 2679. It reaches 0 only at minute 59, second 59, and the
  // caller then gets 60.
  const std::int32_t left = (59 - now.Second()) + (59 - now.Minute()) * 60;
  return left <= 0 ? 60 : left;
}

bool CommonManager::IsTutorialFinish(std::int32_t t) {
  const auto& prefs = PlayerPrefsManager::Instance();
  const std::string key = PlayerPrefsManager::TOTRIAL_FINISH();
  const bool flag = prefs.HasKey(key) && prefs.GetInt(key) == 1;
  if (m_IsTutorialFinish) return true;
  // Raised on the first call whatever the stored flag says, so a later call before the next Init
  // answers true even if the pages were opened and not finished.
  m_IsTutorialFinish = true;
  if (flag) return true;
  // Without how-to-play pages there is nothing to show first: the mode starts.
  if (!ClientScreens::OpenTutorial) return true;
  ClientScreens::OpenTutorial(t);
  return false;
}

// Stores the number as given, but IsTutorialFinish takes only 1 as finished.
void CommonManager::SetTutorialFinsh(std::int32_t i) {
  auto& prefs = PlayerPrefsManager::Instance();
  prefs.SetInt(PlayerPrefsManager::TOTRIAL_FINISH(), i);
  prefs.Save();
}

std::int32_t CommonManager::OnGetRateTimes() const {
  return PlayerPrefsManager::Instance().GetInt(PlayerPrefsManager::RATE_TIMES());
}

// Only counts and saves. IsShowRateView decides from this count whether to ask.
void CommonManager::OnCountRateTimes() {
  auto& prefs = PlayerPrefsManager::Instance();
  prefs.SetInt(PlayerPrefsManager::RATE_TIMES(), OnGetRateTimes() + 1);
  prefs.Save();
}

// The count must match exactly, so the answer stays true until OnCountRateTimes moves it on, from
// 3 to 4 for example. Only 1 (rated) blocks the prompt; -1 and 0 both let it through.
bool CommonManager::IsShowRateView() const {
  if (ShowGradeScoreView == 1) return false;
  const std::int32_t times = OnGetRateTimes();
  return times == 3 || times == 7 || times == 13;
}

// True once SetFirstBattleInPlayer has stored its mark, so it tells that the first battle is
// recorded, not that it is still to come. A missing key gives false.
bool CommonManager::IsFirstBattleInPlayer() const {
  const auto& prefs = PlayerPrefsManager::Instance();
  const std::string key = PlayerPrefsManager::FIRST_BATTLE();
  return prefs.HasKey(key) && prefs.GetInt(key) == 1;
}

void CommonManager::SetFirstBattleInPlayer() {
  auto& prefs = PlayerPrefsManager::Instance();
  prefs.SetInt(PlayerPrefsManager::FIRST_BATTLE(), 1);
  prefs.Save();
}

std::int32_t CommonManager::GetPlayerBattleTimes(BattleType type) const {
  return PlayerPrefsManager::Instance().GetInt(PlayerPrefsManager::BATTLE_TIMES(type));
}

// The kind selects the settings key, and the raised count is saved at once.
void CommonManager::AddPlayerBattleTimes(BattleType type) {
  auto& prefs = PlayerPrefsManager::Instance();
  prefs.SetInt(PlayerPrefsManager::BATTLE_TIMES(type), GetPlayerBattleTimes(type) + 1);
  prefs.Save();
}
