// The head-up layer of a watched match split into panes, for the watch tool (the client's own
// head-up view is driven by its simulation-event handler).
#pragma once
#include <any>
#include <cstdint>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/scene/Component.h"

#include "simulation/kernel/QelDelegateCenter.h"

class FloatingView;

namespace plat {
class Camera;
}

// The head-up layer of a watched match split into panes (one camera per board, pane i showing
// the board of player brain i + 1): an untracked head-up view on each pane's camera, every unit's
// widgets on the view of the board it stands on, and the item choice 2 s after the local
// player's neutral rounds with the monsters' drops.
class HeadUpPanes : public plat::Component {
 public:
  // Pane i shows seat i + 1.
  void SetPanes(const std::vector<plat::Camera*>& cameras);
  // Routes one simulation event (every event may come here).
  void Handle(QelDelegateCenter::Event ev, const std::any& obj, const std::any& obj2, std::int64_t p1, std::int64_t p2,
              std::int64_t p3);
  FloatingView* ViewOfSeat(std::int64_t seat) const;
  const std::vector<plat::Ref<FloatingView>>& Views() const { return m_Views; }

 protected:
  void OnDestroy() override;

 private:
  std::vector<plat::Ref<FloatingView>> m_Views;
};
