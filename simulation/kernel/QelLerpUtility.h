// Easing curves between two fixed-point values or two vectors, evaluated left to right by the
// fixed-point rules (the 0.5 and 2 factors by the single-precision mixed rule).
#pragma once

#include <cstdint>

#include "simulation/kernel/QelFloat.h"
#include "simulation/kernel/QelVector2.h"

enum class eQelEaseType : int32_t {
    Lerp = 0,
    EaseInQuad = 1,
    EaseOutQuad = 2,
    EaseInOutQuad = 3,
    EaseInCubic = 4,
    EaseOutCubic = 5,
    EaseInOutCubic = 6,
};

class QelLerpUtility {
public:
    static QelFloat Lerp(QelFloat start, QelFloat end, QelFloat t);
    static QelFloat EaseInQuad(QelFloat start, QelFloat end, QelFloat t);
    static QelFloat EaseOutQuad(QelFloat start, QelFloat end, QelFloat t);
    static QelFloat EaseInOutQuad(QelFloat start, QelFloat end, QelFloat t);
    static QelFloat EaseInCubic(QelFloat start, QelFloat end, QelFloat t);
    static QelFloat EaseOutCubic(QelFloat start, QelFloat end, QelFloat t);
    static QelFloat EaseInOutCubic(QelFloat start, QelFloat end, QelFloat t);
    // The curve named by the type; any other value acts as Lerp.
    static QelFloat Ease(QelFloat start, QelFloat end, QelFloat t, eQelEaseType type);

    static QelVector2 Lerp(const QelVector2& start, const QelVector2& end, QelFloat t);
    static QelVector2 EaseInQuad(const QelVector2& start, const QelVector2& end, QelFloat t);
    static QelVector2 EaseOutQuad(const QelVector2& start, const QelVector2& end, QelFloat t);
    static QelVector2 EaseInOutQuad(const QelVector2& start, const QelVector2& end, QelFloat t);
    static QelVector2 EaseInCubic(const QelVector2& start, const QelVector2& end, QelFloat t);
    static QelVector2 EaseOutCubic(const QelVector2& start, const QelVector2& end, QelFloat t);
    static QelVector2 EaseInOutCubic(const QelVector2& start, const QelVector2& end, QelFloat t);
    static QelVector2 Ease(const QelVector2& start, const QelVector2& end, QelFloat t, eQelEaseType type);
};
