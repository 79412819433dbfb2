// A vector of any fixed dimension over fixed-point numbers.
#pragma once

#include <cstddef>
#include <vector>

#include "simulation/kernel/QelFloat.h"

class QelVectorN {
public:
    explicit QelVectorN(int dimension);

    // Element i; an index outside the vector throws std::out_of_range.
    QelFloat& operator[](int i);
    const QelFloat& operator[](int i) const;

    int Dimension() const { return static_cast<int>(m_N.size()); }
    QelFloat sqrMagnitude() const;
    QelFloat magnitude() const;
    // Divides every element by the magnitude; a zero vector logs an error and stays.
    void Normalize();

    // Asserts equal dimensions ("Dimension should be the same").
    static QelFloat Dot(const QelVectorN& v1, const QelVectorN& v2);
    QelFloat Dot(const QelVectorN& v2) const { return Dot(*this, v2); }

private:
    std::vector<QelFloat> m_N;
};
