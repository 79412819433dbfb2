// Small helpers the battle panels share: showing widgets that may be missing, a text or colour
// set only where the widget exists, a button's click, the own player's brain and the full life
// a player starts with.
#pragma once
#include <functional>
#include <string>

#include "platform/core/Ref.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Widgets.h"

class QelBrainData_Player;
class QelBrainData_Level;

namespace battlepanels {

inline void Show(plat::GameObject* o, bool show) {
  if (o) o->SetActive(show);
}
template <class T>
void Show(const plat::Ref<T>& c, bool show) {
  if constexpr (std::is_same_v<T, plat::GameObject>) {
    Show(c.Get(), show);
  } else if (T* t = c.Get()) {
    t->GetGameObject().SetActive(show);
  }
}
template <class T>
bool Active(const plat::Ref<T>& c) {
  if constexpr (std::is_same_v<T, plat::GameObject>) {
    return c.Get() && c->ActiveSelf();
  } else {
    T* t = c.Get();
    return t && t->GetGameObject().ActiveSelf();
  }
}
inline void OnClick(const plat::Ref<plat::Button>& button, std::function<void()> call) {
  if (plat::Button* b = button.Get()) b->m_OnClick.AddListener(std::move(call));
}

// The local player's brain of the current frame, or none.
const QelBrainData_Player* OwnPlayer();
// A player brain of the current frame by brain id, or none.
const QelBrainData_Player* PlayerById(std::int64_t brainId);
const QelBrainData_Level* Level();
// The hit points a player starts with: 450 while the room service is offline (or there is
// none), else 300.
float FullLife();

}  // namespace battlepanels
