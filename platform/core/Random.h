// A seedable random generator for cosmetic choices only (never the simulation's generators).
#pragma once
#include <cstdint>

namespace plat {

class CosmeticRandom {
 public:
  explicit CosmeticRandom(std::uint64_t seed = 0x9E3779B97F4A7C15ULL) { Seed(seed); }
  void Seed(std::uint64_t seed);
  std::uint32_t NextU32();
  float Value();                        // [0, 1)
  float Range(float min, float max);    // [min, max)
  int Range(int min, int maxExclusive);  // [min, maxExclusive); min when the range is empty

 private:
  std::uint64_t m_State = 0;
};

// The shared cosmetic generator; tests seed it.
CosmeticRandom& Cosmetic();

}  // namespace plat
