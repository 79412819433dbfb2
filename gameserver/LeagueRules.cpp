// The league tables as the game server reads them.
#include "gameserver/LeagueRules.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "config/DataDefine.h"
#include "config/RawTable.h"
#include "config/TEA.h"

namespace {

// More than any table file of the game holds.
constexpr std::uintmax_t kMaxTableBytes = 4u << 20;
// The same limit for table.key, which ReadFile loads whole into memory before it is parsed as
// text.
constexpr std::uintmax_t kMaxKeyBytes = 4096;

// Loads a whole file into out, or returns false with a reason that names the file. The size is
// asked for before anything is read, so an oversized file costs no memory; a file of exactly
// maxBytes still passes.
bool ReadFile(const std::filesystem::path& file, std::uintmax_t maxBytes, std::vector<std::uint8_t>& out, std::string& error) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  // On failure file_size returns the largest possible number, so ec has to choose the message;
  // otherwise a missing file would be reported as too large.
  if (ec || size > maxBytes) {
    error = file.string() + (ec ? " cannot be read" : " is too large");
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Stream buffer iterators leave the stream's flags alone, so this catches a file that did not
  // open: out is empty then, and fail is set without eof.
  if (!in && !in.eof()) {
    error = file.string() + " cannot be read";
    return false;
  }
  return true;
}

}  // namespace

LeagueRules::LeagueRules(std::vector<League> leagues, std::map<std::pair<int, int>, Reward> rewards, std::vector<AccountLevel> levels,
                         std::vector<std::int32_t> everyonesAvatars)
    : m_Leagues(std::move(leagues)), m_Rewards(std::move(rewards)), m_Levels(std::move(levels)), m_EveryonesAvatars(std::move(everyonesAvatars)) {
  // LeagueLevel stops at the first league out of reach, so it needs this ascending order. The
  // stable sort keeps rows of equal level in table order, and MaxSweets takes the first of them.
  std::stable_sort(m_Leagues.begin(), m_Leagues.end(), [](const League& a, const League& b) { return a.m_Level < b.m_Level; });
  std::stable_sort(m_Levels.begin(), m_Levels.end(), [](const AccountLevel& a, const AccountLevel& b) { return a.m_Lv < b.m_Lv; });
}

std::shared_ptr<const LeagueRules> LeagueRules::Load(const std::filesystem::path& dataDir, std::string& error) {
  std::vector<std::uint8_t> keyBytes;
  if (!ReadFile(dataDir / "table.key", kMaxKeyBytes, keyBytes, error)) return nullptr;
  TableKey key{};
  if (!TEA::ParseKeyText(std::string(keyBytes.begin(), keyBytes.end()), key, error)) {
    // The parser's own reason stays at the end; only the folder is put in front.
    error = "the table key of " + dataDir.string() + ": " + error;
    return nullptr;
  }
  const auto read = [&](const char* name, RawTable& raw) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(dataDir / "tables" / name, kMaxTableBytes, bytes, error)) return false;
    raw.ReadPlain(name, TEA::decode(bytes, key));
    return true;
  };
  try {
    RawTable league, reward, account, avatar;
    // Stops at the first table that fails, so error still holds that table's reason.
    if (!read("tLeague", league) || !read("tLeagueReward", reward) || !read("tAccountLv", account) || !read("tAvatar", avatar))
      return nullptr;
    std::vector<League> leagues;
    for (int r = 0; r < league.Rows(); ++r)
      leagues.push_back({league.GetInt(r, DataDefine::League_League_LeagueLv), league.GetInt(r, DataDefine::League_League_LeagueScore),
                         league.GetInt(r, DataDefine::League_League_MaxSweetsPerDay)});
    std::map<std::pair<int, int>, Reward> rewards;
    for (int r = 0; r < reward.Rows(); ++r) {
      const std::pair<int, int> at{reward.GetInt(r, DataDefine::League_LeagueReward_LeagueLv), reward.GetInt(r, DataDefine::League_LeagueReward_Rank)};
      // Assignment through the index lets a later row with the same league and rank replace an
      // earlier one.
      rewards[at] = {reward.GetInt(r, DataDefine::League_LeagueReward_Score), reward.GetInt(r, DataDefine::League_LeagueReward_Sweets),
                     reward.GetInt(r, DataDefine::League_LeagueReward_PlayerExp)};
    }
    std::vector<AccountLevel> levels;
    for (int r = 0; r < account.Rows(); ++r)
      levels.push_back({account.GetInt(r, DataDefine::Player_AccountLv_Lv), account.GetInt(r, DataDefine::Player_AccountLv_Exp),
                        account.GetInt(r, DataDefine::Player_AccountLv_AvatarGacha) == 1});
    std::vector<std::int32_t> everyones;
    for (int r = 0; r < avatar.Rows(); ++r)
      if (avatar.GetInt(r, DataDefine::Avatar_Avatar_RewardType) == 0) everyones.push_back(avatar.GetInt(r, DataDefine::Avatar_Avatar_AvatarIdx));
    // Only the league table must have rows. With the others empty, the object answers zero
    // rewards, no draws and no avatar for everyone.
    if (leagues.empty()) {
      error = "the league table of " + dataDir.string() + " has no rows";
      return nullptr;
    }
    return std::make_shared<const LeagueRules>(std::move(leagues), std::move(rewards), std::move(levels), std::move(everyones));
  } catch (const std::exception& e) {
    error = std::string("the league tables of ") + dataDir.string() + " do not read: " + e.what();
    return nullptr;
  }
}

bool LeagueRules::IsEveryonesAvatar(std::int64_t avatar) const {
  // The 32-bit entries are widened for the comparison, so an id beyond that range matches nothing
  // instead of wrapping onto a listed one.
  return std::find(m_EveryonesAvatars.begin(), m_EveryonesAvatars.end(), avatar) != m_EveryonesAvatars.end();
}

// Walks up the sorted leagues and keeps the last one reached, which assumes that lowest scores
// rise with the level. With levels 1, 2 and 3 starting at 0, 100 and 300, a score of 299 gives 2,
// 300 gives 3 and -5 gives 1.
int LeagueRules::LeagueLevel(std::int64_t score) const {
  int level = 1;
  for (const League& l : m_Leagues) {
    if (score < l.m_LeagueScore) break;
    level = l.m_Level;
  }
  return level;
}

std::int32_t LeagueRules::MaxSweets(std::int64_t score) const {
  const int level = LeagueLevel(score);
  for (const League& l : m_Leagues)
    if (l.m_Level == level) return l.m_MaxSweetsPerDay;
  return 0;
}

LeagueRules::Reward LeagueRules::RewardOf(std::int64_t score, int rank) const {
  const auto it = m_Rewards.find({LeagueLevel(score), rank});
  // A zeroed Reward stands for a missing row, so callers can add it without a check.
  return it == m_Rewards.end() ? Reward{} : it->second;
}

// The lower bound is left out and the upper one counted, so adjoining gains count each level once.
// With draw levels at 100, 200 and 300, going from 100 to 200 gives 1, from 200 to 300 gives 1,
// and from 100 to 300 gives 2.
int LeagueRules::DrawsReached(std::int64_t from, std::int64_t to) const {
  int draws = 0;
  for (const AccountLevel& l : m_Levels)
    if (l.m_HaveGacha && l.m_Exp > from && l.m_Exp <= to) ++draws;
  return draws;
}
