// The result rows of a match's end: names, avatars and league figures from the room nicknames,
// the daily candy cap, zero rewards outside random rooms, texts that are no numbers; the sample
// rows; and the battle grounds shown one at a time.
#include <gtest/gtest.h>

#include <map>

#include "client/services/data/CommonManager.h"
#include "client/services/data/LeagueManager.h"
#include "client/services/testing/ServicesTestKit.h"
#include "client/session/BattleGround.h"
#include "client/session/BattleResultManager.h"
#include "client/session/NetworkRPC.h"
#include "config/ConfigLibInterface.h"
#include "config/TableTsv.h"
#include "scene/agents/QelAILibVornAgent_Player.h"
#include "scene/assets/QelStage.h"
#include "simulation/state/QelBrainData_Player.h"

namespace {

// A room player's detail as its nickname's parts give it.
RoomnetLogic::LinkorPlayerDetail D(std::string uid, std::string name, std::string avatar, std::string trophies, std::string candy) {
  // Each field is set by itself instead of splitting one joined nickname, so a case can combine
  // any parts, an empty name among them.
  RoomnetLogic::LinkorPlayerDetail d;
  d.userId = std::move(uid);
  d.nickName = std::move(name);
  d.avatar = std::move(avatar);
  d.strophyNum = std::move(trophies);
  d.scandyNumToday = std::move(candy);
  return d;
}

// Pack encodes the tables with this key and SetUp hands the same key to the config library; the
// two must agree or the tables can't be read back.
const TableKey kKey = {0x0BADF00Du, 0x12345678u, 0x9ABCDEF0u, 0x0F1E2D3Cu};

// Turns tab-separated text into the encoded bytes the config library asks for. A parse error is
// reported with EXPECT, which doesn't stop, so the encoder still runs on whatever was parsed.
std::vector<std::uint8_t> Pack(const std::string& tsv) {
  TsvTable t;
  std::string error;
  EXPECT_TRUE(ParseTsv(tsv, t, error)) << error;
  return EncodeTableFile(t.m_Rows, t.m_Columns, t.m_Cells, kKey);
}

// A player record as the simulation's final ranking hands it over.
std::unique_ptr<QelBrainData_Player> Player(const std::string& name, int brainId, int wins, int losses, int gold) {
  // The shared const data must exist before SetSpawnStruct is called on it. The name passed in is
  // a user id in these tests; the shown name comes from the room detail with that id.
  auto p = std::make_unique<QelBrainData_Player>();
  p->m_ConstData = std::make_shared<QelBrainConstData>();
  QelSpawnStruct spawn;
  spawn.m_Name = name;
  spawn.m_BrainId = brainId;
  spawn.m_TypeAI = eQelAIType::Player;
  p->m_ConstData->SetSpawnStruct(spawn);
  p->m_DynamicStruct.m_Wins = static_cast<std::int16_t>(wins);
  p->m_DynamicStruct.m_Loses = static_cast<std::int16_t>(losses);
  p->m_DynamicStruct.SetGold(gold);
  return p;
}

// Runs the result manager on two small league tables and a local NetworkRPC whose detail list each
// test fills. The singletons hold pointers and callbacks into this fixture, so TearDown has to
// detach them.
class SessionResults : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // Two leagues are enough: 1000 trophies reach level 3 with a cap of 140 candies a day, and
    // anything lower falls to level 1 with a cap of 100.
    m_Files["tLeague"] = Pack(
        "LeagueLv\tName\tIcon\tLeagueScore\tMaxSweetsPerDay\tFrame\tResetScore\tSeasonRewardGem\n"
        "1\tBronze\tIcon_1\t0\t100\tFrame_1\t0\t10\n"
        "3\tGold\tIcon_3\t1000\t140\tFrame_3\t0\t30\n");
    // Rewards are looked up by league level and rank together. Level 1 has a row for rank 2 only,
    // so the bronze cases below use that rank.
    m_Files["tLeagueReward"] = Pack(
        "LeagueLv\tRank\tScore\tSweets\tPlayerExp\n"
        "1\t2\t20\t16\t40\n"
        "3\t1\t40\t34\t70\n"
        "3\t2\t30\t28\t60\n");
    // The reset comes first so that no table read by an earlier test survives, then the key and
    // the byte source are set before anything reads a table.
    ConfigLibInterface::Reset();
    ConfigLibInterface& config = ConfigLibInterface::Instance();
    config.SetTableKey(kKey);
    config.SetBytesHandler([this](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
      const auto it = m_Files.find(name);
      if (it == m_Files.end()) return std::nullopt;
      return it->second;
    });
    // This is the local player's id; the row for user 101 is the one expected to carry IsFriend.
    CommonManager::Instance().SetUid(101);
    BattleResultManager::Instance().Reset();
    BattleResultManager::Instance().m_BattleType = BattleType::Pvp;
    NetworkRPC::SetInstance(&m_Rpc);
  }
  // The RPC pointer and the bytes handler refer to members of this fixture, so both are cleared
  // while those members still exist. The base class goes last, mirroring SetUp.
  void TearDown() override {
    NetworkRPC::SetInstance(nullptr);
    BattleResultManager::Instance().Reset();
    ConfigLibInterface::Instance().SetBytesHandler(nullptr);
    ConfigLibInterface::Reset();
    ServicesTest::TearDown();
  }
  // Rows are keyed by rank counted from 1. The lookup uses at, so a missing rank throws and fails
  // the test instead of yielding an empty row.
  const BattlePlayData& Row(int rank) { return BattleResultManager::Instance().m_BattlePlayData.at(rank); }

  std::map<std::string, std::vector<std::uint8_t>> m_Files;
  NetworkRPC m_Rpc;
};

TEST_F(SessionResults, RowsTakeTheNicknamePartsAndTheLeagueRewards) {
  struct Case {
    const char* m_Why;
    RoomnetLogic::LinkorPlayerDetail m_Detail;
    int m_Rank;
    std::string m_Name, m_Avatar;
    int m_League, m_CandyToday, m_Candy, m_Score, m_Exp;
  };
  // Candy is the smaller of the league's reward and the room left today: gold rank 1 pays 34, but
  // 140 - 130 leaves 10. At 150 of 140 the result is 0, not -10. A text such as " 5" counts as no
  // number because of its leading space.
  const Case cases[] = {
      {"gold league, rank 1, 130 of 140 candy today: 10 left", D("101", "Ada", "4", "1000", "130"), 1, "Ada", "4", 1000, 130, 10, 40, 70},
      {"rank 2, room left under the cap", D("102", "Bob", "2", "1200", "0"), 2, "Bob", "2", 1200, 0, 28, 30, 60},
      {"daily cap reached: no candy", D("103", "Cy", "1", "1000", "140"), 1, "Cy", "1", 1000, 140, 0, 40, 70},
      {"beyond the cap: no candy", D("104", "Di", "1", "1000", "150"), 1, "Di", "1", 1000, 150, 0, 40, 70},
      {"no name part: Player + brain id", D("3", "", "7", "0", "0"), 2, "Player3", "7", 0, 0, 16, 20, 40},
      {"parts that are no numbers read as 0", D("105", "Ed", "x7", "lots", " 5"), 2, "Ed", "0", 0, 0, 16, 20, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_Why);
    BattleResultManager& results = BattleResultManager::Instance();
    // Reset drops the rows but keeps the battle type: rewards are still expected after it,
    // although Pvp was set once in SetUp.
    results.Reset();
    m_Rpc.m_PlayerDetailList = {c.m_Detail};
    // The brain id 3 is what turns an empty name part into "Player3".
    const auto player = Player(c.m_Detail.userId, 3, 5, 9, 42);
    // The position passed in counts from 0 while the row is stored under the rank, so rank 1 goes
    // in as 0.
    ASSERT_TRUE(results.addPlayerBattleResult(*player, c.m_Rank - 1));
    const BattlePlayData& row = Row(c.m_Rank);
    EXPECT_EQ(row.Name, c.m_Name);
    EXPECT_EQ(row.Avatar, c.m_Avatar);
    EXPECT_EQ(row.LeagueScore, c.m_League);
    EXPECT_EQ(row.HaveCandyNumToday, c.m_CandyToday);
    EXPECT_EQ(row.CamdyReward, c.m_Candy);
    EXPECT_EQ(row.ScoreReward, c.m_Score);
    EXPECT_EQ(row.Exp, c.m_Exp);
    EXPECT_EQ(row.RankNum, c.m_Rank);
    // Rounds are the wins and losses added up: 5 + 9 = 14.
    EXPECT_EQ(row.RoundNum, 14);
    EXPECT_EQ(row.winNum, 5);
    EXPECT_EQ(row.LostNum, 9);
    EXPECT_EQ(row.Gold, 42);
    EXPECT_TRUE(row.IsBattleOver);
    EXPECT_EQ(row.Uid, std::string(c.m_Detail.userId) == "3" ? 3 : std::stoi(c.m_Detail.userId));
  }
}

TEST_F(SessionResults, FriendAndOfflineMatchesGiveNoRewardsAndOneRowPerRank) {
  BattleResultManager& results = BattleResultManager::Instance();
  m_Rpc.m_PlayerDetailList = {D("101", "Ada", "4", "1000", "0"), D("-77", "Bot", "3", "200", "0"), D("555", "Zed", "1", "90", "0")};
  for (BattleType type : {BattleType::FriendAttack, BattleType::Pve}) {
    results.m_BattleType = type;
    results.Reset();
    const auto me = Player("101", 1, 1, 0, 3);
    const auto bot = Player("-77", 2, 0, 1, 0);
    ASSERT_TRUE(results.addPlayerBattleResult(*me, 0));
    ASSERT_TRUE(results.addPlayerBattleResult(*bot, 1));
    // Ada's detail says 1000 trophies and no candy today, which would earn rewards in a random
    // room. The zeros, the league score's included, therefore come from the battle type.
    for (int rank : {1, 2}) {
      EXPECT_EQ(Row(rank).ScoreReward, 0);
      EXPECT_EQ(Row(rank).CamdyReward, 0);
      EXPECT_EQ(Row(rank).LeagueScore, 0);
      EXPECT_EQ(Row(rank).Exp, 0);
    }
    EXPECT_EQ(Row(1).Name, "Ada");
    EXPECT_TRUE(Row(1).IsFriend);  // the own uid
    EXPECT_FALSE(Row(2).IsFriend);
    EXPECT_EQ(Row(2).Uid, -77);
    // A rank already taken keeps its row.
    const auto other = Player("555", 3, 9, 9, 9);
    EXPECT_FALSE(results.addPlayerBattleResult(*other, 0));
    EXPECT_EQ(Row(1).Name, "Ada");
  }
  // Without the network object the nickname's parts and the rewards stay unset.
  NetworkRPC::SetInstance(nullptr);
  // Back to Pvp, so the zero score below is due to the missing network object and not to the
  // battle type. The name stays empty too, without falling back to "Player1".
  results.m_BattleType = BattleType::Pvp;
  results.Reset();
  const auto me = Player("101", 1, 1, 0, 3);
  ASSERT_TRUE(results.addPlayerBattleResult(*me, 0));
  EXPECT_EQ(Row(1).Name, "");
  EXPECT_EQ(Row(1).Avatar, "");
  EXPECT_EQ(Row(1).ScoreReward, 0);
}

TEST_F(SessionResults, TheBoardsCardsComeInBoardOrderAndTheSampleHasEightRows) {
  BattleResultManager& results = BattleResultManager::Instance();
  m_Rpc.m_PlayerDetailList = {D("101", "Ada", "4", "1000", "0")};
  auto me = Player("101", 1, 1, 0, 3);
  // Two different cards at different levels, so a swapped order or a lost level would show.
  me->m_DynamicStruct.m_BoardUnitInfoList = std::vector<QelDynamicBrainStruct_Player::UnitInfo>{
      {QelBrainInfo{}, CardInfo(1004, 2), 1, 1}, {QelBrainInfo{}, CardInfo(2001, 1), 3, 0}};
  ASSERT_TRUE(results.addPlayerBattleResult(*me, 0));
  ASSERT_EQ(Row(1).CardData.size(), 2u);
  EXPECT_EQ(Row(1).CardData[0].Id, 1004);
  EXPECT_EQ(Row(1).CardData[0].Lv, 2);
  EXPECT_EQ(Row(1).CardData[1].Id, 2001);

  std::map<int, BattlePlayData> shown;
  // The view hook is static and writes to a local map, so it is emptied again before that map goes
  // out of scope.
  BattleResultManager::OpenResultView = [&shown](const std::map<int, BattlePlayData>& rows) { shown = rows; };
  // The sample replaces what was there: rank 1 held Ada until now and must read "Play1"
  // afterwards.
  results.OnTestBattleResult();
  results.ShowBattleResult();
  BattleResultManager::OpenResultView = {};
  ASSERT_EQ(shown.size(), 8u);
  // Rank 1 is the one sample row whose battle still runs; ranks 2 to 8 are checked as over in the
  // loop.
  EXPECT_FALSE(shown.at(1).IsBattleOver);
  for (int i = 1; i <= 8; ++i) {
    const BattlePlayData& row = shown.at(i);
    EXPECT_EQ(row.Name, "Play" + std::to_string(i));
    EXPECT_EQ(row.CardData.size(), 10u);
    // The first card's id shifts with the rank, from 2000 in row 1 to 2007 in row 8, so rows can
    // be told apart.
    EXPECT_EQ(row.CardData[0].Id, 1999 + i);
    EXPECT_GE(row.LeagueScore, 1);
    EXPECT_LE(row.LeagueScore, 9999);
    EXPECT_LE(row.ScoreReward, row.LeagueScore);
    EXPECT_GE(row.HaveCandyNumToday, 1);
    EXPECT_LE(row.HaveCandyNumToday, 19);
    if (i > 1) {
      EXPECT_TRUE(row.IsBattleOver);
    }
  }
}

TEST(SessionGrounds, OnlyTheWatchedPlayersGroundShowsAndAnIdWithoutOneChangesNothing) {
  plat::Engine engine;
  plat::GameObject& root = engine.CreateObject("BattleGround");
  // The object stays inactive while the list is filled, so the component finds its grounds
  // complete when it is activated.
  root.SetActive(false);
  BattleGround& grounds = root.AddComponent<BattleGround>();
  for (int i = 1; i <= 4; ++i) {
    plat::GameObject& g = engine.CreateObject("Ground_" + std::to_string(i));
    g.GetTransform().SetParent(&root.GetTransform());
    grounds.InstanceList.emplace_back(&g);
  }
  grounds.InstanceList.emplace_back();  // an empty entry is left alone
  root.SetActive(true);
  ASSERT_EQ(BattleGround::Instance(), &grounds);
  // Everything went under the stage.
  ASSERT_NE(QelStage::Instance(), nullptr);
  EXPECT_EQ(root.GetTransform().Parent(), &QelStage::Instance()->StageTransform());
  EXPECT_EQ(grounds.InstanceList[2]->GetTransform().Parent(), &QelStage::Instance()->StageTransform());

  // Ids count from 1, so id 3 is the entry at index 2.
  EXPECT_EQ(grounds.Get(3), grounds.InstanceList[2].Get());
  grounds.EnableOnlyThisOne(3);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(grounds.InstanceList[i]->ActiveSelf(), i == 2) << i;
  // 0 and -1 lie below the range, 5 is the empty entry and 9 is past the list's end. All give
  // null, and the ground shown before stays on.
  for (long long id : {0LL, 5LL, 9LL, -1LL}) {
    EXPECT_EQ(grounds.Get(id), nullptr) << id;
    grounds.EnableOnlyThisOne(id);
    EXPECT_TRUE(grounds.InstanceList[2]->ActiveSelf()) << id;
  }
  // The grounds now hang under the stage, so destroying it takes them along and must clear the
  // static instance, leaving no stale pointer behind.
  engine.DestroyNow(&QelStage::Instance()->GetGameObject());
  EXPECT_EQ(BattleGround::Instance(), nullptr);
}

}  // namespace
