// Sizing and placing the fill of a world-space bar.
#include "platform/ui/SpriteBar.h"

#include "platform/scene/GameObject.h"

namespace plat {

void SpriteBar::OnCreate() {
  if (!m_Fill) m_Fill = GetGameObject().GetComponent<SpriteRenderer>();
  SetValue(m_Value);
}

void SpriteBar::SetValue(float v) {
  m_Value = Clamp01(v);
  if (!m_Fill) return;
  m_Fill->SetSize({m_FullSize.x * m_Value, m_FullSize.y});
  Transform& t = m_Fill->GetTransform();
  if (&t != &GetTransform()) {
    // The fill is centred on its own object: move it so its left end stays at the bar's left end.
    const Vec3 p = t.LocalPosition();
    t.SetLocalPosition({-m_FullSize.x * (1 - m_Value) * 0.5f, p.y, p.z});
  }
}

}  // namespace plat
