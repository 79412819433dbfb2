// The base of every skill effect: the component on the root of a skill's effect template. The
// skill agent plays the template and places it; the simulation-event handler finds this component
// on the effect object, starts it once (InitFx) and hands it the skill's progress reports
// (UpdateFx); between those calls the effect animates itself each frame from its own timers.
// Effects only read the simulation. Their objects are pooled by the stage and reused for later
// casts, so an effect resets its per-cast state whenever its object becomes active (ResetFx) and
// gives back everything it changed outside its own object (unit models, animator speeds,
// material colours) whenever its object is deactivated or destroyed (RestoreFx).
#pragma once
#include <any>
#include <cstdint>

#include "platform/scene/Component.h"

class QelBrainData_Skill;

class FxSkill : public plat::Component {
 public:
  // The skill has started and its effect object stands where the skill agent placed it.
  virtual void InitFx(QelBrainData_Skill& skill) = 0;
  // A progress report of the skill's logic: its object and three numbers, as the skill raised
  // them (positions and durations as raw fixed-point values).
  virtual void UpdateFx(QelBrainData_Skill& skill, const std::any& objParam, std::int64_t iParam1, std::int64_t iParam2,
                        std::int64_t iParam3) {
    (void)skill, (void)objParam, (void)iParam1, (void)iParam2, (void)iParam3;
  }

 protected:
  // Per-cast state back to its start, each time the object becomes active.
  virtual void ResetFx() {}
  // What the effect changed outside its own object, given back; also when it was never started.
  virtual void RestoreFx() {}

  void OnEnable() override { ResetFx(); }
  void OnDisable() override { RestoreFx(); }
  void OnDestroy() override { RestoreFx(); }
};
