// Parsing of the round table.
#include "config/TableRound.h"

#include "config/DataDefine.h"

// Reads the round table into a map keyed by round number and serves single rounds from it. The
// constructor starts Load(), ParseData fills the map from m_Raw, and GetRoundData only searches
// it.
TableRound::TableRound() { Load(); }

// Clears the map before reading, so pointers handed out earlier by GetRoundData end with the old
// rows.
void TableRound::ParseData() {
  const RawTable& raw = *m_Raw;
  m_dicRound.clear();
  for (int r = 0; r < raw.Rows(); ++r) {
    TableRoundStruct s;
    s.m_Round = raw.GetInt(r, DataDefine::Round_Round_Round);
    s.m_Opponent = raw.GetStr(r, DataDefine::Round_Round_Opponent);
    s.m_BaseGold = raw.GetInt(r, DataDefine::Round_Round_BaseGold);
    s.m_WinGold = raw.GetInt(r, DataDefine::Round_Round_WinGold);
    s.m_Damage = raw.GetInt(r, DataDefine::Round_Round_Damage);
    // This field and the next are 16 bits wide, so they are read with GetShort and not GetInt.
    s.m_TimePickupCard = raw.GetShort(r, DataDefine::Round_Round_TimePickUpCard);
    s.m_DropItem = raw.GetShort(r, DataDefine::Round_Round_ItemIfDrop);
    s.m_ItemQualityDrop_1 = raw.GetInt(r, DataDefine::Round_Round_Quality1Drop);
    s.m_ItemQualityDrop_2 = raw.GetInt(r, DataDefine::Round_Round_Quality2Drop);
    s.m_ItemQualityDrop_3 = raw.GetInt(r, DataDefine::Round_Round_Quality3Drop);
    s.m_ItemQualityDrop_4 = raw.GetInt(r, DataDefine::Round_Round_Quality4Drop);
    s.m_MaxRoundTime = raw.GetFloat(r, DataDefine::Round_Round_MaxRoundTime);
    // The first row of a round stays in the map; a later one with the same number is reported on
    // its round column.
    if (!m_dicRound.emplace(s.m_Round, std::make_unique<TableRoundData>(s)).second) {
      raw.Fail(r, DataDefine::Round_Round_Round, "repeated round " + std::to_string(s.m_Round));
    }
  }
}

// Uses find, so asking for an unknown round adds nothing to the map.
const TableRoundData* TableRound::GetRoundData(int iRound) const {
  const auto it = m_dicRound.find(iRound);
  return it == m_dicRound.end() ? nullptr : it->second.get();
}
