// One lazily created, process-wide instance per class: the stateless brain logics, the AI states
// and a few host classes are reached through it.
#pragma once

#include <memory>

template <typename T>
class QelSingleton {
public:
    // The instance, created by default construction on first use.
    static T& Instance() {
        if (!s_instance) s_instance = std::make_unique<T>();
        return *s_instance;
    }

    // Drops the instance; the next Instance() creates a new one.
    static void ReleaseInstance() { s_instance.reset(); }

private:
    static inline std::unique_ptr<T> s_instance;
};
