// Fixed-point number: the multiplication and division rules, conversions from float, the mixed
// single-precision forms, the rounding family, helpers, text form and the square root.
#include "simulation/kernel/QelFloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "simulation/kernel/QelDebug.h"

namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

constexpr QelFloat R(int64_t raw) { return QelFloat::FromScaledValue(raw); }

struct ErrorLines {
    std::vector<std::string> lines;
    ErrorLines() {
        QelDebug::LogErrorHandler([this](const std::string& line) { lines.push_back(line); });
    }
    ~ErrorLines() { QelDebug::LogErrorHandler(nullptr); }
};

// The usable parts are constant expressions.
static_assert(QelFloat(0.1f).i() == 1000);
static_assert((R(1) * R(1)).i() == 1);
static_assert(QelFloat::Clamp(R(5), R(10), R(0)).i() == 10);
static_assert(QelFloat::Round(R(-5000)) == -1);

}  // namespace

TEST(QelFloat, MultiplicationRule) {
    struct Case { int64_t a, b, raw; };
    const Case cases[] = {
        {1, 1, 1},                // 0.0001 squared stays non-zero
        {-1, 1, -1},
        {0, 123456, 0},
        {5000, 5000, 2500},       // 0.5 * 0.5
        {10001, 10001, 10002},    // 100020001 truncated
        {9999, 1, 1},             // p = 9999 -> +1
        {-3, 3333, -1},           // p = -9999 -> -1
        {3, 3334, 1},             // p = 10002 -> 1
        {-70000, 25000, -175000},
        {int64_t{1} << 62, 4, 0}, // the product wraps to 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ((R(c.a) * R(c.b)).i(), c.raw) << c.a << " * " << c.b;
        EXPECT_EQ((R(c.b) * R(c.a)).i(), c.raw) << c.b << " * " << c.a;
    }
}

TEST(QelFloat, DivisionRule) {
    struct Case { int64_t a, b, raw; };
    const Case cases[] = {
        {-70000, 20000, -35000},         // -7 / 2
        {10000, 30000, 3333},            // 1 / 3
        {10000, 0, 0},                   // by zero: 0, nothing thrown
        {1, 30000, 0},                   // 0.0001 / 3
        {int64_t{1} << 59, -1, kMin},    // a * 10000 wraps to INT64_MIN, then / -1 stays there
        {kMin, -1, 0},                   // INT64_MIN * 10000 wraps to 0
        {25000, -1, -250000000},
    };
    for (const Case& c : cases) EXPECT_EQ((R(c.a) / R(c.b)).i(), c.raw) << c.a << " / " << c.b;
}

TEST(QelFloat, AdditionAndNegationWrap) {
    EXPECT_EQ((R(kMax) + R(1)).i(), kMin);
    EXPECT_EQ((R(kMin) - R(1)).i(), kMax);
    EXPECT_EQ((-R(kMin)).i(), kMin);
    EXPECT_EQ((R(15000) - R(25000)).i(), -10000);
}

TEST(QelFloat, ConversionFromFloatTruncatesAndSaturates) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float f; int64_t raw; };
    const Case cases[] = {
        {0.1f, 1000}, {-0.00009f, 0}, {1.4999f, 14999}, {-2.5f, -25000}, {0.05f, 500},
        {inf, kMax}, {-inf, kMin}, {std::nanf(""), 0}, {1e30f, kMax}, {-1e30f, kMin},
        {static_cast<float>(26845), 268449984},  // the first integer that does not convert exactly
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QelFloat(c.f).i(), c.raw) << c.f;
        QelFloat s;
        s.Set(c.f);
        EXPECT_EQ(s.i(), c.raw) << c.f;
    }
    QelFloat q;
    q.ScaledSet(-7);
    EXPECT_EQ(q.i(), -7);
    EXPECT_EQ(QelFloat::ZERO().i(), 0);
}

TEST(QelFloat, MixedFloatFormsUseSinglePrecision) {
    // The raw value loses its low bit in single precision; a double or fused build would keep it.
    EXPECT_EQ((R(16777217) * 1.0f).i(), 16777216);
    EXPECT_EQ((1.0f * R(16777217)).i(), 16777216);
    EXPECT_EQ((R(10000) * 0.5f).i(), 5000);         // no division by 10000: the raw is scaled
    EXPECT_EQ((R(10000) / 3.0f).i(), 3333);
    EXPECT_EQ((R(-10000) / 3.0f).i(), -3333);
    EXPECT_EQ((R(10000) / 0.0f).i(), kMax);          // +inf saturates
    EXPECT_EQ((R(0) / 0.0f).i(), 0);                 // NaN gives 0
    EXPECT_EQ((R(10000) + 0.5f).i(), 15000);
    EXPECT_EQ((R(10000) - 1.4999f).i(), -4999);
    EXPECT_EQ((R(16777217) * 2).i(), 33554432);       // an int goes through single precision too
}

TEST(QelFloat, Comparisons) {
    EXPECT_TRUE(R(10000) == 1.0f);
    EXPECT_TRUE(R(15000) > 1.4999f);   // 1.4999f converts to raw 14999
    EXPECT_FALSE(R(14999) < 1.4999f);
    EXPECT_TRUE(R(14999) <= 1.4999f);
    EXPECT_TRUE(0.5f < R(5001));
    EXPECT_TRUE(R(20000) == 2);
    EXPECT_TRUE(R(20001) != 2);
    EXPECT_TRUE(R(-1) < R(0));
    EXPECT_TRUE(R(3).Equals(R(3)));
    EXPECT_EQ(R(3).GetHashCode(), R(3).GetHashCode());
    EXPECT_NE(R(3).GetHashCode(), R(4).GetHashCode());
}

TEST(QelFloat, RoundingFamily) {
    struct Case { int64_t raw; int integer, round, up, down; int64_t fraction; };
    const Case cases[] = {
        {5000, 0, 1, 1, 0, 5000},
        {-5000, 0, -1, 0, -1, 5000},
        {4999, 0, 0, 1, 0, 4999},
        {-1, 0, 0, 0, -1, 1},
        {-19000, -1, -2, -1, -2, 9000},
        {25000, 2, 3, 3, 2, 5000},
        {-25000, -2, -3, -2, -3, 5000},
        {24999, 2, 2, 3, 2, 4999},
        {-15000, -1, -2, -1, -2, 5000},
        {10001, 1, 1, 2, 1, 1},
        {19999, 1, 2, 2, 1, 9999},
        {-12500, -1, -1, -1, -2, 2500},
        {30000, 3, 3, 3, 3, 0},
        {(int64_t{1} << 40) * 10000, 0, 0, 0, 0, 0},  // 2^40 narrows to 0 with wrap-around
        {kMin, -1566804069, -1566804070, -1566804069, -1566804070, 5808},  // no overflow on the way
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QelFloat::Integer(R(c.raw)), c.integer) << c.raw;
        EXPECT_EQ(QelFloat::Round(R(c.raw)), c.round) << c.raw;
        EXPECT_EQ(QelFloat::RoundUp(R(c.raw)), c.up) << c.raw;
        EXPECT_EQ(QelFloat::RoundDown(R(c.raw)), c.down) << c.raw;
        EXPECT_EQ(QelFloat::Fraction(R(c.raw)).i(), c.fraction) << c.raw;
    }
}

TEST(QelFloat, Helpers) {
    EXPECT_EQ(QelFloat::Abs(R(-5)).i(), 5);
    EXPECT_EQ(QelFloat::Abs(R(kMin)).i(), kMin);
    EXPECT_EQ(QelFloat::Min(R(3), R(-2)).i(), -2);
    EXPECT_EQ(QelFloat::Max(R(3), R(-2)).i(), 3);
    EXPECT_EQ(QelFloat::Clamp(R(5), R(10), R(0)).i(), 10);  // the minimum is tested first
    EXPECT_EQ(QelFloat::Clamp(R(-1), R(0), R(10)).i(), 0);
    EXPECT_EQ(QelFloat::Clamp(R(11), R(0), R(10)).i(), 10);
    EXPECT_EQ(QelFloat::Clamp(R(7), R(0), R(10)).i(), 7);
    EXPECT_EQ(QelFloat::Lerp(R(0), R(100000), R(5000)).i(), 50000);
    EXPECT_EQ(QelFloat::Lerp(R(20000), R(40000), R(15000)).i(), 50000);  // t is not clamped
    EXPECT_EQ(QelFloat::Lerp(R(0), R(10000), R(1)).i(), 1);              // the product keeps 1 raw
}

TEST(QelFloat, TextForm) {
    struct Case { int64_t raw; const char* text; };
    const Case cases[] = {
        {15000, "1.5"}, {500, "0.05"}, {-30000, "-3"}, {3333, "0.3333"},
        {123456789, "12345.68"}, {1, "0.0001"}, {0, "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(R(c.raw).ToString(), c.text) << c.raw;
    EXPECT_FLOAT_EQ(R(-25000).floatValue(), -2.5f);
}

TEST(QelFloat, SqrtValues) {
    struct Case { int64_t raw, root; };
    const Case cases[] = {
        {10000, 10000}, {40000, 20000}, {2500, 5000}, {10001, 10000}, {1, 100}, {20000, 14142},
        {9999, 9999}, {123456789012, 35136418},
        {1000000000000000, 3162279999},       // the bisection's coarse test above 2^31 raw, kept as is
        {1000000000000000000, 99999999999},   // the last bisected value
        {1000000000000000001, 100000000000},  // from here on the exact root
        {7000000000000000000, 264575131106},
        {9100000000000000000, 301662062579},  // the upper-bound search used to run for ever here
        {kMax, 303700049997},
        {0, 0},
    };
    ErrorLines errors;
    for (const Case& c : cases) EXPECT_EQ(R(c.raw).Sqrt().i(), c.root) << c.raw;
    EXPECT_TRUE(errors.lines.empty());
}

TEST(QelFloat, SqrtIsTheFloorRootWhereProductsAreExact) {
    // Below about 4.6e14 raw the bisection's test is exact: the largest r with r * r <= a * 10000.
    for (int64_t a = 1; a < 460000000000000; a = a * 3 + 7) {
        const int64_t r = R(a).Sqrt().i();
        const auto target = static_cast<unsigned __int128>(a) * 10000;
        const auto r128 = static_cast<unsigned __int128>(r);
        EXPECT_TRUE(r128 * r128 <= target && (r128 + 1) * (r128 + 1) > target) << a;
    }
}

TEST(QelFloat, SqrtOfNegativeLogsOnceAndGivesZero) {
    ErrorLines errors;
    EXPECT_EQ(R(-10000).Sqrt().i(), 0);
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_EQ(errors.lines[0], "QelFloat Sqrt Error");
    QelDebug::LogErrorHandler(nullptr);
    EXPECT_EQ(R(kMin).Sqrt().i(), 0);  // without a hook: silent
}
