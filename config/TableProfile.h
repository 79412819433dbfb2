// The profile tables outside matches: leagues "tLeague", league rewards "tLeagueReward",
// avatars "tAvatar", gem shop products "tPayment", and "tPlayer" whose rows are not read.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/Table.h"

// Declares the typed tables that hold game data used outside matches. Each table derives from
// Table, names its source through GetFileName and fills its own container in ParseData, which the
// constructor sets off through Load(). Records are wrapped in a TableData subclass and held by
// unique_ptr, except in the player table, which stores them by value. Callers get const references
// or plain pointers into these containers, so a result must not outlive its table or a new
// ParseData run.
class TableLeague : public Table {
 public:
  struct TableLeagueStruct {
    // Key of the map, so it has to be unique among the rows.
    std::int32_t m_Level = 0;
    std::string m_Name;
    std::string m_Icon;
    std::string m_Frame;
    std::int32_t m_LeagueScore = 0;
    std::int32_t m_MaxSweetsPerDay = 0;
    std::int32_t m_SeasonRewardGem = 0;
  };
  class TableLeagueData : public TableData<TableLeagueStruct> {
   public:
    explicit TableLeagueData(const TableLeagueStruct& record) : TableData(record) {}
  };
  using LeagueMap = std::map<int, std::unique_ptr<TableLeagueData>>;

  TableLeague();
  std::string GetFileName() const override { return "tLeague"; }
  // Iterates in ascending level order, whatever the order of the rows in the file.
  const LeagueMap& GetleagueTable() const { return m_Table; }

 protected:
  void ParseData() override;

 private:
  LeagueMap m_Table;
};

class TableLeagueReward : public Table {
 public:
  // One reward for a league and a rank in it; the two together must be unique, since they form the
  // map key.
  struct TableLeagueRewardStruct {
    std::int32_t m_LeagueLv = 0;
    std::int32_t m_Rank = 0;
    std::int32_t m_Score = 0;
    std::int32_t m_Sweets = 0;
    std::int32_t m_Exp = 0;
  };
  class TableLeagueRewardData : public TableData<TableLeagueRewardStruct> {
   public:
    explicit TableLeagueRewardData(const TableLeagueRewardStruct& record) : TableData(record) {}
  };
  // Keyed by league level + "_" + rank, e.g. "2_8".
  using RewardMap = std::map<std::string, std::unique_ptr<TableLeagueRewardData>>;

  TableLeagueReward();
  std::string GetFileName() const override { return "tLeagueReward"; }
  // The keys are text and sort as text: "2_10" comes before "2_8". Look rewards up by key and do
  // not rely on iteration for rank order.
  const RewardMap& GetleagueRewardTable() const { return m_Table; }

 protected:
  void ParseData() override;

 private:
  RewardMap m_Table;
};

class TableAvatar : public Table {
 public:
  struct TableAvatarStruct {
    // Key of the avatar map; a second row with the same number is reported as a failure.
    std::int32_t m_Idx = 0;
    std::string m_Name;
    std::string m_Icon;
    std::int32_t m_RewardType = 0;  // above 0: granted by level-ups; 10: the first gift
  };
  class TableAvatarData : public TableData<TableAvatarStruct> {
   public:
    explicit TableAvatarData(const TableAvatarStruct& record) : TableData(record) {}
  };
  using AvatarMap = std::map<int, std::unique_ptr<TableAvatarData>>;

  TableAvatar();
  std::string GetFileName() const override { return "tAvatar"; }
  const AvatarMap& GetAvatarTable() const { return m_Table; }
  // Number of rows with a reward type above 0, counted once while parsing.
  int LvUpAvatarCount() const { return m_iLvUpAvatarCount; }

  // The last row of the file whose reward type is 10; nullptr when none.
  const TableAvatarData* m_FirstGiftAvatar = nullptr;

 protected:
  void ParseData() override;

 private:
  std::int32_t m_iLvUpAvatarCount = 0;
  AvatarMap m_Table;
};

// Keeps products in a vector and not in a map, because file order matters to callers and neither
// the number nor the id is checked for repeats.
class TablePayment : public Table {
 public:
  struct TablePaymentStruct {
    std::int32_t m_No = 0;
    std::string m_Id;
    std::string m_Name;
    std::int32_t m_Gem = 0;
    // True for any cell value other than 0.
    bool m_FirstPurchase = false;
    // Kept as the number from the cell, not reduced to a flag like m_FirstPurchase.
    std::int32_t m_Hot = 0;
    std::int32_t m_Bonus = 0;
  };
  class TablePaymentData : public TableData<TablePaymentStruct> {
   public:
    explicit TablePaymentData(const TablePaymentStruct& record) : TableData(record) {}
  };

  TablePayment();
  std::string GetFileName() const override { return "tPayment"; }
  // Rows in file order.
  const std::vector<const TablePaymentData*>& GetPaymentDataList() const { return m_View; }
  const TablePaymentData* GetPaymentData(const std::string& id) const;
  // Searches by m_No, not by position in the list; nullptr when no row has that number.
  const TablePaymentData* GetPaymentData(int productNo) const;

 protected:
  void ParseData() override;

 private:
  // Owns the records. m_View holds plain pointers to the same records in the same order, so both
  // must be changed together.
  std::vector<std::unique_ptr<TablePaymentData>> m_Table;
  std::vector<const TablePaymentData*> m_View;
};

class TablePlayer : public Table {
 public:
  struct TablePlayerStruct {};
  class TablePlayerData : public TableData<TablePlayerStruct> {
   public:
    explicit TablePlayerData(const TablePlayerStruct& record) : TableData(record) {}
  };

  TablePlayer();
  std::string GetFileName() const override { return "tPlayer"; }
  // No level has rows: throws std::out_of_range.
  const std::vector<TablePlayerData>& GetPlayerData(int level) const;

 protected:
  void ParseData() override;

 private:
  std::map<int, std::vector<TablePlayerData>> m_Table;
};
