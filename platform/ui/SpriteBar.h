// World-space bars for head-up widgets: a sprite renderer whose width follows a value from 0
// to 1, kept flush with the bar's left end (HP, mana and channel bars over units).
#pragma once
#include <memory>

#include "platform/render/Renderer.h"

namespace plat {

class SpriteBar : public Component {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<SpriteBar>(*this); }
  // The bar at full value, in world units; the fill renderer is on this object or set here.
  Vec2 m_FullSize{1, 0.1f};
  Ref<SpriteRenderer> m_Fill;
  float Value() const { return m_Value; }
  void SetValue(float v);

 protected:
  void OnCreate() override;
  void OnCopied(const CopyMap& map) override { m_Fill = map.Remap(m_Fill); }

 private:
  float m_Value = 1;
};

}  // namespace plat
