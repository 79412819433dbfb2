// A pooled skill effect's life: its per-cast state starts over each time its object becomes
// active, and what it changed outside its own object is given back when the object is put away
// (deactivated) or destroyed, also when the effect never started.
#include <gtest/gtest.h>

#include "client/effects/FxPatterns.h"
#include "client/effects/FxSkill.h"
#include "scene/agents/QelAILibVornAgent_Kinds.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace {

// An effect that hides an object outside its own while it plays and counts its time.
class HidingFx : public FxSkill {
 public:
  std::unique_ptr<plat::Component> Clone() const override { return std::make_unique<HidingFx>(*this); }
  void InitFx(QelBrainData_Skill&) override {}
  void Play(plat::GameObject& other, float elapsed) {
    m_Other = &other;
    other.SetActive(false);
    m_Clock.Tick(elapsed);
  }
  FxClock m_Clock;
  int m_Resets = 0, m_Restores = 0;

 protected:
  void ResetFx() override {
    ++m_Resets;
    m_Clock.Reset();
  }
  void RestoreFx() override {
    ++m_Restores;
    if (plat::GameObject* o = m_Other.Get()) o->SetActive(true);
    m_Other = nullptr;
  }

 private:
  plat::Ref<plat::GameObject> m_Other;
};

TEST(FxSkillPool, AnEffectStartsOverWhenTakenAndGivesBackWhatItChangedWhenPutAwayOrDestroyed) {
  plat::Engine engine;
  plat::GameObject& model = engine.CreateObject("Model");
  plat::GameObject& effect = engine.CreateObject("Effect");
  HidingFx& fx = effect.AddComponent<HidingFx>();
  engine.Step(0.02f);
  const int resets = fx.m_Resets;
  EXPECT_GE(resets, 1);

  for (int cast = 0; cast < 2; ++cast) {
    SCOPED_TRACE(cast);
    fx.Play(model, 1.5f);
    EXPECT_FALSE(model.ActiveSelf());
    EXPECT_FLOAT_EQ(fx.m_Clock.Timer(), 1.5f);
    effect.SetActive(false);  // back into the pool
    EXPECT_TRUE(model.ActiveSelf());
    effect.SetActive(true);  // the next cast
    EXPECT_EQ(fx.m_Resets, resets + cast + 1);
    EXPECT_EQ(fx.m_Clock.Timer(), 0);
  }
  // Put away without having played: nothing to give back, nothing breaks.
  effect.SetActive(false);
  EXPECT_TRUE(model.ActiveSelf());
  effect.SetActive(true);

  // Destroyed while playing: the model shows again.
  fx.Play(model, 0.5f);
  engine.DestroyNow(&effect);
  EXPECT_TRUE(model.ActiveSelf());
}

}  // namespace
