// The cosmetic generator: splitmix64 seeding, xorshift64* steps.
#include "platform/core/Random.h"

namespace plat {

// Turns a seed into one nonzero 64-bit state that each draw advances, so equal seeds followed by
// equal calls give equal values.
void CosmeticRandom::Seed(std::uint64_t seed) {
  std::uint64_t z = seed + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  // A zero state would stay zero through every shift and xor, so 1 stands in.
  m_State = z ? z : 1;
}

std::uint32_t CosmeticRandom::NextU32() {
  m_State ^= m_State >> 12;
  m_State ^= m_State << 25;
  m_State ^= m_State >> 27;
  return static_cast<std::uint32_t>((m_State * 0x2545F4914F6CDD1DULL) >> 32);
}

// Keeps 24 bits, which a float holds exactly, so the largest result is 16777215/16777216 and never
// rounds up to 1.
float CosmeticRandom::Value() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }

float CosmeticRandom::Range(float min, float max) {
  const float v = min + (max - min) * Value();
  // Rounding in the sum can land on max, which the half-open range excludes, so that draw answers
  // min.
  return v < max || max <= min ? v : min;
}

int CosmeticRandom::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  // Widened first, since the distance between two ints can overflow an int.
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
  return static_cast<int>(min + static_cast<std::int64_t>(NextU32() % span));
}

CosmeticRandom& Cosmetic() {
  static CosmeticRandom r;
  return r;
}

}  // namespace plat
