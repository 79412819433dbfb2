// The player level table "tPlayerLv" (in-match levels, board size, card quality weights) and
// the account level table "tAccountLv".
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/Table.h"

class TablePlayerLv : public Table {
 public:
  struct TablePlayerLvStruct {
    std::int32_t m_Lv = 0;
    std::int32_t m_Exp = 0;
    std::int32_t m_ChessNum = 0;
    std::int32_t m_QualityDrop_1 = 0;
    std::int32_t m_QualityDrop_2 = 0;
    std::int32_t m_QualityDrop_3 = 0;
    std::int32_t m_QualityDrop_4 = 0;
    std::int32_t m_QualityDrop_5 = 0;
  };
  class TablePlayerLvData : public TableData<TablePlayerLvStruct> {
   public:
    explicit TablePlayerLvData(const TablePlayerLvStruct& record) : TableData(record) {}
    // The quality (1..5) at which the running sum of the weights reaches the seed; asserts
    // "Seed out of range : " + seed above 100; 0 when the weights do not reach the seed.
    int GetLottery(int iSeed) const;
  };

  TablePlayerLv();
  std::string GetFileName() const override { return "tPlayerLv"; }

  // The row before the first row whose threshold is above the experience, at least the first
  // row; the last row when none is above. Throws std::out_of_range on a table without rows.
  const TablePlayerLvData& GetLvDataByExp(int iExp) const;
  // The first row of that level; nullptr when none.
  const TablePlayerLvData* GetLvDataByLv(int lv) const;
  int GetMaxLv() const { return m_PlayerMaxLv; }

 protected:
  void ParseData() override;

 private:
  std::vector<std::unique_ptr<TablePlayerLvData>> m_listPlayerLv;
  std::int32_t m_PlayerMaxLv = -1;
};

class TableAccountLv : public Table {
 public:
  struct TableAccountLvStruct {
    std::int32_t m_Lv = 0;
    std::int32_t m_Exp = 0;
    bool m_HaveGacha = false;  // true exactly when the cell is the integer 1
  };
  class TableAccountLvData : public TableData<TableAccountLvStruct> {
   public:
    explicit TableAccountLvData(const TableAccountLvStruct& record) : TableData(record) {}
  };

  TableAccountLv();
  std::string GetFileName() const override { return "tAccountLv"; }

  // The account level for an experience total (rule of the player levels); throws
  // std::out_of_range on a table without rows.
  int GetAccountLvByExp(int iExp) const;
  const TableAccountLvData* GetAccountLvData(int iLv) const;
  int GetMaxLv() const { return m_iMaxLv; }

 protected:
  void ParseData() override;

 private:
  std::vector<std::unique_ptr<TableAccountLvData>> m_accountData;
  std::int32_t m_iMaxLv = 0;
};
