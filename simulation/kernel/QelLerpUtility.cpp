// The easing formulas; the order of every product matters, because each one truncates.
#include "simulation/kernel/QelLerpUtility.h"

namespace {

// Computes a point between start and end from a progress t, along a straight line or a quadratic
// or cubic curve. Both Ease overloads go through the EaseByType template, whose switch calls the
// chosen curve, and overload resolution picks the number or the vector version. Each curve adds a
// scaled difference to start, giving start at t = 0 and end at t = 1. Nothing clamps t, so a value
// outside that span is extrapolated by the same formula.
QelFloat One() { return QelFloat(1.0f); }
QelFloat Two() { return QelFloat(2.0f); }
QelFloat Three() { return QelFloat(3.0f); }

// The formula of the ease type, for numbers and for vectors alike.
template <typename T>
T EaseByType(const T& start, const T& end, QelFloat t, eQelEaseType type) {
    // Without a default, compilers that warn about unhandled enumerators can point at a new curve
    // that lacks its case. Lerp breaks out to the return below, which also catches an integer cast
    // to a value outside the list.
    switch (type) {
        case eQelEaseType::EaseInQuad: return QelLerpUtility::EaseInQuad(start, end, t);
        case eQelEaseType::EaseOutQuad: return QelLerpUtility::EaseOutQuad(start, end, t);
        case eQelEaseType::EaseInOutQuad: return QelLerpUtility::EaseInOutQuad(start, end, t);
        case eQelEaseType::EaseInCubic: return QelLerpUtility::EaseInCubic(start, end, t);
        case eQelEaseType::EaseOutCubic: return QelLerpUtility::EaseOutCubic(start, end, t);
        case eQelEaseType::EaseInOutCubic: return QelLerpUtility::EaseInOutCubic(start, end, t);
        case eQelEaseType::Lerp: break;
    }
    return QelLerpUtility::Lerp(start, end, t);
}

}  // namespace

// ---- QelFloat ----------------------------------------------------------------------------------

QelFloat QelLerpUtility::Lerp(QelFloat start, QelFloat end, QelFloat t) { return start + (end - start) * t; }

QelFloat QelLerpUtility::EaseInQuad(QelFloat start, QelFloat end, QelFloat t) {
    // Multiplying by t twice differs from multiplying once by t * t: in steps of 1/10000, t =
    // 0.0099 squares to 0, while a difference of 10 gives 0.099 and then 0.0009.
    return start + (end - start) * t * t;
}

QelFloat QelLerpUtility::EaseOutQuad(QelFloat start, QelFloat end, QelFloat t) {
    // t - 2 is negative over the whole span, so the difference is reversed to match. From 0 to 10
    // at t = 0.5: -10 * 0.5 * -1.5 = 7.5.
    return start + (start - end) * t * (t - Two());
}

QelFloat QelLerpUtility::EaseInOutQuad(QelFloat start, QelFloat end, QelFloat t) {
    const QelFloat u = t * 2.0f;
    if (u >= 1.0f) {
        const QelFloat h = (start - end) * 0.5f;
        // The factor runs from -1 at u = 1 to -2 at u = 2, which is why h is reversed in this
        // half. From 0 to 10 at t = 0.75, -5 * -1.75 = 8.75.
        return start + h * ((u - One()) * (u - Three()) - One());
    }
    const QelFloat h = (end - start) * 0.5f;
    return start + h * u * u;
}

QelFloat QelLerpUtility::EaseInCubic(QelFloat start, QelFloat end, QelFloat t) {
    return start + (end - start) * t * t * t;
}

QelFloat QelLerpUtility::EaseOutCubic(QelFloat start, QelFloat end, QelFloat t) {
    // w runs from -1 to 0, so its cube plus 1 rises from 0 to 1; at t = 0.5 the factor is -0.125 +
    // 1 = 0.875.
    const QelFloat w = t - One();
    return start + (end - start) * (w * w * w + One());
}

QelFloat QelLerpUtility::EaseInOutCubic(QelFloat start, QelFloat end, QelFloat t) {
    const QelFloat u = t * 2.0f;
    const QelFloat h = (end - start) * 0.5f;
    if (u >= 1.0f) {
        // The halves meet at start + h, since u = 1 makes v -1 and the factor 1. From 0 to 10 at t
        // = 0.75, v is -0.5 and 5 * 1.875 = 9.375.
        const QelFloat v = u - Two();
        return start + h * (v * v * v + Two());
    }
    return start + h * u * u * u;
}

QelFloat QelLerpUtility::Ease(QelFloat start, QelFloat end, QelFloat t, eQelEaseType type) {
    return EaseByType(start, end, t, type);
}

// ---- QelVector2: the same formulas, the scalar factors computed first, halving by vector / 2 ----

QelVector2 QelLerpUtility::Lerp(const QelVector2& start, const QelVector2& end, QelFloat t) {
    return start + (end - start) * t;
}

QelVector2 QelLerpUtility::EaseInQuad(const QelVector2& start, const QelVector2& end, QelFloat t) {
    return start + (end - start) * t * t;
}

QelVector2 QelLerpUtility::EaseOutQuad(const QelVector2& start, const QelVector2& end, QelFloat t) {
    return start + (start - end) * t * (t - Two());
}

QelVector2 QelLerpUtility::EaseInOutQuad(const QelVector2& start, const QelVector2& end, QelFloat t) {
    const QelFloat u = t * 2.0f;
    if (u >= 1.0f) {
        const QelVector2 h = (start - end) / 2;
        // Each component then takes a single product with k; spreading h over the terms would
        // truncate at other places.
        const QelFloat k = (u - One()) * (u - Three()) - One();
        return start + h * k;
    }
    const QelVector2 h = (end - start) / 2;
    return start + h * u * u;
}

QelVector2 QelLerpUtility::EaseInCubic(const QelVector2& start, const QelVector2& end, QelFloat t) {
    return start + (end - start) * t * t * t;
}

QelVector2 QelLerpUtility::EaseOutCubic(const QelVector2& start, const QelVector2& end, QelFloat t) {
    const QelFloat w = t - One();
    const QelFloat k = w * w * w + One();
    return start + (end - start) * k;
}

QelVector2 QelLerpUtility::EaseInOutCubic(const QelVector2& start, const QelVector2& end, QelFloat t) {
    const QelFloat u = t * 2.0f;
    const QelVector2 h = (end - start) / 2;
    if (u >= 1.0f) {
        const QelFloat v = u - Two();
        const QelFloat k = v * v * v + Two();
        return start + h * k;
    }
    return start + h * u * u * u;
}

QelVector2 QelLerpUtility::Ease(const QelVector2& start, const QelVector2& end, QelFloat t, eQelEaseType type) {
    return EaseByType(start, end, t, type);
}
