// Scene-object singletons: components that exist once per process. TarnSingleton registers the
// first instance created and never makes one; ResidentTarnSingleton makes one on demand.
#pragma once
#include "platform/core/Ref.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "scene/bridge/QelTypeName.h"

// Derive as `class X : public TarnSingleton<X>`. A derived class that overrides OnCreate or
// OnDestroy calls the base first. Keeping the object across scene loads is the derived class's
// own choice.
template <class T>
class TarnSingleton : public plat::Component {
public:
    // The registered instance, or none (before the first is created, after it is destroyed).
    static T* Instance() { return s_instance.Get(); }

protected:
    // Registers this object unless one is registered already; a second one is left alone.
    void OnCreate() override {
        if (!s_instance) s_instance = static_cast<T*>(this);
    }
    // Clears the registration, whichever object of T is being destroyed.
    void OnDestroy() override { s_instance.Reset(); }

    static inline plat::Ref<T> s_instance;
};

// The same registration, but Instance() creates a scene object named after T with a T on it when
// none is registered (in the current engine; none without one). The object is not kept across
// scene loads.
template <class T>
class ResidentTarnSingleton : public TarnSingleton<T> {
public:
    static T* Instance() {
        if (!TarnSingleton<T>::s_instance) {
            plat::Engine* engine = plat::Engine::Current();
            if (engine == nullptr) return nullptr;
            T& made = engine->CreateObject(QelTypeName<T>()).template AddComponent<T>();
            if (!TarnSingleton<T>::s_instance) TarnSingleton<T>::s_instance = &made;
        }
        return TarnSingleton<T>::s_instance.Get();
    }
};
