// The list of registered data managers.
#include "client/services/boot/DataManager.h"

#include <algorithm>

void DataManagerReseter::AddToClearList(IResetable* manager) {
  if (manager == nullptr) return;
  if (std::find(mDataManagers.begin(), mDataManagers.end(), manager) != mDataManagers.end()) return;
  mDataManagers.push_back(manager);
}

void DataManagerReseter::Reset() {
  // A manager's Reset may register another one: walk a copy.
  const std::vector<IResetable*> managers = mDataManagers;
  for (IResetable* m : managers) m->Reset();
}
