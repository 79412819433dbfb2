// Conversions between the simulation's fixed-point board vectors and engine vectors, the
// one-of-a-kind component helper, and the event channel through which the scene layer reaches
// the client (the HandleEvent slot).
#pragma once
#include <any>
#include <cstdint>
#include <functional>

#include "platform/core/Math.h"
#include "platform/scene/GameObject.h"
#include "simulation/kernel/QelDelegateCenter.h"
#include "simulation/kernel/QelFloat.h"
#include "simulation/kernel/QelVector2.h"

class QelExtensions {
public:
    // (event, object 1, object 2, three integers) -> the handler's answer; the meaning of each is
    // per event. Empty until the client installs its handler; every sender skips the call then.
    using EventHandler =
        std::function<int64_t(QelDelegateCenter::Event, std::any, std::any, int64_t, int64_t, int64_t)>;
    static inline EventHandler HandleEvent;

    // Board x and z from the vector's x and y.
    static QelVector2 ToQelVector2(plat::Vec2 v) { return QelVector2(v.x, v.y); }
    // Board x and z from the vector's x and z; the height is dropped.
    static QelVector2 ToQelVector2(plat::Vec3 v) { return QelVector2(v.x, v.z); }
    static plat::Vec2 ToVector2(const QelVector2& v) { return {v.x.floatValue(), v.z.floatValue()}; }
    // Board points lie on the plane of height 0.
    static plat::Vec3 ToVector3(const QelVector2& v) { return ToVector3(v.x, v.z); }
    static plat::Vec3 ToVector3(QelFloat x, QelFloat z) { return {x.floatValue(), 0, z.floatValue()}; }

    // The object's T when it has one, else a new one.
    template <class T>
    static T& AddAloneComponent(plat::GameObject& target) {
        if (T* existing = target.GetComponent<T>()) return *existing;
        return target.AddComponent<T>();
    }
};
