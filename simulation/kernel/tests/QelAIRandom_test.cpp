// Seeded generator: the known sequences, draws that do not step, the -2^31 output, and 64-bit
// ranges whose results stay inside the range with one step.
#include "simulation/kernel/QelAIRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

QelAIRandom Seeded(uint32_t s) {
    QelAIRandom r;
    r.seed(s);
    return r;
}

// Steps a generator takes for one draw, found by replaying a copy.
template <class Draw>
int StepsOf(const QelAIRandom& r, Draw draw) {
    QelAIRandom probe = r;
    draw(probe);
    QelAIRandom walker = r;
    for (int n = 0; n <= 3; ++n) {
        if (walker == probe) return n;
        walker.Next();
    }
    return -1;
}

}  // namespace

TEST(QelAIRandom, SeedZeroFirstStep) {
    QelAIRandom r = Seeded(0);
    EXPECT_EQ(r.m_w, 0u);
    EXPECT_EQ(r.m_z, 4294967295u);
    QelAIRandom copy = r;
    EXPECT_EQ(copy.Next(), 1872101376u);
    EXPECT_EQ(copy.m_z, 2422828950u);
    EXPECT_EQ(copy.m_w, 0u);
    EXPECT_EQ(r.Int(0, 10), 6);
}

TEST(QelAIRandom, KnownSequencesOfSeed12345) {
    const std::vector<uint32_t> outputs = {2775820240u, 3775487550u, 4110456183u, 1296849170u, 3790138029u,
                                           346602630u,  4005416532u, 3209012743u, 1815807195u, 2370606090u};
    const std::vector<int32_t> ints = {6, 6, 3, 0, 7, 0, 4, 3, 5, 6};
    const std::vector<int64_t> floats = {7056, 9746, 1113, 9170, 9267, 2630, 764, 4553, 7195, 1206};
    QelAIRandom a = Seeded(12345), b = Seeded(12345), c = Seeded(12345), d = Seeded(12345);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        EXPECT_EQ(a.Next(), outputs[i]) << i;
        EXPECT_EQ(b.Int(0, 10), ints[i]) << i;
        EXPECT_EQ(c.Float(QelFloat::ZERO(), QelFloat(1.0f)).i(), floats[i]) << i;
        EXPECT_EQ(d.UInt(0, 10), outputs[i] % 10) << i;
    }
    EXPECT_EQ(a.seed(), a.m_w);  // the getter gives the current first word
    QelAIRandom copy = a;        // a copy continues the same sequence on its own
    EXPECT_EQ(copy.Next(), a.Next());
}

TEST(QelAIRandom, EmptyRangesReturnMinWithoutStepping) {
    const QelAIRandom r = Seeded(777);
    struct Case { const char* what; int steps; int64_t result; int64_t expected; };
    QelAIRandom g = r;
    const Case cases[] = {
        {"Int(5,5)", StepsOf(r, [](QelAIRandom& x) { x.Int(5, 5); }), g.Int(5, 5), 5},
        {"Int(7,3)", StepsOf(r, [](QelAIRandom& x) { x.Int(7, 3); }), g.Int(7, 3), 7},
        {"UInt(9,2)", StepsOf(r, [](QelAIRandom& x) { x.UInt(9, 2); }), g.UInt(9, 2), 9},
        {"Long(2^31+5,2^31)", StepsOf(r, [](QelAIRandom& x) { x.Long((int64_t{1} << 31) + 5, int64_t{1} << 31); }),
         g.Long((int64_t{1} << 31) + 5, int64_t{1} << 31), (int64_t{1} << 31) + 5},
        {"Float(0.5,0.5)", StepsOf(r, [](QelAIRandom& x) { x.Float(QelFloat(0.5f), QelFloat(0.5f)); }),
         g.Float(QelFloat(0.5f), QelFloat(0.5f)).i(), 5000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.steps, 0) << c.what;
        EXPECT_EQ(c.result, c.expected) << c.what;
    }
    EXPECT_EQ(g, r);
    EXPECT_EQ(StepsOf(r, [](QelAIRandom& x) { EXPECT_EQ(x.Int(0, 1), 0); }), 1);
}

TEST(QelAIRandom, IntOfTheMostNegativeOutputIsDefined) {
    // m_w = 0 and m_z = 0x80000000 make the next output exactly 0x80000000 (-2^31 as an int);
    // its magnitude is taken as 2^31.
    QelAIRandom start;
    start.m_w = 0;
    start.m_z = 0x80000000u;
    struct Case { int32_t min, max, expected; };
    const Case cases[] = {
        {0, 10, 8}, {-5, 5, 3}, {0, 7, 2}, {100, 101, 100}, {INT32_MIN, INT32_MAX, 0},
    };
    for (const Case& c : cases) {
        QelAIRandom r = start;
        EXPECT_EQ(r.Int(c.min, c.max), c.expected) << c.min << ".." << c.max;
    }
    QelAIRandom r = start;
    EXPECT_EQ(r.Next(), 0x80000000u);
}

TEST(QelAIRandom, LongStaysInRangeWithOneStep) {
    constexpr int64_t k31 = int64_t{1} << 31;
    constexpr int64_t k32 = int64_t{1} << 32;
    struct Case { int64_t min, max; };
    const Case cases[] = {
        {k31, k31 + 10},        // a zero high word but a low word that reads negative
        {0, k31 + 3},
        {k31 - 5, k32 - 1},
        {-k32 + 5, -k32 + 10},  // an all-ones high word but a low word that reads positive
        {-k32, -k31},
        {-k31 - 7, 0},
        {-5, k32 - 1},
    };
    for (const Case& c : cases) {
        QelAIRandom r = Seeded(4242);
        for (int i = 0; i < 200; ++i) {
            EXPECT_EQ(StepsOf(r, [&](QelAIRandom& x) { x.Long(c.min, c.max); }), 1) << c.min << ".." << c.max;
            const int64_t v = r.Long(c.min, c.max);
            ASSERT_TRUE(v >= c.min && v < c.max) << v << " outside " << c.min << ".." << c.max;
        }
    }
}

TEST(QelAIRandom, LongKeepsTheNarrowAndWideForms) {
    // Bounds that fit 32 bits draw exactly as Int; wider ones take the high word from Int and the
    // low word from one more step.
    QelAIRandom a = Seeded(99), b = Seeded(99);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(a.Long(-300, 7000), b.Int(-300, 7000));
    QelAIRandom w = Seeded(5), v = Seeded(5);
    const int64_t wide = w.Long(0, int64_t{1} << 40);
    const int64_t high = v.Int(0, 256);
    const uint32_t low = v.Next();
    EXPECT_EQ(wide, high * (int64_t{1} << 32) + low);
    EXPECT_EQ(w, v);
}

TEST(QelAIRandom, FloatOfAUnitRangeStaysInRange) {
    QelAIRandom r = Seeded(31337);
    for (int i = 0; i < 1000; ++i) {
        const int64_t raw = r.Float(QelFloat::ZERO(), QelFloat(1.0f)).i();
        ASSERT_TRUE(raw >= 0 && raw <= 9999) << raw;
    }
}
