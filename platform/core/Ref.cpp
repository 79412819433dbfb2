// The generational slot table behind weak handles.
#include "platform/core/Ref.h"

#include <vector>

namespace plat {

namespace {
// Gives each object a slot index paired with that slot's generation, and resolves a handle only
// while both still match. Killing an object empties its slot, raises the generation and queues the
// index for reuse, so old handles stay none even after a new object moves in.
struct Slot {
  Object* m_Object = nullptr;
  std::uint32_t m_Generation = 1;
};
struct HandleTable {
  std::vector<Slot> m_Slots{Slot{}};  // slot 0 stays empty
  std::vector<std::uint32_t> m_Free;
  std::uint32_t m_Live = 0;
};
HandleTable& Table() {
  static HandleTable table;
  return table;
}
}  // namespace

Object::Object() {
  HandleTable& t = Table();
  std::uint32_t index;
  if (!t.m_Free.empty()) {
    index = t.m_Free.back();
    t.m_Free.pop_back();
  } else {
    index = static_cast<std::uint32_t>(t.m_Slots.size());
    t.m_Slots.push_back({});
  }
  t.m_Slots[index].m_Object = this;
  m_Handle = {index, t.m_Slots[index].m_Generation};
  ++t.m_Live;
}

Object::~Object() { Kill(); }

bool Object::IsAlive() const { return ResolveHandle(m_Handle) == this; }

// The destructor calls this again after an early kill; the generation no longer matches by then,
// so the index is not queued twice.
void Object::Kill() {
  HandleTable& t = Table();
  if (m_Handle.m_Index == 0) return;
  Slot& s = t.m_Slots[m_Handle.m_Index];
  if (s.m_Generation == m_Handle.m_Generation && s.m_Object == this) {
    s.m_Object = nullptr;
    // A handle {1, 1} goes stale here, and the slot's next object gets {1, 2}.
    ++s.m_Generation;
    t.m_Free.push_back(m_Handle.m_Index);
    --t.m_Live;
  }
}

Object* ResolveHandle(Handle h) {
  HandleTable& t = Table();
  if (h.m_Index == 0 || h.m_Index >= t.m_Slots.size()) return nullptr;
  const Slot& s = t.m_Slots[h.m_Index];
  return s.m_Generation == h.m_Generation ? s.m_Object : nullptr;
}

std::uint32_t LiveObjectCount() { return Table().m_Live; }

}  // namespace plat
