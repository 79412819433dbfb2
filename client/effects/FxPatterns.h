// What the skill effects share. Each effect class keeps the parts it needs as members and calls
// them from its InitFx, UpdateFx, per-frame update, ResetFx and RestoreFx:
//   FxClock         self-timed animation: a float timer of engine time and its progress;
//   FxPlayerIdOf, FxIsWatchedPlayer, FxPlayWatchedSound
//                   sounds heard only while the effect's board is the watched one;
//   FxModelTint     a colour set on a unit model's own material instances, given back after;
//   FxAnimatorSpeed a unit's animator sped up as its attack steps are, given back after;
//   FxHiddenModel   a unit's model hidden for a while, shown again after;
//   FxSmoothedPart  a moving part placed from per-tick reports through a position blend;
//   FxUnitOf        a brain reference that must be a unit (a brain of another kind is none).
// Units, agents, models, animators and renderers may vanish while an effect runs: every part
// checks what it uses before each use, and a vanished object ends that part quietly.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "scene/agents/PositionBlendInfo.h"

namespace plat {
class Animator;
class GameObject;
class Renderer;
class Transform;
}  // namespace plat
class QelAILibVornAgent;
class QelAILibVornAgent_Unit;
class QelBrainData;
class QelBrainData_Skill;
class QelBrainData_Unit;
struct QelBrainInfo;

// ---- Self-timed animation ----
// The timer grows by the engine's frame delta; progress = timer / duration (1 for a duration of
// 0 or less). The interpolations clamp their factor, so a progress above 1 holds the end.
class FxClock {
 public:
  void Reset(float start = 0) { m_Timer = start; }
  void Tick(float dt) { m_Timer += dt; }
  float Timer() const { return m_Timer; }
  float Progress(float duration) const { return duration > 0 ? m_Timer / duration : 1.0f; }

 private:
  float m_Timer = 0;
};
float FxLerp(float a, float b, float t);
plat::Vec3 FxLerp(plat::Vec3 a, plat::Vec3 b, float t);
plat::Color FxLerp(plat::Color a, plat::Color b, float t);

// ---- Sounds of the watched board ----
// The spawn brain id of the skill's player brain (0 when it is gone).
std::int64_t FxPlayerIdOf(const QelBrainData_Skill& skill);
// The brain id of the player agent standing above the transform (0 when there is none).
std::int64_t FxPlayerIdAbove(const plat::Transform& transform);
// The level agent watches that player's board.
bool FxIsWatchedPlayer(std::int64_t playerId);
// A unit sound (volume 1, pitch 1, bound to the object) only for the watched board; whether it played.
bool FxPlayWatchedSound(std::int64_t playerId, const std::string& sound, plat::GameObject* bound = nullptr);

// ---- Brains that must be units ----
const QelBrainData_Unit* FxUnitOf(const QelBrainData* brain);
const QelBrainData_Unit* FxUnitOf(const QelBrainInfo& ref, const QelBrainData_Skill& skill);
// The brain's agent when it is a unit agent.
QelAILibVornAgent_Unit* FxUnitAgentOf(const QelBrainData* brain);
// The skill's caster in the current frame (none when it is gone).
const QelBrainData* FxCasterOf(const QelBrainData_Skill& skill);

// ---- Tint of a unit's model ----
// Once the agent has a model, the renderers among the agent's active children are collected a
// single time (sprite and particle renderers and renderers without a material left out), each
// whose material has "_Color" kept with that colour. Set colours them through their own
// material instances; Restore gives every kept renderer that still has a "_Color" material its
// colour back and forgets the unit.
class FxModelTint {
 public:
  static constexpr const char* kColorProperty = "_Color";

  void Bind(QelAILibVornAgent* agent);
  // Collects when the model exists and it was not done yet (call each frame); whether collected.
  bool TryCollect();
  void Set(plat::Color color);
  // Each kept renderer at lerp(its own colour, target, t).
  void SetToward(plat::Color target, float t);
  void Restore();
  bool Collected() const { return m_Collected; }
  std::size_t Count() const { return m_Kept.size(); }
  QelAILibVornAgent* Agent() const { return m_Agent.Get(); }

 private:
  plat::Ref<QelAILibVornAgent> m_Agent;
  bool m_Collected = false;
  std::vector<std::pair<plat::Ref<plat::Renderer>, plat::Color>> m_Kept;
};

// ---- Animator speed following attack speed ----
// The animator is the unit agent's model root's, looked up each frame until found; each report
// sets its speed to 1 / s, s the reported unit brain's step time scale (0 counts as 1); Restore
// puts a found animator back to speed 1 and forgets it.
class FxAnimatorSpeed {
 public:
  void Bind(QelAILibVornAgent* agent);
  bool TryFind();
  void OnReport(const QelBrainData* unitBrain);
  void Restore();
  plat::Animator* Found() const;
  QelAILibVornAgent* Agent() const { return m_Agent.Get(); }
  // 1 / s, with 0 read as 1.
  static float SpeedFor(float stepTimeScale) { return stepTimeScale == 0 ? 1.0f : 1.0f / stepTimeScale; }

 private:
  plat::Ref<QelAILibVornAgent> m_Agent;
  plat::Ref<plat::Animator> m_Animator;
};

// ---- Hidden model ----
// The unit's model object hidden once and remembered; Restore shows it again and forgets it.
class FxHiddenModel {
 public:
  void Hide(QelAILibVornAgent* agent);
  void Restore();
  bool Hiding() const { return m_Model.Get() != nullptr; }

 private:
  plat::Ref<plat::GameObject> m_Model;
};

// ---- Position smoothing ----
// One moving part with its own history: each report places it at the blend of the reported
// (board-local) position with the last ones.
class FxSmoothedPart {
 public:
  void SetPart(plat::Transform* part);
  plat::Transform* Part() const { return m_Part.Get(); }
  void Place(plat::Vec3 localPosition);
  void Clear() { m_Blend.Clear(); }
  const PositionBlendInfo& Blend() const { return m_Blend; }

 private:
  plat::Ref<plat::Transform> m_Part;
  PositionBlendInfo m_Blend;
};
// A raw fixed-point number of a report as a float (value = raw / 10000).
float FxRawValue(std::int64_t raw);
