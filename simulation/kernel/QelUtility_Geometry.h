// The board geometry tests (reach, line areas, segments, fans, tiles, lines) and the bit-field
// helpers of QelUtility. QelUtility is an open set of static helpers: the unit and player queries
// over the current frame add their own functions to it in their own files.
#pragma once

#include <cstdint>

#include "simulation/kernel/QelFloat.h"
#include "simulation/kernel/QelVector2.h"

namespace QelUtility {

// |pos1 - pos2|^2 <= range^2.
bool IsDistanceInRange(const QelVector2& pos1, const QelVector2& pos2, QelFloat range);

// Whether a shooter at shooterPosition with reach shooterRange reaches the target rectangle of
// centre targetCenter and sizes sizeX x sizeZ; sqrDistance gets the squared gap (-1 when out).
// Sizes and reach must be positive (assertion " > 0").
bool InRange(const QelVector2& shooterPosition, QelFloat shooterRange, const QelVector2& targetCenter,
             QelFloat targetSizeX, QelFloat targetSizeZ, QelFloat& sqrDistance);
bool InRange(const QelVector2& shooterPosition, QelFloat shooterRange, const QelVector2& targetCenter,
             QelFloat targetSizeX, QelFloat targetSizeZ);

// A line area of half-width aoeRange and length castRange from linearStartPos along linearDir.
bool InLinearRangeWithDir(const QelVector2& linearDir, const QelVector2& linearStartPos,
                          const QelVector2& targetPos, QelFloat castRange, QelFloat aoeRange);
// The same area given the perpendicular of its direction.
bool InLinearRangeWithPerpendicularDir(const QelVector2& linearDirPerpendicular, const QelVector2& linearStartPos,
                                       const QelVector2& targetPos, QelFloat castRange, QelFloat aoeRange);

// Whether segment startPt -> endPt meets the circle (a segment inside the circle counts).
bool IsSegmentIntersectWithCircle(const QelVector2& startPt, const QelVector2& endPt, const QelVector2& centerPt,
                                  QelFloat radius);
// A fan of apex fanCenter, unit direction fanDir, radius fanRadius and half-angle fanHalfAngle
// (degrees) against a circle.
bool IsFanshapeIntersectWithCircle(const QelVector2& fanCenter, const QelVector2& fanDir, QelFloat fanRadius,
                                   QelFloat fanHalfAngle, const QelVector2& circleCenter, QelFloat circleRadius);

// Sign tells the side of tarPt relative to the directed line startPt -> endPt (0 on the line).
QelFloat getPointDirRelativeToSegment(const QelVector2& startPt, const QelVector2& endPt, const QelVector2& tarPt);
// Touching counts as intersecting; collinear segments always count.
bool CheckSegmentsIntersect(const QelVector2& startPt1, const QelVector2& endPt1, const QelVector2& startPt2,
                            const QelVector2& endPt2);
// Whether the unit tile at (tileX, tileZ) comes within range of grenadePos.
bool IsTileInSideRange(int tileX, int tileZ, const QelVector2& grenadePos, QelFloat range);

// The line through v1 and v2 as a*x + b*z + c = 0.
void GetLineEquation(const QelVector2& v1, const QelVector2& v2, QelFloat& a, QelFloat& b, QelFloat& c);
QelFloat PointDistanceToLine(const QelVector2& p, QelFloat a, QelFloat b, QelFloat c);
QelFloat SqrPointDistanceToLine(const QelVector2& p, QelFloat a, QelFloat b, QelFloat c);

// Bit fields: field `index` of width bitCount starts at bit index * bitCount (modulo the word
// width). Set does not mask the value, so a wide value spills into the next field.
int64_t GetBitsInLong(int64_t data, int index, int bitCount);
void SetBitsInLong(int64_t& data, int index, int bitCount, int64_t value);
int GetFirstTwoBits(int64_t data);
int32_t GetBitsInInt(int32_t data, int index, int bitCount);
void SetBitsInInt(int32_t& data, int index, int bitCount, int32_t value);
uint16_t GetBitsInShort(uint16_t data, int index, int bitCount);
void SetBitsInShort(uint16_t& data, int index, int bitCount, int value);
uint8_t GetBitsInByte(uint8_t data, int index, int bitCount);
void SetBitsInByte(uint8_t& data, int index, int bitCount, int value);

}  // namespace QelUtility
