// What the game server reads of the game data to settle a match: the leagues (lowest score and
// daily candy cap), the league rewards by league and final rank, and the account levels with the
// avatar draw each one brings; besides, the avatars every player may show without owning them. Read once from the packed tables of a data folder and never
// changed, so the command workers share one copy without a lock. The answers follow the client's
// league manager, which shows the same numbers in the result rows.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class LeagueRules {
 public:
  struct League {
    std::int32_t m_Level = 0;
    std::int32_t m_LeagueScore = 0;  // the lowest score of the league
    std::int32_t m_MaxSweetsPerDay = 0;
  };
  struct Reward {
    std::int32_t m_Score = 0;   // the trophy change
    std::int32_t m_Sweets = 0;  // candy
    std::int32_t m_Exp = 0;     // account experience
  };
  struct AccountLevel {
    std::int32_t m_Lv = 0;
    std::int32_t m_Exp = 0;  // the experience at which the level starts
    bool m_HaveGacha = false;  // reaching it brings an avatar draw
  };

  // The tables "tLeague", "tLeagueReward", "tAccountLv" and "tAvatar" of <dataDir>/tables, deciphered with
  // <dataDir>/table.key; none, with the reason in error, when one is missing or does not read.
  static std::shared_ptr<const LeagueRules> Load(const std::filesystem::path& dataDir, std::string& error);
  // From rows at hand (tests).
  LeagueRules(std::vector<League> leagues, std::map<std::pair<int, int>, Reward> rewards, std::vector<AccountLevel> levels,
              std::vector<std::int32_t> everyonesAvatars = {});

  // The level of the last league (by level) whose lowest score the score reaches; 1 below the
  // first.
  int LeagueLevel(std::int64_t score) const;
  // The daily candy cap of the score's league; 0 when the league is missing.
  std::int32_t MaxSweets(std::int64_t score) const;
  // The reward of a final rank in the score's league; nothing for a rank the table lacks.
  Reward RewardOf(std::int64_t score, int rank) const;
  // How many account levels that bring an avatar draw lie above `from` experience and at or
  // below `to`.
  int DrawsReached(std::int64_t from, std::int64_t to) const;
  // An avatar of reward type 0 in the avatar table: every player has it.
  bool IsEveryonesAvatar(std::int64_t avatar) const;

 private:
  std::vector<League> m_Leagues;  // by level
  std::map<std::pair<int, int>, Reward> m_Rewards;  // (league level, rank)
  std::vector<AccountLevel> m_Levels;
  std::vector<std::int32_t> m_EveryonesAvatars;
};
