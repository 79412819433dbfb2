// The UI's sparkle bursts: emission, ageing and the twinkles' quads.
#include "platform/ui/UIParticles.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace plat {

void UIParticles::OnCreate() {
  Graphic::OnCreate();
  SetRaycastTarget(false);
}

void UIParticles::Play() {
  ++m_PlayCount;
  m_Particles.clear();
  m_Pending = true;
}

void UIParticles::Emit() {
  m_Pending = false;
  // Bursts in different places differ; the same place always gives the same burst. The place
  // is read on the frame after Play (or at the first drawing), once the rect has been laid out.
  const Vec2 at = CanvasRectOf(Rect()).Center();
  const auto cell = [](float v) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(std::floor(v / 8))); };
  m_Random.Seed(m_Settings.m_Seed ^ (cell(at.x) * 0x9E3779B97F4A7C15ULL) ^ (cell(at.y) * 0xC2B2AE3D27D4EB4FULL));
  const int n = std::clamp(m_Settings.m_Count, 0, 256);
  const float life = std::max(0.01f, m_Settings.m_Lifetime);
  for (int i = 0; i < n; ++i) {
    // Spread round the circle evenly, each a little off its slot, so no side stays empty.
    const float angle = (static_cast<float>(i) + m_Random.Range(0.1f, 0.9f)) * 6.2831853f / static_cast<float>(n);
    const float speed = m_Settings.m_Speed * m_Random.Range(0.35f, 1.0f);
    Particle p;
    p.m_Velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.m_Lifetime = life * m_Random.Range(0.7f, 1.0f);
    p.m_Size = m_Settings.m_Size * m_Random.Range(0.55f, 1.0f);
    p.m_Phase = m_Random.Range(0.0f, 6.2831853f);
    m_Particles.push_back(p);
  }
}

void UIParticles::Simulate(float dt) {
  if (!(dt > 0)) return;
  const float keep = std::exp(-std::max(0.0f, m_Settings.m_Drag) * dt);
  for (Particle& p : m_Particles) {
    p.m_Age += dt;
    p.m_Position = p.m_Position + p.m_Velocity * dt;
    p.m_Velocity = p.m_Velocity * keep;
  }
  std::erase_if(m_Particles, [](const Particle& p) { return p.m_Age >= p.m_Lifetime; });
}

void UIParticles::Update() {
  if (m_Pending) {
    Emit();
    return;
  }
  if (!m_Particles.empty()) Simulate(GetEngine().Time().DeltaTime());
}

void UIParticles::Draw(std::vector<UIDrawItem>& out, float alpha) {
  if (m_Pending) Emit();
  if (m_Particles.empty()) return;
  const Vec2 centre = CanvasRectOf(Rect()).Center();
  const float unit = CanvasScaleOf(GetTransform());
  const Color from = GetColor(), to = m_Settings.m_EndColor;
  const auto quad = [&out](Vec2 at, float w, float h, Color c) {
    UIDrawItem item;
    item.m_Rect = {at.x - w / 2, at.y - h / 2, w, h};
    item.m_Color = c;
    out.push_back(item);
  };
  for (const Particle& p : m_Particles) {
    const float t = std::clamp(p.m_Age / p.m_Lifetime, 0.0f, 1.0f);
    // Grows in over the first tenth, then shrinks; twinkles a little as it goes.
    const float grow = std::min(1.0f, t * 10), twinkle = 0.85f + 0.15f * std::sin(p.m_Phase + t * 18);
    const float s = p.m_Size * unit * grow * (1 - 0.55f * t) * twinkle;
    if (s <= 0.5f) continue;
    Color c{from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            (from.a + (to.a - from.a) * t) * alpha};
    if (c.a <= 0.004f) continue;
    const Vec2 at = centre + p.m_Position * unit;
    const Color core{std::min(1.0f, c.r + 0.3f), std::min(1.0f, c.g + 0.3f), std::min(1.0f, c.b + 0.3f), c.a};
    // Long thin rays, then short thick ones over them, then the core: a tapering four-point star.
    quad(at, s, s * 0.14f, c);
    quad(at, s * 0.14f, s, c);
    quad(at, s * 0.5f, s * 0.28f, c);
    quad(at, s * 0.28f, s * 0.5f, c);
    quad(at, s * 0.3f, s * 0.3f, core);
  }
}

}  // namespace plat
