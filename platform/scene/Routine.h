// Routines: component code that spans frames, written as C++20 coroutines.
//   Routine Sink() { co_await NextFrame(); co_await WaitSeconds(0.8f); ... }
// Started by name on a component; they end with their object. A routine made by a member
// function of an engine object (a component) may be started as it is; a lambda or a free
// function is started through StartRoutine(name, callable, args...), which keeps the callable
// and its arguments alive for as long as the routine runs.
#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>

#include "platform/core/Ref.h"

namespace plat {

class FrameTime;

enum class RoutineWait { None, NextFrame, EndOfFrame, Seconds, UnscaledSeconds };

class Routine {
 public:
  struct promise_type {
    const FrameTime* m_Time = nullptr;  // set by the engine before the first resume
    RoutineWait m_Wait = RoutineWait::None;
    float m_WakeAt = 0;
    std::int64_t m_WaitFrame = 0;
    std::exception_ptr m_Error;
    // The engine object whose member function made the routine (none otherwise): the routine
    // may only run while it lives.
    Handle m_Maker;
    promise_type() = default;
    template <class Self, class... Rest>
    explicit promise_type(Self& self, Rest&...) {
      // (`Self` may come deduced as a reference type for the object of a member function.)
      if constexpr (std::is_base_of_v<Object, std::remove_cvref_t<Self>>) m_Maker = self.GetHandle();
    }
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { m_Error = std::current_exception(); }
  };
  using HandleType = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(HandleType h) : m_Handle(h) {}
  Routine(Routine&& o) noexcept : m_Handle(std::exchange(o.m_Handle, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (m_Handle) m_Handle.destroy();
      m_Handle = std::exchange(o.m_Handle, {});
    }
    return *this;
  }
  ~Routine() {
    if (m_Handle) m_Handle.destroy();
  }
  // Hands the coroutine to its new owner (the engine).
  HandleType Release() { return std::exchange(m_Handle, {}); }

 private:
  HandleType m_Handle;
};

namespace detail {
void ArmWait(Routine::promise_type& p, RoutineWait wait, float seconds);
struct WaitAwaiter {
  RoutineWait m_Wait;
  float m_Seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::HandleType h) const { ArmWait(h.promise(), m_Wait, m_Seconds); }
  void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes in the next frame, after the components' updates.
inline detail::WaitAwaiter NextFrame() { return {RoutineWait::NextFrame, 0}; }
// Resumes at the end of this frame, after rendering (the next frame's end when already there).
inline detail::WaitAwaiter EndOfFrame() { return {RoutineWait::EndOfFrame, 0}; }
// Resumes in the first later frame whose scaled time is at least `s` seconds on.
inline detail::WaitAwaiter WaitSeconds(float s) { return {RoutineWait::Seconds, s}; }
// The same in unscaled time.
inline detail::WaitAwaiter WaitUnscaledSeconds(float s) { return {RoutineWait::UnscaledSeconds, s}; }

}  // namespace plat
