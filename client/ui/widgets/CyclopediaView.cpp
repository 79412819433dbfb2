// The encyclopaedia stand-in's order of units.
#include "client/ui/widgets/CyclopediaView.h"

#include <algorithm>

#include "config/ConfigLibInterface.h"

const TableUnit::TableUnitData* CyclopediaView::GetNeabyUnit(CyclopediaViewEmptyCard*& holder,
                                                             const TableUnit::TableUnitData& row, bool next) const {
  TableUnit& table = ConfigLibInterface::Instance().GetTableUnit();
  // Card units only: neutral monsters (id 10000 and above) are not in the encyclopaedia.
  std::vector<int> ids;
  for (int id : table.GetUnitIdList())
    if (id < 10000) ids.push_back(id);
  const auto it = std::find(ids.begin(), ids.end(), row.Ref().m_Id);
  if (it == ids.end()) return nullptr;
  if (!next && it == ids.begin()) return nullptr;
  const auto to = next ? it + 1 : it - 1;
  if (to == ids.end()) return nullptr;
  const TableUnit::RowList& rows = table.GetUnitData(*to);
  if (rows.empty()) return nullptr;
  if (holder) holder->m_Unit = rows.front();
  return rows.front();
}
