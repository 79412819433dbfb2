// The round table "tRound": per round, the opponent, gold and damage, item tier weights, times.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "config/Table.h"

struct TableRoundStruct {
  std::int32_t m_Round = 0;
  // "0" against another player; else monsters "x,z|unitId" separated by '#'.
  std::string m_Opponent;
  std::int32_t m_BaseGold = 0;
  std::int32_t m_WinGold = 0;
  std::int32_t m_Damage = 0;
  std::int16_t m_TimePickupCard = 0;
  std::int16_t m_DropItem = 0;
  std::int32_t m_ItemQualityDrop_1 = 0;
  std::int32_t m_ItemQualityDrop_2 = 0;
  std::int32_t m_ItemQualityDrop_3 = 0;
  std::int32_t m_ItemQualityDrop_4 = 0;
  float m_MaxRoundTime = 0;
};

class TableRoundData : public TableData<TableRoundStruct> {
 public:
  explicit TableRoundData(const TableRoundStruct& record) : TableData(record) {}
};

class TableRound : public Table {
 public:
  TableRound();
  std::string GetFileName() const override { return "tRound"; }
  // nullptr when absent.
  const TableRoundData* GetRoundData(int iRound) const;

 protected:
  void ParseData() override;

 private:
  std::map<int, std::unique_ptr<TableRoundData>> m_dicRound;
};
