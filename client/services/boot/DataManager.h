// The base of the client's data managers: plain singletons created on first use that live for
// the whole process, across restarts, and the list through which all of them can be reset.
#pragma once
#include <memory>
#include <vector>

class IResetable {
 public:
  virtual ~IResetable() = default;
  virtual void Reset() = 0;
};

// The registered managers, in registration order. No operation of the client resets them: a
// restart keeps their data.
class DataManagerReseter {
 public:
  // Registers a manager once; a second registration of the same one is ignored.
  static void AddToClearList(IResetable* manager);
  // Calls Reset on every registered manager in registration order.
  static void Reset();
  static const std::vector<IResetable*>& Managers() { return mDataManagers; }

 private:
  static inline std::vector<IResetable*> mDataManagers;
};

// T derives from DataManagerSingletonBase<T> and has a constructor without arguments.
template <class T>
class DataManagerSingletonBase : public IResetable {
 public:
  // The manager of class T, made on first use: constructed, stored, then its Init runs (so Init
  // may read Instance itself), then it is registered with DataManagerReseter.
  static T& Instance() {
    if (!s_instance) {
      s_instance.reset(new T());
      s_instance->Init();
      DataManagerReseter::AddToClearList(s_instance.get());
    }
    return *s_instance;
  }

  // What each manager clears.
  void Reset() override = 0;
  virtual void Init() {}

 protected:
  DataManagerSingletonBase() = default;

 private:
  static inline std::unique_ptr<T> s_instance;
};
