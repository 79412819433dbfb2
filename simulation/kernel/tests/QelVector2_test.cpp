// Vectors and the geometry and bit-field helpers: exact raw results of the fixed-point formulas,
// the error paths, and the borderline cases of the geometric tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelUtility_Geometry.h"
#include "simulation/kernel/QelVector2.h"
#include "simulation/kernel/QelVectorN.h"

namespace {

// Pins fixed-point vector, geometry and bit-field results to exact raw integers, where raw 10000
// stands for 1.0. The helpers build vectors either from floats or from raw values, the latter for
// cases that lie a single step of 0.0001 off a border. Expected values therefore also fix rounding
// and truncation, and a change of formula that is equal on paper can fail here. Error paths are
// observed through a handler that collects log lines while an ErrorLog object lives.
QelFloat Raw(int64_t raw) { return QelFloat::FromScaledValue(raw); }
QelVector2 V(float x, float z) { return QelVector2(x, z); }
QelVector2 VRaw(int64_t x, int64_t z) { return QelVector2(Raw(x), Raw(z)); }

// Records the error lines for the lifetime of the fixture.
struct ErrorLog {
    ErrorLog() {
        // The handler keeps a pointer to this object, so the object must stay in place until its
        // destructor has replaced the handler.
        QelDebug::LogErrorHandler([this](const std::string& line) { lines.push_back(line); });
    }
    ~ErrorLog() { QelDebug::LogErrorHandler(nullptr); }
    std::vector<std::string> lines;
};

void ExpectRaw(const QelVector2& v, int64_t x, int64_t z) {
    EXPECT_EQ(v.x.i(), x);
    EXPECT_EQ(v.z.i(), z);
}

TEST(QelVector2, MagnitudeAndNormalisationRawResults) {
    // 9 + 16 = 25, whose root is 5, raw 50000; dividing gives 0.6 and 0.8.
    EXPECT_EQ(V(3, 4).magnitude().i(), 50000);
    ExpectRaw(V(3, 4).normalized(), 6000, 8000);
    // raw 1 x raw 1 is raw 1 by the product rule, whose root is 0.01: not a unit vector.
    const QelVector2 tiny = VRaw(1, 0);
    EXPECT_EQ(tiny.sqrMagnitude().i(), 1);
    EXPECT_EQ(tiny.magnitude().i(), 100);
    // 0.0001 / 0.01 = 0.01, raw 100, so the length that was rounded up carries over into the
    // result.
    ExpectRaw(tiny.normalized(), 100, 0);
    QelVector2 n = V(0, -2.5f);
    QelFloat mag;
    // This overload also hands back the length from before the division, here 2.5.
    n.Normalize(mag);
    EXPECT_EQ(mag.i(), 25000);
    ExpectRaw(n, 0, -10000);
    EXPECT_EQ(QelVector2::Distance(V(1, 1), V(4, 5)).i(), 50000);
    ExpectRaw(QelVector2::zero().normalized(), 0, 0);  // silently (0, 0)
}

TEST(QelVector2, NormalizingZeroLogsAndLeavesTheVector) {
    ErrorLog log;
    QelVector2 z;
    // Starts at a non-zero value, so the check for 0 shows that Normalize writes the length on the
    // error path too.
    QelFloat mag = Raw(7);
    z.Normalize(mag);
    EXPECT_EQ(mag.i(), 0);
    ExpectRaw(z, 0, 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "QelVector2 Normalize Error x:0  z:0");

    // A new QelVectorN holds zeros, which is why normalizing it straight away takes the error
    // path.
    QelVectorN zn(3);
    zn.Normalize();
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1], "QelVectorN Normalize Error");
}

TEST(QelVector2, ArithmeticFollowsFixedAndMixedRules) {
    // 0.0001 * 0.5 is half a raw step; the result is moved away from zero to raw 1 or -1, keeping
    // its sign.
    ExpectRaw(VRaw(1, -1) * QelFloat(0.5f), 1, -1);          // a non-zero product never becomes zero
    // 16777217 is 2^24 + 1, one more than a float's 24-bit significand can hold, so an integer
    // factor is not exact for large raw values.
    ExpectRaw(VRaw(16777217, 3) * 1, 16777216, 3);           // single precision drops the low bit
    ExpectRaw(VRaw(3, -3) / 2, 1, -1);                       // truncated toward zero
    ExpectRaw(V(1, 1) / QelFloat(), 0, 0);                   // division by zero gives zero
    ExpectRaw(V(-7, 1) / QelFloat(2.0f), -35000, 5000);
    ExpectRaw(-V(1.5f, -2), -15000, 20000);
    // x goes 0 + 10 * 0.25 = 2.5 and z goes 10 - 10 * 0.25 = 7.5.
    ExpectRaw(QelVector2::Lerp(V(0, 10), V(10, 0), QelFloat(0.25f)), 25000, 75000);
    EXPECT_EQ(QelVector2::Dot(V(1, 2), V(3, -4)).i(), -50000);
    // x1 * z2 - z1 * x2: positive when the second vector lies counterclockwise from the first, so
    // swapping them flips the sign.
    EXPECT_EQ(QelVector2::Cross(V(1, 0), V(0, 1)).i(), 10000);
    EXPECT_EQ(QelVector2::Cross(V(0, 1), V(1, 0)).i(), -10000);
    // True selects the left, counterclockwise perpendicular, false the right one.
    EXPECT_EQ(QelVector2::Perpendicular(V(1, 0), true), V(0, 1));
    EXPECT_EQ(QelVector2::Perpendicular(V(1, 0), false), V(0, -1));
    EXPECT_EQ(V(1.5f, -2).ToString(), "(1.5,-2)");
    EXPECT_TRUE(V(1, 2) == VRaw(10000, 20000));
    // Equality has no tolerance: one raw step makes two vectors differ.
    EXPECT_TRUE(V(1, 2) != VRaw(10000, 20001));
    // Equal vectors must have equal hashes, however they were built, or hashed lookups would miss
    // them.
    EXPECT_EQ(V(1, 2).GetHashCode(), VRaw(10000, 20000).GetHashCode());
}

TEST(QelVectorN, SumsAndDimensionCheck) {
    QelVectorN a(3);
    a[0] = QelFloat(3.0f);
    a[1] = QelFloat(4.0f);
    a[2] = QelFloat(12.0f);
    EXPECT_EQ(a.Dimension(), 3);
    // 9 + 16 + 144 = 169, whose root is 13.
    EXPECT_EQ(a.magnitude().i(), 130000);
    QelVectorN b(3);
    b[2] = QelFloat(0.5f);
    EXPECT_EQ(a.Dot(b).i(), 60000);
    a.Normalize();
    // 12 / 13 = 0.92307..., and raw 9230.7 is cut to 9230, not rounded to 9231.
    EXPECT_EQ(a[2].i(), 9230);
    EXPECT_THROW(a[3], std::out_of_range);

    ErrorLog log;
    // Vectors of 3 and 2 components: the mismatch is logged and thrown instead of summing the
    // shared part.
    EXPECT_ANY_THROW(QelVectorN::Dot(a, QelVectorN(2)));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Dimension should be the same");
}

TEST(QelUtilityGeometry, SegmentsAndSides) {
    struct Case {
        QelVector2 s1, e1, s2, e2;
        bool expected;
    };
    const std::vector<Case> cases = {
        {V(0, 0), V(2, 2), V(0, 2), V(2, 0), true},   // crossing
        {V(0, 0), V(1, 0), V(1, 0), V(1, 5), true},   // sharing an end point
        {V(0, 0), V(1, 0), V(0, 1), V(1, 1), false},  // parallel, disjoint
        {V(0, 0), V(1, 0), V(2, 0), V(3, 0), true},   // one line, disjoint: all orientations are 0
        {V(0, 0), V(1, 1), V(2, 0), V(3, -5), false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(QelUtility::CheckSegmentsIntersect(c.s1, c.e1, c.s2, c.e2), c.expected) << "case " << i;
    }
    // Negative on the left of S -> E (x to the right, z up), positive on the right, 0 on the line.
    EXPECT_EQ(QelUtility::getPointDirRelativeToSegment(V(0, 0), V(1, 0), V(0.5f, 1)).i(), -10000);
    // The sign is opposite to Cross(E - S, P - S): that gives 1 * -1 - 0 * 0.5 = -1 for this
    // point, and the helper returns +1.
    EXPECT_EQ(QelUtility::getPointDirRelativeToSegment(V(0, 0), V(1, 0), V(0.5f, -1)).i(), 10000);
    // x = 7 lies beyond the end point, yet the answer is 0, since the side is taken against the
    // whole line.
    EXPECT_EQ(QelUtility::getPointDirRelativeToSegment(V(0, 0), V(1, 0), V(7, 0)).i(), 0);
    // Tiny orientations keep their sign through the product rule.
    EXPECT_FALSE(QelUtility::CheckSegmentsIntersect(VRaw(0, 0), VRaw(10000, 0), VRaw(0, 1), VRaw(10000, 1)));

    QelFloat a, b, c;
    // The coefficients are not normalised: b is 2, the length of the segment. The distance must
    // divide by the root of a * a + b * b: |2 * -3| / 2 = 3.
    QelUtility::GetLineEquation(V(0, 0), V(2, 0), a, b, c);
    EXPECT_EQ(a.i(), 0);
    EXPECT_EQ(b.i(), 20000);
    EXPECT_EQ(c.i(), 0);
    EXPECT_EQ(QelUtility::PointDistanceToLine(V(1, -3), a, b, c).i(), 30000);
    EXPECT_EQ(QelUtility::SqrPointDistanceToLine(V(1, -3), a, b, c).i(), 90000);
}

TEST(QelUtilityGeometry, RangeTests) {
    EXPECT_TRUE(QelUtility::IsTileInSideRange(2, 3, V(2.5f, 3.5f), QelFloat(0.1f)));
    // Distance is taken to the edge of the tile, which spans x 2 to 3: 4.0 - 3 = 1.0. The limit
    // itself is in range, and raw 40001 in the next check is one step too far.
    EXPECT_TRUE(QelUtility::IsTileInSideRange(2, 3, V(4.0f, 3.5f), QelFloat(1.0f)));  // exactly 1
    EXPECT_FALSE(QelUtility::IsTileInSideRange(2, 3, VRaw(40001, 35000), QelFloat(1.0f)));
    EXPECT_TRUE(QelUtility::IsDistanceInRange(V(0, 0), V(3, 4), QelFloat(5.0f)));
    EXPECT_FALSE(QelUtility::IsDistanceInRange(V(0, 0), V(3, 4), Raw(49999)));

    QelFloat sqr;
    // The axis offset less 0.5 is 1.5, already over the range of 1, so the out value is -1, which
    // no squared distance can be.
    EXPECT_FALSE(QelUtility::InRange(V(0, 0), QelFloat(1.0f), V(2, 0), QelFloat(1.0f), QelFloat(1.0f), sqr));
    EXPECT_EQ(sqr.i(), -10000);
    // 1.4 - 0.5 = 0.9, and 0.9 squared is 0.81, raw 8100.
    EXPECT_TRUE(QelUtility::InRange(V(0, 0), QelFloat(1.0f), V(1.4f, 0), QelFloat(1.0f), QelFloat(1.0f), sqr));
    EXPECT_EQ(sqr.i(), 8100);
    EXPECT_TRUE(QelUtility::InRange(V(0, 0), QelFloat(1.0f), V(1.2f, 1.2f), QelFloat(1.0f), QelFloat(1.0f), sqr));
    EXPECT_EQ(sqr.i(), 9800);
    // Each axis alone passes with 0.8, but 0.64 + 0.64 = 1.28 exceeds 1. The out value is then the
    // real squared distance, not -1.
    EXPECT_FALSE(QelUtility::InRange(V(0, 0), QelFloat(1.0f), V(1.3f, 1.3f), QelFloat(1.0f), QelFloat(1.0f), sqr));
    EXPECT_EQ(sqr.i(), 12800);
    {
        // The inner scope limits the handler to this one refused call, whose fourth argument is
        // zero.
        ErrorLog log;
        EXPECT_ANY_THROW(QelUtility::InRange(V(0, 0), QelFloat(1.0f), V(1, 0), QelFloat(), QelFloat(1.0f)));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0], " > 0");
    }

    const QelVector2 dir = V(1, 0);
    // 2 along and 0.5 aside is inside. The next three each break one limit: behind the start, 1.5
    // aside, and 4 along a length of 3.
    EXPECT_TRUE(QelUtility::InLinearRangeWithDir(dir, V(0, 0), V(2, 0.5f), QelFloat(3.0f), QelFloat(1.0f)));
    EXPECT_FALSE(QelUtility::InLinearRangeWithDir(dir, V(0, 0), V(-1, 0), QelFloat(3.0f), QelFloat(1.0f)));
    EXPECT_FALSE(QelUtility::InLinearRangeWithDir(dir, V(0, 0), V(2, 1.5f), QelFloat(3.0f), QelFloat(1.0f)));
    EXPECT_FALSE(QelUtility::InLinearRangeWithDir(dir, V(0, 0), V(4, 0), QelFloat(3.0f), QelFloat(1.0f)));
    // Given the left perpendicular (0, 1) of the same line; the right one (0, -1) fails its side test.
    EXPECT_TRUE(QelUtility::InLinearRangeWithPerpendicularDir(V(0, 1), V(0, 0), V(2, 0.5f), QelFloat(3.0f),
                                                              QelFloat(1.0f)));
    EXPECT_FALSE(QelUtility::InLinearRangeWithPerpendicularDir(V(0, -1), V(0, 0), V(2, 0.5f), QelFloat(3.0f),
                                                               QelFloat(1.0f)));
}

TEST(QelUtilityGeometry, CirclesAndFans) {
    const QelFloat r(0.5f);
    EXPECT_TRUE(QelUtility::IsSegmentIntersectWithCircle(V(-2, 0), V(2, 0), V(0, 0.3f), r));   // through
    // Neither end touches the outline, so this holds because the circle counts as a filled disc.
    EXPECT_TRUE(QelUtility::IsSegmentIntersectWithCircle(V(-0.1f, 0), V(0.1f, 0), V(0, 0), r));  // inside
    EXPECT_FALSE(QelUtility::IsSegmentIntersectWithCircle(V(-2, 0), V(2, 0), V(0, 1), r));     // misses
    // The line through both points crosses the circle, but the nearest point of the segment, (1,
    // 0), is 1 away and the radius is 0.5.
    EXPECT_FALSE(QelUtility::IsSegmentIntersectWithCircle(V(1, 0), V(2, 0), V(0, 0), r));      // behind
    EXPECT_TRUE(QelUtility::IsSegmentIntersectWithCircle(V(5, 5), V(5, 5), V(0, 0), r));       // degenerate

    const QelVector2 apex = V(0, 0);
    const QelVector2 dir = V(1, 0);
    const QelFloat R(2.0f), half(30.0f), small(0.2f);
    EXPECT_TRUE(QelUtility::IsFanshapeIntersectWithCircle(apex, dir, R, half, V(1.5f, 0), small));
    EXPECT_FALSE(QelUtility::IsFanshapeIntersectWithCircle(apex, dir, R, half, V(0, 1.5f), small));
    // The centre sits at 45 degrees, outside the 30 degree half angle, but about 0.707 * sin(15) =
    // 0.18 from the edge ray, less than the radius of 0.3.
    EXPECT_TRUE(QelUtility::IsFanshapeIntersectWithCircle(apex, dir, R, half, V(0.5f, 0.5f), QelFloat(0.3f)));
    // The centre is 3 - 2 = 1 beyond the arc, more than the radius of 0.2.
    EXPECT_FALSE(QelUtility::IsFanshapeIntersectWithCircle(apex, dir, R, half, V(3, 0), small));
}

TEST(QelUtilityBits, FieldsShiftsAndSpills) {
    EXPECT_EQ(QelUtility::GetBitsInLong(0xABC00, 2, 4), 0xC);  // bits 8 to 11
    // The top field of a negative number comes back as 0xF, so the copies of the sign bit from a
    // right shift must be masked off.
    EXPECT_EQ(QelUtility::GetBitsInLong(-1, 15, 4), 0xF);
    EXPECT_EQ(QelUtility::GetFirstTwoBits(INT64_MIN), 2);
    int64_t l = -1;
    // Clears bits 32 to 63 and has to leave the lower half untouched.
    QelUtility::SetBitsInLong(l, 1, 32, 0);
    EXPECT_EQ(l, 0xFFFFFFFFLL);

    int32_t i = 0;
    QelUtility::SetBitsInInt(i, 1, 4, 0x1F);  // not masked: spills into the next field
    EXPECT_EQ(i, 0x1F0);
    EXPECT_EQ(QelUtility::GetBitsInInt(i, 1, 4), 0xF);
    EXPECT_EQ(QelUtility::GetBitsInInt(i, 2, 4), 0x1);
    QelUtility::SetBitsInInt(i, 8, 4, 0xF);  // shift 32 wraps to 0
    EXPECT_EQ(i, 0x1FF);

    uint16_t s = 0xFFFF;
    // Field 3 covers bits 12 to 15; the old 0xF is cleared before 1 is written, or the result
    // would stay 0xFFFF.
    QelUtility::SetBitsInShort(s, 3, 4, 0x1);
    EXPECT_EQ(s, 0x1FFF);
    EXPECT_EQ(QelUtility::GetBitsInShort(s, 3, 4), 0x1);
    uint8_t b = 0;
    QelUtility::SetBitsInByte(b, 1, 4, 0x1F);  // masked to the byte
    EXPECT_EQ(b, 0xF0);
    EXPECT_EQ(QelUtility::GetBitsInByte(0xF0, 3, 4), 0xF);  // shift 12 taken modulo 8
}

}  // namespace
