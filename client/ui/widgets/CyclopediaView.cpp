// The encyclopaedia stand-in's order of units.
#include "client/ui/widgets/CyclopediaView.h"

#include <algorithm>

#include "client/ui/framework/UIUtils.h"
#include "config/ConfigLibInterface.h"
#include "platform/assets/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Text.h"

// Walks the unit table's id list in its own order, keeping ids below 10000. OnStart makes one grid
// entry per unit, and GetNeabyUnit steps to the unit before or after a given one in that same
// order. It gives null at either end, without wrapping round.
const TableUnit::TableUnitData* CyclopediaView::GetNeabyUnit(CyclopediaViewEmptyCard*& holder,
                                                             const TableUnit::TableUnitData& row, bool next) const {
  TableUnit& table = ConfigLibInterface::Instance().GetTableUnit();
  // Card units only: neutral monsters (id 10000 and above) are not in the encyclopaedia.
  std::vector<int> ids;
  for (int id : table.GetUnitIdList())
    if (id < 10000) ids.push_back(id);
  const auto it = std::find(ids.begin(), ids.end(), row.Ref().m_Id);
  // Must come before the step below, since moving past the end is undefined; the check for the
  // first entry guards the step back likewise.
  if (it == ids.end()) return nullptr;
  if (!next && it == ids.begin()) return nullptr;
  const auto to = next ? it + 1 : it - 1;
  if (to == ids.end()) return nullptr;
  const TableUnit::RowList& rows = table.GetUnitData(*to);
  if (rows.empty()) return nullptr;
  // Changed only on success, so at either end the holder keeps its unit.
  if (holder) holder->m_Unit = rows.front();
  return rows.front();
}

void CyclopediaView::OnStart() {
  // The row: an image with a child "Name" text.
  plat::Transform* gridAt = GetTransform().Find("Grid");
  plat::Transform* rowAt = GetTransform().Find("Grid/Row");
  if (!gridAt || !rowAt) return;
  plat::GameObject* grid = &gridAt->GetGameObject();
  plat::GameObject* row = &rowAt->GetGameObject();
  // The row serves only as a pattern and stays hidden; each copy is switched on separately.
  row->SetActive(false);
  plat::Resources& res = GetEngine().Service<plat::Resources>();
  TableUnit& table = ConfigLibInterface::Instance().GetTableUnit();
  for (int id : table.GetUnitIdList()) {
    if (id >= 10000) continue;
    const TableUnit::RowList& rows = table.GetUnitData(id);
    // Units without rows get no entry; the others are shown by their first row.
    if (rows.empty()) continue;
    plat::GameObject& item = GetEngine().Copy(*row, &grid->GetTransform());
    item.SetActive(true);
    if (plat::Image* icon = item.GetComponent<plat::Image>()) icon->SetSprite(res.Load<plat::Sprite>("Icon/Unit/" + rows.front()->Ref().m_Icon));
    if (plat::Transform* name = item.GetTransform().Find("Name"))
      if (plat::Text* text = name->GetGameObject().GetComponent<plat::Text>()) text->SetText(UIUtils::GetText(rows.front()->Ref().m_Name));
  }
}
