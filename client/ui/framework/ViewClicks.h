// A button's click handed to a view only while the view lives: the listener holds a weak reference,
// so a click that comes after the view is gone does nothing.
#pragma once
#include "platform/core/Ref.h"
#include "platform/ui/Widgets.h"

namespace viewclicks {

template <class T, class F>
void OnClick(const plat::Ref<plat::Button>& b, T* self, F f) {
  if (plat::Button* button = b.Get()) {
    const plat::Ref<T> ref(self);
    button->m_OnClick.AddListener([ref, f] {
      if (ref) f(*ref.Get());
    });
  }
}

}  // namespace viewclicks
