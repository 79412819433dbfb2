// The vector formulas of the board plane, in the evaluation order the simulation depends on.
#include "simulation/kernel/QelVector2.h"

#include "simulation/kernel/QelDebug.h"

// Lengths, directions and products are computed on fixed-point components, and the distance and
// normalizing functions all go through this one root. Two ways to normalize differ on a zero
// vector: the in-place one logs and leaves it unchanged, while the copying one divides without a
// check.
QelFloat QelVector2::magnitude() const { return (x * x + z * z).Sqrt(); }

// The caller must ensure a non-zero length.
QelVector2 QelVector2::normalized() const {
    const QelFloat m = magnitude();
    return {x / m, z / m};
}

// mag receives the length from before the change, or 0 when nothing was changed.
void QelVector2::Normalize(QelFloat& mag) {
    mag = magnitude();
    if (mag == 0) {
        QelDebug::LogError("QelVector2 Normalize Error x:" + std::to_string(x.i()) + "  z:" +
                           std::to_string(z.i()));
        return;
    }
    x = x / mag;
    z = z / mag;
}

void QelVector2::Normalize() {
    QelFloat mag;
    Normalize(mag);
}

QelFloat QelVector2::Distance(const QelVector2& c1, const QelVector2& c2) { return (c1 - c2).magnitude(); }

QelVector2 QelVector2::Lerp(const QelVector2& start, const QelVector2& end, QelFloat t) {
    return {QelFloat::Lerp(start.x, end.x, t), QelFloat::Lerp(start.z, end.z, t)};
}

QelFloat QelVector2::Dot(const QelVector2& v1, const QelVector2& v2) { return v1.x * v2.x + v1.z * v2.z; }

// Positive when v2 lies from v1 towards +z as seen from +x: (1,0) and (0,1) give 1.
QelFloat QelVector2::Cross(const QelVector2& v1, const QelVector2& v2) { return v1.x * v2.z - v1.z * v2.x; }

// For (1, 0), right gives (0, 1) and left gives (0, -1).
QelVector2 QelVector2::Perpendicular(const QelVector2& v, bool right) {
    return right ? QelVector2(-v.z, v.x) : QelVector2(v.z, -v.x);
}

int32_t QelVector2::GetHashCode() const {
    const uint32_t hx = static_cast<uint32_t>(x.GetHashCode());
    const uint32_t hz = static_cast<uint32_t>(z.GetHashCode());
    // The two shifts together rotate hz left by two bits, so equal components do not simply cancel
    // to 0.
    return static_cast<int32_t>(hx ^ (hz << 2) ^ (hz >> 30));
}

std::string QelVector2::ToString() const {
    std::string text(1, '(');
    text.append(x.ToString()).append(1, ',').append(z.ToString()).append(1, ')');
    return text;
}
