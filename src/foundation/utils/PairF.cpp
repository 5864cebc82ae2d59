/*
 * Arithmetic handles each coordinate by itself, and every result is a new pair, so the operands
 * stay unchanged.
 */
#include "src/foundation/utils/PairF.h"

PairF PairF::operator+(const PairF& other) const {
    return PairF(x + other.x, y + other.y);
}

PairF PairF::operator-(const PairF& other) const {
    return PairF(x - other.x, y - other.y);
}

// This is not a dot product: (2, 3) * (4, 5) gives (8, 15).
PairF PairF::operator*(const PairF& other) const {
    return PairF(x * other.x, y * other.y);
}

PairF PairF::operator/(const PairF& other) const {
    return PairF(x / other.x, y / other.y);
}

PairF PairF::operator*(const ValueKey& scalar) const {
    return PairF(x * scalar, y * scalar);
}

PairF PairF::operator/(const ValueKey& scalar) const {
    return PairF(x / scalar, y / scalar);
}
