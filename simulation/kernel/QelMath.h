// Trigonometry of whole degrees from fixed tables, an arc sine by table search and a few integer
// helpers: the simulation never calls the platform's own trigonometric functions.
#pragma once

#include <cstdint>

#include "simulation/kernel/QelFloat.h"

class QelMath {
public:
    static constexpr int kTableSize = 91;     // sine and cosine, 0..90 degrees
    static constexpr int kTanTableSize = 90;  // tangent, 0..89 degrees

    // Any whole angle in degrees; the table entry (sign applied) times 10000 in single precision,
    // truncated toward zero.
    static QelFloat Sin(int angle);
    static QelFloat Cos(int angle);
    // The angle rounded to whole degrees, halves away from zero.
    static QelFloat Sin(QelFloat angle);
    static QelFloat Cos(QelFloat angle);
    // The table entry of the truncated angle, which must lie in 0..89 ("angle problem").
    static float Tan(float angle);
    // Whole degrees 0..90 of the nearest sine entry; v is clamped to [0, 1].
    static int ASin(float v);
    static int ASin(QelFloat v);

    static int Clamp(int c, int min, int max);
    static int Abs(int v);
    static int Min(int a, int b);
    static int Max(int a, int b);
    // (f + 0.5f) truncated toward zero: not a true rounding for negative values (-3.0 gives -2).
    static int Round(float f);

    // The raw table entries, for the few readers that need them.
    static float SinTableEntry(int i);
    static float CosTableEntry(int i);
};
