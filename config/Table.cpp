// The load sequence of a table: read the grid, parse it into rows, drop the grid.
#include "config/Table.h"

void Table::Load() {
  const std::string name = GetFileName();
  if (name.empty()) return;
  try {
    ReadTable();
    ParseData();
  } catch (const TableLoadError&) {
    m_Raw.reset();
    throw;
  } catch (const std::exception& e) {
    m_Raw.reset();
    throw TableLoadError(name, -1, -1, e.what());
  }
  m_Raw.reset();
}

void Table::ReadTable() {
  if (!m_Raw) m_Raw = std::make_unique<RawTable>();
  m_Raw->readBinary(GetFileName());
}
