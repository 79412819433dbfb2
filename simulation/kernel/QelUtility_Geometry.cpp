// Geometry and bit-field helpers of QelUtility. Every formula keeps its written order: each
// fixed-point product truncates, so a different order gives a different raw result.
#include "simulation/kernel/QelUtility_Geometry.h"

#include "simulation/kernel/QelDebug.h"
#include "simulation/kernel/QelMath.h"

namespace {

// All ones in the low bitCount bits of a word of `width` bits.
uint64_t LowMask(int bitCount, int width) {
    // A shift by the full 64 bits is undefined in C++, so full-width masks are built apart; 3 bits
    // give 7.
    if (bitCount <= 0) return 0;
    if (bitCount >= width) return width >= 64 ? ~0ull : ((1ull << width) - 1);
    return (1ull << bitCount) - 1;
}

// index * bitCount taken modulo the word width, never negative.
int Shift(int index, int bitCount, int width) {
    // The product is taken in 64 bits so it cannot overflow int. The remainder keeps the sign of
    // the product: index -1 with 4 bits in a 64-bit word gives -4, which becomes 60.
    const int64_t s = (static_cast<int64_t>(index) * bitCount) % width;
    return static_cast<int>(s < 0 ? s + width : s);
}

}  // namespace

namespace QelUtility {

// Comparing squares avoids a root. A distance equal to the range counts, and a negative range acts
// like its positive value.
bool IsDistanceInRange(const QelVector2& pos1, const QelVector2& pos2, QelFloat range) {
    return (pos1 - pos2).sqrMagnitude() <= range * range;
}

// Works on the absolute offsets from the rectangle's centre, so one quadrant stands for all four,
// then splits into beside an edge or off a corner.
bool InRange(const QelVector2& shooterPosition, QelFloat shooterRange, const QelVector2& targetCenter,
             QelFloat targetSizeX, QelFloat targetSizeZ, QelFloat& sqrDistance) {
    QelDebug::Assert(targetSizeX > 0.0f, " > 0");
    QelDebug::Assert(targetSizeZ > 0.0f, " > 0");
    QelDebug::Assert(shooterRange > 0.0f, " > 0");
    // Kept by the early exit below; the later paths overwrite it.
    sqrDistance = QelFloat(-1.0f);
    const QelFloat hx = targetSizeX / 2.0f;
    const QelFloat hz = targetSizeZ / 2.0f;
    const QelFloat dx = QelFloat::Abs(shooterPosition.x - targetCenter.x);
    const QelFloat dz = QelFloat::Abs(shooterPosition.z - targetCenter.z);
    // Rejects what lies outside the rectangle grown by the reach on each side. The two edge cases
    // below rely on this and need no range test of their own.
    if (dx > hx + shooterRange || dz > hz + shooterRange) return false;
    if (dx <= hx) {
        sqrDistance = (dz - hz) * (dz - hz);
        return true;
    }
    if (dz <= hz) {
        sqrDistance = (dx - hx) * (dx - hx);
        return true;
    }
    // Off a corner both gaps count. With half sizes 1, reach 5 and offsets (4, 5) the gaps are 3
    // and 4, so 25 <= 25 hits; offsets (5, 5) pass the box test but give 32 and miss.
    sqrDistance = (dx - hx) * (dx - hx) + (dz - hz) * (dz - hz);
    return sqrDistance <= shooterRange * shooterRange;
}

bool InRange(const QelVector2& shooterPosition, QelFloat shooterRange, const QelVector2& targetCenter,
             QelFloat targetSizeX, QelFloat targetSizeZ) {
    QelFloat unused;
    return InRange(shooterPosition, shooterRange, targetCenter, targetSizeX, targetSizeZ, unused);
}

bool InLinearRangeWithDir(const QelVector2& linearDir, const QelVector2& linearStartPos,
                          const QelVector2& targetPos, QelFloat castRange, QelFloat aoeRange) {
    const QelVector2 v = targetPos - linearStartPos;
    // Length is measured straight from the start, so the far end of the area is an arc, not a flat
    // edge.
    if (castRange * castRange < v.sqrMagnitude()) return false;
    // Only the perpendicular is normalized, as it measures the sideways offset; linearDir gives
    // just the sign of the forward part and may have any non-zero length.
    const QelVector2 n = QelVector2(-linearDir.z, linearDir.x).normalized();
    return QelFloat::Abs(QelVector2::Dot(v, n)) <= aoeRange && QelVector2::Dot(linearDir, v) > 0.0f;
}

// The perpendicular is used as given, so it must have unit length for aoeRange to be a true
// half-width, and it must be (-dir.z, dir.x): the opposite one turns the area backwards.
bool InLinearRangeWithPerpendicularDir(const QelVector2& linearDirPerpendicular, const QelVector2& linearStartPos,
                                       const QelVector2& targetPos, QelFloat castRange, QelFloat aoeRange) {
    const QelVector2& n = linearDirPerpendicular;
    const QelVector2 v = targetPos - linearStartPos;
    // This cross product is the forward part along (n.z, -n.x), so targets behind or level with
    // the start leave early.
    if (!(QelVector2::Cross(v, n) > 0.0f)) return false;
    if (castRange * castRange < v.sqrMagnitude()) return false;
    return QelFloat::Abs(QelVector2::Dot(v, n)) <= aoeRange && QelVector2::Dot(QelVector2(n.z, -n.x), v) > 0.0f;
}

// Puts the point S + t(E - S) into the circle's equation, giving A*t^2 + B*t + K = 0, and asks
// whether the span between the roots overlaps 0..1. For (0,0) to (4,0) and a circle at (2,1) of
// radius 1, A = 16, B = -16, K = 4: one root at 0.5, a touch.
bool IsSegmentIntersectWithCircle(const QelVector2& startPt, const QelVector2& endPt, const QelVector2& centerPt,
                                  QelFloat radius) {
    const QelVector2& S = startPt;
    const QelVector2& E = endPt;
    const QelVector2& C = centerPt;
    const QelFloat two(2.0f);
    const QelFloat four(4.0f);
    // The squared segment length. It is a divisor below, so the two end points must differ.
    const QelFloat A = (E.z - S.z) * (E.z - S.z) + (E.x - S.x) * (E.x - S.x);
    const QelFloat B = two * ((E.x - S.x) * (S.x - C.x) + (E.z - S.z) * (S.z - C.z));
    const QelFloat K = C.x * C.x + C.z * C.z + S.x * S.x + S.z * S.z - two * (C.x * S.x + C.z * S.z) - radius * radius;
    // Must come before the root: a negative value means even the endless line misses the circle.
    if (B * B - (four * A) * K < QelFloat::ZERO()) return false;
    const QelFloat D = (B * B - (A * 4.0f) * K).Sqrt();
    const QelFloat twoA = A * 2.0f;
    const QelFloat t1 = (-B + D) / twoA;
    const QelFloat t2 = (-B - D) / twoA;
    const QelFloat one(1.0f);
    // Both roots past 1 put the circle beyond E, both below 0 put it before S. Roots on either
    // side, such as -0.5 and 1.5, mean the segment lies inside the circle.
    if (t1 > one && t2 > one) return false;
    if (t1 < QelFloat::ZERO() && t2 < QelFloat::ZERO()) return false;
    return true;
}

bool IsFanshapeIntersectWithCircle(const QelVector2& fanCenter, const QelVector2& fanDir, QelFloat fanRadius,
                                   QelFloat fanHalfAngle, const QelVector2& circleCenter, QelFloat circleRadius) {
    const QelVector2& F = fanCenter;
    const QelVector2& D = fanDir;
    const QelFloat reach = fanRadius + circleRadius;
    // Beyond the sum of both radii the circle cannot touch the fan, whatever its direction.
    if ((F - circleCenter).sqrMagnitude() > reach * reach) return false;
    if (QelVector2::Dot(circleCenter - F, D) > QelMath::Cos(fanHalfAngle)) return true;
    const QelFloat s = QelMath::Sin(fanHalfAngle);
    const QelFloat c = QelMath::Cos(fanHalfAngle);
    // The end of one straight edge: fanDir turned by plus the half-angle and scaled to the radius;
    // p2 below turns it by minus the same angle. A circle crossing either edge hits.
    const QelVector2 p1 = F + QelVector2(D.x * c - D.z * s, D.x * s + D.z * c) * fanRadius;
    if (IsSegmentIntersectWithCircle(F, p1, circleCenter, circleRadius)) return true;
    const QelVector2 p2 = F + QelVector2(D.x * c + D.z * s, D.z * c - D.x * s) * fanRadius;
    return IsSegmentIntersectWithCircle(F, p2, circleCenter, circleRadius);
}

// Expands the cross product of (T - S) and (E - S), twice the signed triangle area. For S (0,0), E
// (1,0), T (0,1) it gives -1; swapping S and E flips the sign.
QelFloat getPointDirRelativeToSegment(const QelVector2& startPt, const QelVector2& endPt, const QelVector2& tarPt) {
    const QelVector2& S = startPt;
    const QelVector2& E = endPt;
    const QelVector2& T = tarPt;
    return S.x * T.z + E.x * S.z + T.x * E.z - S.x * E.z - E.x * T.z - T.x * S.z;
}

// Each segment's ends must not lie strictly on one side of the other's line, hence a product above
// zero rejects. For (0,0)-(2,2) and (0,2)-(2,0) both products are -16, so they cross.
bool CheckSegmentsIntersect(const QelVector2& startPt1, const QelVector2& endPt1, const QelVector2& startPt2,
                            const QelVector2& endPt2) {
    const QelFloat a = getPointDirRelativeToSegment(startPt1, endPt1, startPt2) *
                       getPointDirRelativeToSegment(startPt1, endPt1, endPt2);
    if (a > QelFloat::ZERO()) return false;
    const QelFloat b = getPointDirRelativeToSegment(startPt2, endPt2, startPt1) *
                       getPointDirRelativeToSegment(startPt2, endPt2, endPt1);
    return !(b > QelFloat::ZERO());
}

// Clamps the position to the tile's square to find its closest point; a position inside gives gap
// 0. For tile (3, 3) and (2.5, 3.5) that point is (3, 3.5), so a range of 0.5 just reaches.
bool IsTileInSideRange(int tileX, int tileZ, const QelVector2& grenadePos, QelFloat range) {
    const QelFloat minX(static_cast<float>(tileX));
    const QelFloat maxX(static_cast<float>(tileX + 1));
    const QelFloat minZ(static_cast<float>(tileZ));
    const QelFloat maxZ(static_cast<float>(tileZ + 1));
    QelVector2 closest = grenadePos;
    if (closest.x < minX) closest.x = minX;
    else if (closest.x > maxX) closest.x = maxX;
    if (closest.z < minZ) closest.z = minZ;
    else if (closest.z > maxZ) closest.z = maxZ;
    return (closest - grenadePos).sqrMagnitude() <= range * range;
}

// Coefficients are not normalized: (0,1) and (2,1) give 0, 2, -2, that is z = 1. Equal points give
// a = b = 0, which the distance functions below cannot divide by.
void GetLineEquation(const QelVector2& v1, const QelVector2& v2, QelFloat& a, QelFloat& b, QelFloat& c) {
    a = v1.z - v2.z;
    b = v2.x - v1.x;
    c = (v1.x - v2.x) * v1.z + (v2.z - v1.z) * v1.x;
}

// Dividing by the length of (a, b) undoes the missing normalization: with 0, 2, -2 the point (5,
// 4) gives 6 / 2 = 3.
QelFloat PointDistanceToLine(const QelVector2& p, QelFloat a, QelFloat b, QelFloat c) {
    return QelFloat::Abs(a * p.x + b * p.z + c) / (a * a + b * b).Sqrt();
}

// Needs neither root nor absolute value; the same example gives 36 / 4 = 9, to be compared with a
// squared range.
QelFloat SqrPointDistanceToLine(const QelVector2& p, QelFloat a, QelFloat b, QelFloat c) {
    const QelFloat d = a * p.x + b * p.z + c;
    return d * d / (a * a + b * b);
}

// Shifts the field to the bottom and masks the rest: 0xABC with index 1 and 4 bits gives 0xB.
int64_t GetBitsInLong(int64_t data, int index, int bitCount) {
    const int shift = Shift(index, bitCount, 64);
    return (data >> shift) & static_cast<int64_t>(LowMask(bitCount, 64));
}

// Clears the field, then ORs the value in, using unsigned words so that the top bit is shifted
// like any other. Writing 5 to field 1 of 4 bits turns 0xABC into 0xA5C.
void SetBitsInLong(int64_t& data, int index, int bitCount, int64_t value) {
    const int shift = Shift(index, bitCount, 64);
    const uint64_t mask = LowMask(bitCount, 64) << shift;
    const uint64_t bits = (static_cast<uint64_t>(data) & ~mask) | (static_cast<uint64_t>(value) << shift);
    data = static_cast<int64_t>(bits);
}

// Reads bits 63 and 62; the mask drops the sign copies, so negative data gives 2 or 3.
int GetFirstTwoBits(int64_t data) { return static_cast<int>((data >> 62) & 3); }

int32_t GetBitsInInt(int32_t data, int index, int bitCount) {
    const int shift = Shift(index, bitCount, 32);
    return (data >> shift) & static_cast<int32_t>(static_cast<uint32_t>(LowMask(bitCount, 32)));
}

// Indexes past the word wrap: field 9 of 4 bits starts at 36 mod 32 = 4 and so overwrites field 1.
void SetBitsInInt(int32_t& data, int index, int bitCount, int32_t value) {
    const int shift = Shift(index, bitCount, 32);
    const uint32_t mask = static_cast<uint32_t>(LowMask(bitCount, 32)) << shift;
    const uint32_t bits = (static_cast<uint32_t>(data) & ~mask) | (static_cast<uint32_t>(value) << shift);
    data = static_cast<int32_t>(bits);
}

// A field running over the top is cut short: index 3 with 5 bits starts at bit 15 and yields one
// bit.
uint16_t GetBitsInShort(uint16_t data, int index, int bitCount) {
    const int shift = Shift(index, bitCount, 16);
    return static_cast<uint16_t>((static_cast<uint32_t>(data) >> shift) & LowMask(bitCount, 16));
}

void SetBitsInShort(uint16_t& data, int index, int bitCount, int value) {
    const int shift = Shift(index, bitCount, 16);
    const uint32_t mask = static_cast<uint32_t>(LowMask(bitCount, 16)) << shift;
    const uint32_t bits = (static_cast<uint32_t>(data) & ~mask) | (static_cast<uint32_t>(value) << shift);
    // The work is done in 32 bits, so whatever was shifted above bit 15 is dropped here.
    data = static_cast<uint16_t>(bits & 0xFFFFu);
}

uint8_t GetBitsInByte(uint8_t data, int index, int bitCount) {
    const int shift = Shift(index, bitCount, 8);
    return static_cast<uint8_t>((static_cast<uint32_t>(data) >> shift) & LowMask(bitCount, 8));
}

void SetBitsInByte(uint8_t& data, int index, int bitCount, int value) {
    const int shift = Shift(index, bitCount, 8);
    const uint32_t mask = static_cast<uint32_t>(LowMask(bitCount, 8)) << shift;
    const uint32_t bits = (static_cast<uint32_t>(data) & ~mask) | (static_cast<uint32_t>(value) << shift);
    // Bits shifted above bit 7 are dropped; writing 3 to field 1 of 4 bits turns 0xF0 into 0x30.
    data = static_cast<uint8_t>(bits & 0xFFu);
}

}  // namespace QelUtility
