// Stand-in for the unit encyclopaedia page, until the home and meta screens exist: the open
// page, a grid of the card units' icons and names (in its child "Grid", copies of "Grid/Row"),
// its cards' models shown or hidden, and the unit before or after a card's unit in the page's
// order (the unit table's order of level-1 rows).
#pragma once
#include "config/TableUnit.h"
#include "platform/core/Ref.h"
#include "platform/scene/Component.h"

// One card of the page: the unit it shows.
class CyclopediaViewEmptyCard {
 public:
  const TableUnit::TableUnitData* m_Unit = nullptr;
};

class CyclopediaView : public plat::Component {
 public:
  // The information window a touch outside closes (none in the stand-in).
  plat::Ref<plat::GameObject> ObjInfoWindow;
  static CyclopediaView* Instance() { return s_Instance.Get(); }
  void ShowAll3dModels(bool show) { m_ModelsShown = show; }
  bool ModelsShown() const { return m_ModelsShown; }
  // What the home view's tab switch tells the page; the stand-in only keeps the item state.
  void SetItemsShow(bool show) { m_ItemsShown = show; }
  bool ItemsShown() const { return m_ItemsShown; }
  void OnPageDisplay() {}
  void SetSpawnFx() {}
  // The previous or next unit's level-1 row (the holder then shows it); none at either end.
  const TableUnit::TableUnitData* GetNeabyUnit(CyclopediaViewEmptyCard*& holder, const TableUnit::TableUnitData& row, bool next) const;

 protected:
  void OnCreate() override { s_Instance = this; }
  void OnStart() override;

 private:
  static inline plat::Ref<CyclopediaView> s_Instance;
  bool m_ModelsShown = true;
  bool m_ItemsShown = true;
};
