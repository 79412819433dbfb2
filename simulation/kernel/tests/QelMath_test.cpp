// Math tables and easing: the table samples, quadrant folding, the rounding of angles, the arc
// sine search and the curves' exact raw results.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "simulation/kernel/QelLerpUtility.h"
#include "simulation/kernel/QelMath.h"

namespace {

// Checks trigonometry and interpolation against fixed expected numbers, so a change in rounding or
// truncation fails even when the result is only one raw unit off. One raw unit is 0.0001, and the
// helper below builds inputs straight from raw units, bypassing the float conversion. Table
// entries and tangents are compared as exact floats, sines, cosines and curves as raw integers.
// The tests share no state and can run in any order.
QelFloat Raw(int64_t raw) { return QelFloat::FromScaledValue(raw); }

TEST(QelMath, TableSamples) {
    struct Row {
        int angle;
        float sin;
    };
    for (const Row& r : std::vector<Row>{{0, 0.0f}, {1, 0.01745f}, {2, 0.0349f}, {3, 0.05234f}, {30, 0.5f},
                                         {45, 0.70711f}, {60, 0.86603f}, {89, 0.99985f}, {90, 1.0f}}) {
        EXPECT_EQ(QelMath::SinTableEntry(r.angle), r.sin) << r.angle;
        // Cosine is checked as the sine of the complement, so one row covers both tables: angle 30
        // expects 0.5 from sine entry 30 and from cosine entry 60.
        EXPECT_EQ(QelMath::CosTableEntry(90 - r.angle), r.sin) << r.angle;
    }
    EXPECT_EQ(QelMath::Tan(1.0f), 0.01746f);
    EXPECT_EQ(QelMath::Tan(45.0f), 1.0f);
    EXPECT_EQ(QelMath::Tan(60.0f), 1.73205f);
    EXPECT_EQ(QelMath::Tan(89.9f), 57.28996f);  // truncated to 89
    EXPECT_EQ(QelMath::Tan(-0.5f), 0.0f);       // truncated to 0
    // The limits apply after truncation: 89.9 still reads entry 89 and -0.5 reads entry 0, while
    // 90 and -1 have no entry and must throw.
    EXPECT_ANY_THROW(QelMath::Tan(90.0f));
    EXPECT_ANY_THROW(QelMath::Tan(-1.0f));
}

TEST(QelMath, SineAndCosineByQuadrant) {
    struct Row {
        int angle;
        int64_t sin, cos;
    };
    const std::vector<Row> rows = {
        {1, 174, 9998},      // 0.01745f x 10000 is 174.49998 in single precision
        {30, 5000, 8660},   {90, 10000, 0},    {180, 0, -10000}, {210, -5000, -8660}, {270, -10000, 0},
        {-30, -5000, 8660}, {390, 5000, 8660}, {-361, -174, 9998},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(QelMath::Sin(r.angle).i(), r.sin) << r.angle;
        EXPECT_EQ(QelMath::Cos(r.angle).i(), r.cos) << r.angle;
    }
    // INT_MIN is -2147483648, which leaves -128 modulo 360, and adding 360 gives 232. Negating the
    // angle before reducing it would overflow int.
    EXPECT_EQ(QelMath::Sin(INT_MIN).i(), QelMath::Sin(232).i());  // folds without overflow
    // A fixed-point angle is rounded half away from zero first.
    EXPECT_EQ(QelMath::Sin(QelFloat(29.5f)).i(), 5000);
    EXPECT_EQ(QelMath::Sin(QelFloat(-29.5f)).i(), -5000);
    // Raw 294999 is 29.4999 degrees, one unit below the tie, so it goes to 29 where 29.5 goes to
    // 30.
    EXPECT_EQ(QelMath::Sin(Raw(294999)).i(), QelMath::Sin(29).i());
    EXPECT_EQ(QelMath::Cos(Raw(895000)).i(), 0);
}

TEST(QelMath, ArcSineAndIntegerHelpers) {
    EXPECT_EQ(QelMath::ASin(0.5f), 30);
    EXPECT_EQ(QelMath::ASin(1.5f), 90);
    EXPECT_EQ(QelMath::ASin(-0.2f), 0);
    EXPECT_EQ(QelMath::ASin(0.7f), 44);  // between 0.69466 (44) and 0.70711 (45), nearer 44
    EXPECT_EQ(QelMath::ASin(0.99f), 82);
    EXPECT_EQ(QelMath::ASin(Raw(5000)), 30);

    EXPECT_EQ(QelMath::Round(2.5f), 3);
    EXPECT_EQ(QelMath::Round(2.49f), 2);
    EXPECT_EQ(QelMath::Round(-1.7f), -1);
    EXPECT_EQ(QelMath::Round(-0.6f), 0);
    // Negative input does not round to nearest: the expected values fit adding 0.5 and truncating
    // toward zero, so -3.0 becomes -2.5 and then -2.
    EXPECT_EQ(QelMath::Round(-3.0f), -2);
    EXPECT_EQ(QelMath::Clamp(5, 10, 0), 10);  // the minimum is tested first
    EXPECT_EQ(QelMath::Clamp(-4, -3, 3), -3);
    EXPECT_EQ(QelMath::Abs(-7), 7);
    EXPECT_EQ(QelMath::Min(2, -2), -2);
    EXPECT_EQ(QelMath::Max(2, -2), 2);
}

TEST(QelLerpUtility, CurvesRawResults) {
    const QelFloat zero, one(1.0f);
    struct Row {
        eQelEaseType type;
        int64_t t;
        int64_t expected;
    };
    // With endpoints 0 and 1 the result is the curve itself in raw units. For EaseInOutCubic at
    // 0.75, 1 - 4 * 0.25^3 = 0.9375, hence 9375.
    const std::vector<Row> rows = {
        {eQelEaseType::Lerp, 2500, 2500},
        {eQelEaseType::EaseInQuad, 3000, 900},
        {eQelEaseType::EaseInQuad, 1, 1},  // a non-zero product never becomes zero
        {eQelEaseType::EaseOutQuad, 5000, 7500},
        {eQelEaseType::EaseInOutQuad, 5000, 5000},
        {eQelEaseType::EaseInOutQuad, 2500, 1250},
        {eQelEaseType::EaseInCubic, 5000, 1250},
        {eQelEaseType::EaseOutCubic, 0, 0},
        {eQelEaseType::EaseOutCubic, 10000, 10000},
        {eQelEaseType::EaseInOutCubic, 7500, 9375},
        {eQelEaseType::EaseInOutCubic, 2500, 625},
        {static_cast<eQelEaseType>(42), 2500, 2500},  // unknown types act as Lerp
    };
    for (const Row& r : rows) {
        EXPECT_EQ(QelLerpUtility::Ease(zero, one, Raw(r.t), r.type).i(), r.expected)
            << static_cast<int>(r.type) << " t=" << r.t;
        const QelVector2 v = QelLerpUtility::Ease(QelVector2(), QelVector2(1.0f, 2.0f), Raw(r.t), r.type);
        // Only x runs from 0 to 1 and can share the scalar expectation; y, which runs to 2, is
        // checked after the loop.
        EXPECT_EQ(v.x.i(), r.expected) << static_cast<int>(r.type) << " t=" << r.t;
    }
    EXPECT_EQ(QelLerpUtility::EaseInOutCubic(QelVector2(), QelVector2(1.0f, 2.0f), Raw(7500)),
              QelVector2(Raw(9375), Raw(18750)));
    EXPECT_EQ(QelLerpUtility::EaseOutQuad(QelFloat(2.0f), QelFloat(4.0f), Raw(10000)).i(), 40000);
}

}  // namespace
