// Weak handles: every engine object has a slot in one generational table, and a Ref<T> reads
// as none once its object is destroyed (or merely marked dead by an immediate destroy).
#pragma once
#include <cstdint>

namespace plat {

struct Handle {
  std::uint32_t m_Index = 0;  // 0 is never a live slot
  std::uint32_t m_Generation = 0;
  bool operator==(const Handle&) const = default;
};

// Base of everything a Ref can point at (objects, components, assets).
class Object {
 public:
  Object();
  virtual ~Object();
  Object& operator=(const Object&) = delete;
  Handle GetHandle() const { return m_Handle; }
  // True until the object is destroyed or killed; Refs see the same.
  bool IsAlive() const;

 protected:
  // A copy is another object, with a handle of its own (components copied with their object).
  Object(const Object&) : Object() {}
  // Turns every handle to this object into none while the memory stays valid.
  void Kill();

 private:
  Handle m_Handle;
};

// Looks up a live object by handle; none when its slot has moved on.
Object* ResolveHandle(Handle h);
// The number of live objects, for leak checks in tests.
std::uint32_t LiveObjectCount();

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : m_Handle(p ? static_cast<const Object*>(p)->GetHandle() : Handle{}) {}
  Ref(T& p) : Ref(&p) {}
  template <class U>
  Ref(const Ref<U>& o) : Ref(o.Get()) {}
  T* Get() const { return static_cast<T*>(ResolveHandle(m_Handle)); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  void Reset() { m_Handle = {}; }
  Handle GetHandle() const { return m_Handle; }

 private:
  Handle m_Handle;
};

}  // namespace plat
