// A burst of sparkles that a canvas draws among its other graphics: each particle a small
// four-pointed twinkle (two crossed, tapering bars and a bright core) that flies out from the
// rect's middle, slows down, shrinks and fades from the graphic's colour to the end colour.
// It is made of plain quads, so every drawing path (the window, the offscreen pictures) shows
// the same; its seed and its place decide each burst, so a burst in one place is the same
// picture every time and bursts side by side differ. It never takes a touch: what lies under
// it stays tappable.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Random.h"
#include "platform/ui/Graphic.h"

namespace plat {

class UIParticles : public Graphic {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<UIParticles>(*this); }
  struct Settings {
    int m_Count = 14;           // particles per burst
    float m_Lifetime = 0.55f;   // seconds; each particle lives 70 % to 100 % of it
    float m_Speed = 300;        // start speed, local units per second (up to; at least a third of it)
    float m_Drag = 3;           // speed lost per second, as a share (exponential)
    float m_Size = 34;          // a twinkle's span at its start, local units
    Color m_EndColor{1, 1, 1, 0};
    std::uint64_t m_Seed = 0x5B4Cu;
  };
  Settings m_Settings;

  // Starts a new burst (the old one's particles go); it flies from the next frame on.
  void Play();
  // Ends the burst at once.
  void Clear() {
    m_Particles.clear();
    m_Pending = false;
  }
  bool IsPlaying() const { return m_Pending || !m_Particles.empty(); }
  int ParticleCount() const { return static_cast<int>(m_Particles.size()); }
  int PlayCount() const { return m_PlayCount; }
  // Ages the burst by `dt` seconds (each frame does this with the frame's delta).
  void Simulate(float dt);
  void Draw(std::vector<UIDrawItem>& out, float alpha) override;

 protected:
  void OnCreate() override;
  void OnDisable() override { Clear(); }
  void Update() override;
  // A copy starts without a burst.
  void OnCopied(const CopyMap&) override {
    Clear();
    m_PlayCount = 0;
  }

 private:
  struct Particle {
    Vec2 m_Position, m_Velocity;  // local units, from the rect's middle
    float m_Age = 0, m_Lifetime = 1, m_Size = 1, m_Phase = 0;
  };
  void Emit();
  std::vector<Particle> m_Particles;
  bool m_Pending = false;  // played, not emitted yet
  CosmeticRandom m_Random;
  int m_PlayCount = 0;
};

}  // namespace plat
