// The typed tables: each table's parsing rules, lookups and error texts, and the lazy loading
// of the access point.
#include <gtest/gtest.h>

#include "config/DataDefine.h"
#include "config/tests/TableFixture.h"

namespace {

// Runs the typed tables through the access point as a program would: a test puts TSV text into the
// fixture, and the first getter call reads, deciphers and parses it. Loaded tables are kept, so
// new text for a table takes effect after a failed load or a Reset, not after a successful one.
// The expected values come from the fixture files or from rows built by Tsv, and error lines are
// looked up in the fixture's m_Errors. The tables differ in how strict they are about duplicates
// and missing rows, and the tests pin this down per table.
bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// A TSV with the given column count whose rows set only the named columns.
std::string Tsv(const std::string& table, const std::vector<std::map<int, std::string>>& rows) {
  // The header comes from the library's own column list, so the numbers used as keys in the rows
  // are positions in that list.
  const auto* names = DataDefine::ColumnNames(table);
  std::string text;
  for (std::size_t c = 0; c < names->size(); ++c) {
    if (c) text += '\t';
    text += (*names)[c];
  }
  text += "\n";
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < names->size(); ++c) {
      const auto it = row.find(static_cast<int>(c));
      if (c) text += '\t';
      // An unnamed column still gets its tab and an empty cell, because ParseTsv refuses a row
      // with fewer cells than the header.
      if (it != row.end()) text += it->second;
    }
    text += "\n";
  }
  return text;
}

}  // namespace

class TablesTest : public ConfigFixture {};

TEST_F(TablesTest, AccessPointLoadsOnceAndRetriesAfterAFailure) {
  EXPECT_THROW(Config().GetTableUnit(), TableLoadError);  // no file yet
  AddFixture("tUnit");
  TableUnit& first = Config().GetTableUnit();
  EXPECT_EQ(&first, &Config().GetTableUnit());
  // The failed first attempt and the one that succeeded. The repeated getter call adds no read,
  // and the failure was not remembered.
  EXPECT_EQ(m_Reads["tUnit"], 2);
  ConfigLibInterface::Reset();
  EXPECT_NE(&ConfigLibInterface::Instance(), nullptr);
}

TEST_F(TablesTest, NoKeyOrNoReaderFailsTheLoad) {
  AddFixture("tUnit");
  // The key is static in RawTable and not part of the access point. Setting it again lets the
  // second half fail for the missing reader alone.
  RawTable::m_TableKey.reset();
  EXPECT_THROW(Config().GetTableUnit(), TableLoadError);
  Config().SetTableKey(TestKey());
  Config().SetBytesHandler(nullptr);
  EXPECT_THROW(Config().GetTableUnit(), TableLoadError);
}

TEST_F(TablesTest, UnitRowsLevelsPoolsAndLowHigh) {
  AddFixture("tUnit");
  TableUnit& units = Config().GetTableUnit();
  const auto& rows17 = units.GetUnitData(17);
  ASSERT_EQ(rows17.size(), 3u);
  for (int lv = 1; lv <= 3; ++lv) {
    ASSERT_NE(units.GetUnitData(17, lv), nullptr);
    EXPECT_EQ(units.GetUnitData(17, lv)->Ref().m_Level, lv);
    // Rows are sorted by level, so for an id with levels 1 to 3 level lv stands at index lv - 1.
    EXPECT_EQ(rows17[static_cast<std::size_t>(lv - 1)]->Ref().m_Level, lv);
  }
  const auto& u1 = units.GetUnitData(17, 1)->Ref();
  EXPECT_EQ(u1.m_PhysicPower_Low, 30.0f);
  EXPECT_EQ(u1.m_PhysicPower_High, 45.0f);
  EXPECT_EQ(units.GetUnitData(17, 2)->Ref().m_PhysicPower_High, 30.0f);  // "30"
  EXPECT_EQ(units.GetUnitData(9, 1)->Ref().m_PhysicPower_Low, 0.0f);     // "#45"
  EXPECT_EQ(units.GetUnitData(9, 1)->Ref().m_PhysicPower_High, 45.0f);
  EXPECT_EQ(units.GetUnitData(5, 1)->Ref().m_PhysicPower_High, 0.0f);    // ""
  EXPECT_EQ(u1.UnitSpec(), (std::vector<eUnitSpec>{eUnitSpec::Troll, eUnitSpec::Berserker}));
  EXPECT_EQ(units.GetUnitData(9, 1)->Ref().UnitSpec()[0], eUnitSpec::Demon);  // 356: low 8 bits
  EXPECT_EQ(u1.m_UnitType, eUnitType::Hunter);
  EXPECT_EQ(u1.m_SkillId, eSkillId::BladeFury);
  EXPECT_EQ(u1.m_PlayerHpDamage, 2);
  // Pool of quality 1: level-1 rows of weight >= 1, by id; not unit 8 (level 2) nor 5 (weight 0).
  std::vector<int> pool;
  for (const auto* row : units.GetUnitsByQuality(1)) pool.push_back(row->Ref().m_Id);
  // Sorted by id, while the id list below keeps the file order in which 17 comes before 9.
  EXPECT_EQ(pool, (std::vector<int>{9, 17}));
  EXPECT_TRUE(units.GetUnitsByQuality(4).empty());
  EXPECT_EQ(units.GetUnitIdList(), (std::vector<int>{17, 9, 5, 8}));
  EXPECT_EQ(units.GetUnitData(99999, 1), nullptr);
  EXPECT_TRUE(Contains(m_Errors, "Not found in unit table: 99999"));
  // A known id with an unknown level gives nullptr just as an unknown id does.
  EXPECT_EQ(units.GetUnitData(17, 4), nullptr);
}

TEST_F(TablesTest, UnitLoadFailures) {
  using Row = std::map<int, std::string>;
  // column is the cell the error must point at, or -1 when the fault lies between rows and not in
  // one cell. 40000 is an integer but above 32767, and in 3#x the low part is fine while the high
  // part fails.
  const struct {
    const char* name;
    std::vector<Row> rows;
    int column;
    const char* text;
  } cases[] = {
      {"duplicated level", {{{0, "17"}, {2, "1"}, {7, "2"}}, {{0, "17"}, {2, "1"}, {7, "2"}}}, -1, "duplicated level for unit17"},
      {"empty spec", {{{0, "1"}, {7, "1"}}}, DataDefine::Unit_Unit_Spec, "not a 32-bit integer"},
      {"trailing comma in spec", {{{0, "1"}, {2, "5,"}, {7, "1"}}}, DataDefine::Unit_Unit_Spec, "not a 32-bit integer"},
      {"cost beyond 16 bits", {{{0, "1"}, {2, "5"}, {7, "1"}, {26, "40000"}}}, DataDefine::Unit_Unit_Cost, "16-bit"},
      {"bad power", {{{0, "1"}, {2, "5"}, {7, "1"}, {18, "3#x"}}}, DataDefine::Unit_Unit_AtkPhysicPower, "not a number"},
  };
  for (const auto& c : cases) {
    // Replacing the file is enough between cases: a failed load leaves no table behind, so the
    // next getter call reads the new bytes.
    AddTsv("tUnit", Tsv("tUnit", c.rows));
    try {
      Config().GetTableUnit();
      ADD_FAILURE() << c.name;
    } catch (const TableLoadError& e) {
      EXPECT_EQ(e.Column(), c.column) << c.name;
      EXPECT_NE(e.Detail().find(c.text), std::string::npos) << c.name << ": " << e.what();
    }
  }
  // The duplicate is written to the error log as well as thrown.
  EXPECT_TRUE(Contains(m_Errors, "duplicated level for unit17"));
}

TEST_F(TablesTest, ModelNamesClampLevelsAndVariants) {
  AddFixture("tModelUnit");
  const TableModelData& models = Config().GetTableModelUnitData();
  // Level 0 is raised to 1, and 12 below is lowered to 11. An index of 3 or -1 lies outside the
  // two variants and falls back to the first.
  EXPECT_EQ(models.GetModelName("Card_17", 0, 0), "m17_a");
  EXPECT_EQ(models.GetModelName("Card_17", 1, 1), "m17_b");
  EXPECT_EQ(models.GetModelName("Card_17", 1, 3), "m17_a");
  EXPECT_EQ(models.GetModelName("Card_17", 1, -1), "m17_a");
  EXPECT_EQ(models.GetModelName("Card_17", 12, 0), "m17_11");
  EXPECT_EQ(models.GetModelName("Nope", 1, 0), "");
  EXPECT_EQ(models.GetMolelNum("Card_17", 1), 2);
  // Unlike GetModelName, the count does not clamp the level, so level 0 gives 0 although a name
  // can be had for it.
  EXPECT_EQ(models.GetMolelNum("Card_17", 0), 0);
  EXPECT_EQ(models.GetItemList(), (std::vector<std::string>{"Card_17"}));
  // The key k stands in two rows, and the load has to throw.
  AddTsv("tModelAmmo", "Name\nk\nk\n");
  EXPECT_THROW(Config().GetTableModelAmmoData(), TableLoadError);
}

TEST_F(TablesTest, SkillRowsDamageAndParameters) {
  AddFixture("tSkill");
  TableSkill& skills = Config().GetTableSkill();
  // A repeated skill and level is logged and skipped, whereas in the unit table a repeated level
  // stops the load.
  EXPECT_TRUE(Contains(m_Errors, "Duplicate skill config, ID : BladeFury Lv: 1"));
  const auto* s1 = Config().GetSkillData(eSkillId::BladeFury, 1);
  ASSERT_NE(s1, nullptr);
  const TableSkillStruct& r1 = s1->Ref();
  ASSERT_TRUE(r1.DamageRange.has_value());
  EXPECT_EQ((*r1.DamageRange)[0], 100.0f);  // the first row of a duplicate stays
  EXPECT_EQ((*r1.DamageRange)[1], 150.0f);
  EXPECT_EQ(r1.DamageType, eQelDamageElementType::Magical);
  EXPECT_EQ(r1.BuffStun, eStunType::StunWithEffect);
  EXPECT_TRUE(r1.BuffDisarm);  // column 17
  EXPECT_FALSE(r1.BuffMute);   // column 18
  EXPECT_EQ(r1.BuffMagicResist, 0.5f);
  EXPECT_EQ(r1.BuffPhysicResist, 0.25f);
  EXPECT_TRUE(r1.HasParam("BounceRadius"));
  EXPECT_EQ(r1.ParamTable->size(), 1u);  // "=5" and "NoEquals" add nothing
  EXPECT_EQ(r1.GetParamString("BounceRadius"), "2.5");
  EXPECT_EQ(r1.GetParamFloat("BounceRadius"), 2.5f);
  // The parameter exists but 2.5 is no integer, which is a different exception from the failed
  // assertion for a missing name.
  EXPECT_THROW(r1.GetParamInt("BounceRadius"), std::runtime_error);
  EXPECT_THROW(r1.GetParamFloat("Missing"), ConfigLib::AssertFailed);
  EXPECT_TRUE(Contains(m_Errors, "paramStr"));
  const TableSkillStruct copy = s1->Struct();
  // Struct() returns a copy, yet its parameter table holds the float parsed earlier through the
  // original row.
  EXPECT_EQ(copy.ParamTable->at("BounceRadius")->paramFloat, 2.5f);  // copies share the cache
  const auto& r2 = Config().GetSkillData(eSkillId::BladeFury, 2)->Ref();
  EXPECT_FALSE(r2.DamageRange.has_value());  // "null"
  EXPECT_EQ(r2.GetParamInt("Count"), 3);
  // The cell is cut at its first equals sign, so the value may contain more of them.
  EXPECT_EQ(r2.GetParamString("Expr"), "a=b");
  const auto& empty = Config().GetSkillData(eSkillId::TemplarHolyProtect, 1)->Ref();
  // An empty damage cell gives a range of two zeros, while the text null gives no range at all;
  // callers have to tell the two apart.
  ASSERT_TRUE(empty.DamageRange.has_value());
  EXPECT_EQ((*empty.DamageRange)[1], 0.0f);
  // Without parameters the table pointer stays null, and HasParam must still answer false.
  EXPECT_EQ(empty.ParamTable, nullptr);
  EXPECT_FALSE(empty.HasParam("X"));
  EXPECT_EQ(Config().GetSkillData(eSkillId::BladeFury, 3), nullptr);
  EXPECT_EQ(Config().GetSkillData(eSkillId::Doom, 1), nullptr);
  EXPECT_EQ(&skills.GetSkillIdsData(), &Config().GetSkillIds());
}

TEST_F(TablesTest, SkillLoadFailures) {
  // A range without its second part, a range whose first part is no number, and a parameter name
  // used in both column 26 and column 27.
  for (const auto& [damage, param] : std::vector<std::pair<std::string, std::string>>{{"100", ""}, {"a#1", ""}, {"", "X=1"}}) {
    std::map<int, std::string> row = {{0, "1001"}, {6, "1"}, {8, damage}, {26, param}};
    if (!param.empty()) row[27] = param;  // the same name twice in one row
    AddTsv("tSkill", Tsv("tSkill", {row}));
    EXPECT_THROW(Config().GetTableSkill(), TableLoadError) << damage << " " << param;
  }
  EXPECT_STREQ(SkillIdName(eSkillId::HeatSeekingMissileBullet), "HeatSeekingMissileBullet");
  // A number without a name is written as its digits, so messages about unknown skills stay
  // readable.
  EXPECT_EQ(SkillIdText(static_cast<eSkillId>(77)), "77");
}

TEST_F(TablesTest, ItemsSynergiesRounds) {
  AddFixture("tItems");
  AddFixture("tSynergy");
  // The file has 2500 here, which is not a known skill: it becomes None and does not fail the
  // load.
  EXPECT_EQ(Config().GetItemData(1001)->Ref().SelfSkillId, eSkillId::None);  // 2500
  EXPECT_EQ(Config().GetItemData(3003)->Ref().SelfSkillId, eSkillId::ItemCleave);
  EXPECT_EQ(Config().GetItemData(4242), nullptr);
  // Ids keep the order of the file, so 3003 stands before 1002.
  EXPECT_EQ(Config().GetAllItemIds(), (std::vector<int>{1001, 3003, 1002}));
  ASSERT_EQ(Config().GetItemsByTier(1).size(), 2u);
  EXPECT_EQ(Config().GetItemsByTier(1)[1]->Ref().m_Id, 1002);
  EXPECT_TRUE(Config().GetItemsByTier(4).empty());

  const auto& troll = Config().GetSynergyData(eUnitSpec::Troll)->Ref();
  EXPECT_EQ(troll.m_TierRequiredNum, (std::vector<std::int32_t>{4, 6}));
  // One inner list per parameter. Their lengths may differ: the first has a value for both tiers,
  // the second a single one.
  EXPECT_EQ(troll.m_SynergyParas, (std::vector<std::vector<float>>{{0.2f, 0.4f}, {15.0f}}));
  EXPECT_EQ(troll.m_Type, eUnitSpecType::Spec);
  EXPECT_EQ(troll.m_SkillId, eSkillId::ShamanHex);
  EXPECT_TRUE(Config().GetSynergyData(eUnitSpec::Templar)->Ref().m_TierRequiredNum.empty());
  EXPECT_EQ(Config().GetSynergyData(eUnitSpec::Elf), nullptr);

  AddTsv("tRound", Tsv("tRound", {{{0, "1"}, {1, "2,3|10001#4,3|10001"}, {9, "30"}, {11, "45.5"}}, {{0, "2"}, {1, "0"}}}));
  // The opponent text is stored as it stands, with its separators; the load does not split or
  // check it.
  EXPECT_EQ(Config().GetRoundData(1)->Ref().m_Opponent, "2,3|10001#4,3|10001");
  EXPECT_EQ(Config().GetRoundData(1)->Ref().m_MaxRoundTime, 45.5f);
  EXPECT_EQ(Config().GetRoundData(3), nullptr);
}

TEST_F(TablesTest, ItemSynergyRoundLoadFailures) {
  const struct {
    const char* table;
    std::vector<std::map<int, std::string>> rows;
  } cases[] = {
      {"tItems", {{{0, "1"}}, {{0, "1"}}}},
      {"tSynergy", {{{0, "3"}}, {{0, "3"}}}},
      {"tSynergy", {{{0, "3"}, {5, "2"}, {6, "0.1||0.3"}}}},
      {"tSynergy", {{{0, "3"}, {7, "2"}}}},
      {"tRound", {{{0, "1"}}, {{0, "1"}}}},
      {"tRound", {{{0, "1"}, {9, "x"}}}},
  };
  // Several cases use the same table again, which works because a failed load is not kept.
  for (const auto& c : cases) {
    AddTsv(c.table, Tsv(c.table, c.rows));
    const std::string table = c.table;
    // The getters return different types, so the branches are cast to void to give the conditional
    // one common type.
    EXPECT_THROW(table == "tItems" ? (void)Config().GetTableItem()
                 : table == "tSynergy" ? (void)Config().GetTableSynergy() : (void)Config().GetTableRound(),
                 TableLoadError) << table;
  }
}

TEST_F(TablesTest, PlayerAndAccountLevels) {
  AddFixture("tPlayerLv");
  // Level 2 begins at 2 and level 3 at 6. Values below the first threshold, even negative ones,
  // give level 1, and values beyond the last give the highest level.
  for (const auto& [exp, lv] : std::vector<std::pair<int, int>>{{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {5, 2}, {6, 3}, {100, 3}}) {
    EXPECT_EQ(Config().GetLvDataByExp(exp).Ref().m_Lv, lv) << exp;
  }
  EXPECT_EQ(Config().GetPlayerMaxLv(), 3);
  EXPECT_EQ(Config().GetLvDataByLv(4), nullptr);
  const auto& lv2 = *Config().GetLvDataByLv(2);
  // The seed is compared with running totals, and each bound belongs to the lower result: 50 still
  // gives 1, and 51 goes straight to 3. Past 100 no entry is left, so 101 fails the assertion.
  EXPECT_EQ(lv2.GetLottery(50), 1);
  EXPECT_EQ(lv2.GetLottery(51), 3);
  EXPECT_EQ(lv2.GetLottery(100), 3);
  EXPECT_THROW(lv2.GetLottery(101), ConfigLib::AssertFailed);
  EXPECT_TRUE(Contains(m_Errors, "Seed out of range : 101"));

  // The rows are out of order on purpose of the lookup: level 2 comes first, yet 10 must find
  // level 2 and the maximum must be 3. In the last column 1 means true, while 2 and an empty cell
  // mean false.
  AddTsv("tAccountLv", "Lv\tExp\tAvatarGacha\n2\t10\t1\n1\t0\t2\n3\t30\t\n");
  EXPECT_EQ(Config().GetAccountLvByExp(10), 2);
  EXPECT_EQ(Config().GetAccountMaxLv(), 3);
  EXPECT_TRUE(Config().GetAccountLvData(2)->Ref().m_HaveGacha);
  EXPECT_FALSE(Config().GetAccountLvData(1)->Ref().m_HaveGacha);
  EXPECT_FALSE(Config().GetAccountLvData(3)->Ref().m_HaveGacha);

  // Drops the player levels loaded above; otherwise the header-only text would never be read. The
  // key and the reader set in SetUp must still serve the new instance.
  ConfigLibInterface::Reset();
  AddTsv("tPlayerLv", "PlayerLv\n");
  // With no rows there is no lowest level to fall back on, so the lookup throws, while the maximum
  // level is reported as -1.
  EXPECT_THROW(ConfigLibInterface::Instance().GetLvDataByExp(0), std::out_of_range);
  EXPECT_EQ(ConfigLibInterface::Instance().GetPlayerMaxLv(), -1);
}

TEST_F(TablesTest, LeaguesAvatarsPaymentsPlayer) {
  AddTsv("tLeagueReward", Tsv("tLeagueReward", {{{0, "2"}, {1, "8"}, {2, "-5"}}, {{0, "2"}, {1, "1"}, {2, "9"}}}));
  const auto& rewards = Config().GetTableLeagueReward().GetleagueRewardTable();
  // The key joins the first two columns with an underscore, so rows that share the first value do
  // not collide.
  ASSERT_EQ(rewards.count("2_8"), 1u);
  EXPECT_EQ(rewards.at("2_8")->Ref().m_Score, -5);
  AddTsv("tLeague", Tsv("tLeague", {{{0, "1"}, {5, "frame1"}}, {{0, "1"}}}));
  // Here the key is the first column alone, and the two rows with 1 make the load fail.
  EXPECT_THROW(Config().GetTableLeague(), TableLoadError);

  AddFixture("tAvatar");
  TableAvatar& avatars = Config().GetTableAvatar();
  EXPECT_EQ(avatars.LvUpAvatarCount(), 3);
  ASSERT_NE(avatars.m_FirstGiftAvatar, nullptr);
  EXPECT_EQ(avatars.m_FirstGiftAvatar->Ref().m_Idx, 4);  // the last row of type 10

  AddTsv("tPayment", Tsv("tPayment", {{{0, "1"}, {1, "gem_s"}, {4, "0"}}, {{0, "2"}, {1, "gem_l"}, {4, "2"}}}));
  TablePayment& pay = Config().GetTablePayment();
  ASSERT_EQ(pay.GetPaymentDataList().size(), 2u);
  // The flag is true for 2, whereas the flag of the account levels accepts 1 but not 2.
  EXPECT_TRUE(pay.GetPaymentData("gem_l")->Ref().m_FirstPurchase);
  // The integer overload looks up the id in the first column, not a position: 1 finds gem_s, the
  // first row.
  EXPECT_FALSE(pay.GetPaymentData(1)->Ref().m_FirstPurchase);
  EXPECT_EQ(pay.GetPaymentData("none"), nullptr);

  AddTsv("tPlayer", "Column0\n\n");
  // An unknown id throws here, where most of the lookups above return nullptr, so callers cannot
  // test the result instead.
  EXPECT_THROW(Config().GetTablePlayer().GetPlayerData(1), std::out_of_range);
}
