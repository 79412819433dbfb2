// Sums of the n-dimensional vector, from index 0 upward.
#include "simulation/kernel/QelVectorN.h"

#include <stdexcept>
#include <string>

#include "simulation/kernel/QelDebug.h"

QelVectorN::QelVectorN(int dimension) {
    // The check runs before the cast: -1 converted to std::size_t would become a huge size, and
    // resize would fail without naming the dimension.
    if (dimension < 0) throw std::invalid_argument("QelVectorN dimension " + std::to_string(dimension));
    m_N.resize(static_cast<std::size_t>(dimension));
}

QelFloat& QelVectorN::operator[](int i) {
    // A negative index is refused before the cast, and at() covers the upper end, so both ends
    // throw std::out_of_range.
    if (i < 0) throw std::out_of_range("QelVectorN index " + std::to_string(i));
    return m_N.at(static_cast<std::size_t>(i));
}

const QelFloat& QelVectorN::operator[](int i) const {
    if (i < 0) throw std::out_of_range("QelVectorN index " + std::to_string(i));
    return m_N.at(static_cast<std::size_t>(i));
}

QelFloat QelVectorN::sqrMagnitude() const {
    QelFloat sum;
    for (const QelFloat& e : m_N) sum = sum + e * e;
    return sum;
}

QelFloat QelVectorN::magnitude() const { return sqrMagnitude().Sqrt(); }

void QelVectorN::Normalize() {
    // Taken once before the loop, because a magnitude computed again midway would include elements
    // already divided.
    const QelFloat m = magnitude();
    if (m == 0) {
        QelDebug::LogError("QelVectorN Normalize Error");
        return;
    }
    for (QelFloat& e : m_N) e = e / m;
}

QelFloat QelVectorN::Dot(const QelVectorN& v1, const QelVectorN& v2) {
    // A failed assertion throws, so the loop below never indexes v2 past its end.
    QelDebug::Assert(v1.m_N.size() == v2.m_N.size(), "Dimension should be the same");
    QelFloat sum;
    for (std::size_t i = 0; i < v1.m_N.size(); ++i) sum = sum + v1.m_N[i] * v2.m_N[i];
    return sum;
}
