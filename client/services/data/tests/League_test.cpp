// League levels, next-league scores, rewards and pictures from small league tables.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "client/services/data/LeagueManager.h"
#include "client/services/testing/ServicesTestKit.h"
#include "config/ConfigLibInterface.h"
#include "config/TableTsv.h"
#include "platform/assets/Asset.h"
#include "platform/assets/Resources.h"
#include "platform/scene/Engine.h"

namespace {
// Feeds small in-memory league tables to the config library and checks what LeagueManager works
// out from them. SetUp encodes TSV text with kKey into m_Files, then gives the library the same
// key and a handler that finds tables by name; encoding and decoding have to agree on that key.
// The handler looks into m_Files at the moment it is called, so a test can still take the tables
// away before its first query. TearDown clears the handler and resets the library before the
// fixture and its map go away.
const TableKey kKey = {0x0BADF00Du, 0x12345678u, 0x9ABCDEF0u, 0x0F1E2D3Cu};

// A parse error is reported with the parser's message but does not stop the test, since
// EXPECT_TRUE carries on and encodes whatever the table holds by then.
std::vector<std::uint8_t> Pack(const std::string& tsv) {
  TsvTable t;
  std::string error;
  EXPECT_TRUE(ParseTsv(tsv, t, error)) << error;
  return EncodeTableFile(t.m_Rows, t.m_Columns, t.m_Cells, kKey);
}

class ServicesLeague : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    m_Files["tLeague"] = Pack(
        "LeagueLv\tName\tIcon\tLeagueScore\tMaxSweetsPerDay\tFrame\tResetScore\tSeasonRewardGem\n"
        "1\tBronze\tIcon_1\t0\t100\tFrame_1\t0\t10\n"
        "2\tSilver\tIcon_2\t400\t120\tFrame_2\t0\t20\n"
        "3\tGold\tIcon_3\t1000\t140\tFrame_3\t0\t30\n");
    // The reward rows are sparse on purpose of the tests below: league 2 has none and league 3 has
    // only ranks 1 and 8. Rank 8 carries a negative score, so the column has to keep its sign.
    m_Files["tLeagueReward"] = Pack(
        "LeagueLv\tRank\tScore\tSweets\tPlayerExp\n"
        "1\t1\t30\t24\t50\n"
        "3\t1\t40\t34\t70\n"
        "3\t8\t-25\t2\t5\n");
    ConfigLibInterface::Reset();
    ConfigLibInterface& config = ConfigLibInterface::Instance();
    config.SetTableKey(kKey);
    config.SetBytesHandler([this](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
      // An unknown name gives nullopt, which differs from a table that is present but has no
      // bytes.
      const auto it = m_Files.find(name);
      if (it == m_Files.end()) return std::nullopt;
      return it->second;
    });
  }
  void TearDown() override {
    // The handler captures this fixture, so it must not outlive it.
    ConfigLibInterface::Instance().SetBytesHandler(nullptr);
    ConfigLibInterface::Reset();
    ServicesTest::TearDown();
  }
  std::map<std::string, std::vector<std::uint8_t>> m_Files;
  LeagueManager& Leagues() { return LeagueManager::Instance(); }
};
}  // namespace

// A league starts exactly at its LeagueScore: 399 is still Bronze, 400 is Silver. A score under
// the lowest row, such as -50, counts as league 1, and the top league gives its own threshold as
// the next one, so both 1000 and 5000 answer 1000.
TEST_F(ServicesLeague, ScoresToLeaguesAndTheNextLeague) {
  struct Case {
    int score, level, next;
    const char* name;
    int sweets;
  } cases[] = {
      {-50, 1, 400, "Bronze", 100}, {0, 1, 400, "Bronze", 100},    {399, 1, 400, "Bronze", 100},
      {400, 2, 1000, "Silver", 120}, {450, 2, 1000, "Silver", 120}, {1000, 3, 1000, "Gold", 140},
      {5000, 3, 1000, "Gold", 140},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Leagues().LeagueScoreToLeagueLv(c.score), c.level) << c.score;
    EXPECT_EQ(Leagues().LeagueNextLeagueScore(c.score), c.next) << c.score;
    EXPECT_EQ(Leagues().LeagueName(c.score), c.name) << c.score;
    EXPECT_EQ(Leagues().LeagueMaxSweets(c.score), c.sweets) << c.score;
  }
}

TEST_F(ServicesLeague, RewardsByLevelAndRankAndMissingRowsAreErrorsNotCrashes) {
  // The first argument is a score, not a level: 5000 resolves to league 3, and the row for league
  // 3 with rank 1 holds 34 sweets.
  EXPECT_EQ(Leagues().LeagueReardSweets(5000, 1), 34);
  EXPECT_EQ(Leagues().LeagueReardScore(5000, 8), -25);
  EXPECT_EQ(Leagues().LeagueReardExp(0, 1), 50);
  ASSERT_NE(Leagues().GetleagueRewardDataByLv(3, 8), nullptr);
  EXPECT_EQ(Leagues().GetleagueRewardDataByLv(3, 8)->Ref().m_Rank, 8);

  // League 2 has no reward rows.
  EXPECT_EQ(Leagues().GetleagueRewardDataByScore(400, 1), nullptr);
  // The pointer lookup shows a missing row as null, while the number lookup turns it into 0.
  EXPECT_EQ(Leagues().LeagueReardSweets(400, 1), 0);
  EXPECT_TRUE(m_Log.Contains(plat::LogLevel::Error, "No league reward \"2_1\" in the league reward table"));
}

TEST_F(ServicesLeague, PicturesComeFromTheIconAndFrameFolders) {
  plat::Engine engine;
  plat::Resources resources(engine);
  auto icon = std::make_shared<plat::Texture>("icon", 8, 8);
  auto small = std::make_shared<plat::Texture>("small", 8, 8);
  auto battle = std::make_shared<plat::Texture>("battle", 8, 8);
  // The table's Icon and Frame values become the last part of the path. The small frame and the
  // battle frame share the value Frame_2 and differ only by the "-S" ending.
  resources.Add("Icon/League/Icon_2", icon);
  resources.Add("Icon/Frame/Frame_2-S", small);
  resources.Add("Icon/Frame/Frame_2", battle);
  EXPECT_EQ(Leagues().LeagueIcon(resources, 400), icon);
  EXPECT_EQ(Leagues().LeagueTextureFrame(resources, 400), small);
  EXPECT_EQ(Leagues().LeagueBattleFrame(resources, 400), battle);
  EXPECT_EQ(Leagues().LeagueIcon(resources, 1000), nullptr);  // not among the resources
}

TEST_F(ServicesLeague, WithoutTablesEveryScoreIsLeagueOne) {
  // Emptied before the first league query of this test, so the handler answers nullopt for every
  // table.
  m_Files.clear();
  EXPECT_EQ(Leagues().LeagueScoreToLeagueLv(5000), 1);
  EXPECT_EQ(Leagues().GetleagueDataByScore(5000), nullptr);
  EXPECT_EQ(Leagues().LeagueName(5000), "");
  EXPECT_EQ(Leagues().LeagueNextLeagueScore(5000), 0);
  EXPECT_GE(m_Log.Count(plat::LogLevel::Error), 1);
}
