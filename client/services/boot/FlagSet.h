// A 32-bit flag word, with one shared instance.
#pragma once
#include <cstdint>

class FlagSet {
 public:
  void Clear() { m_Flags = 0; }
  bool IsClear() const { return m_Flags == 0; }
  // The bit number is taken modulo 32.
  void Lock(int pos) { m_Flags = static_cast<std::int32_t>(Bits() | Bit(pos)); }
  void Unlock(int pos) { m_Flags = static_cast<std::int32_t>(Bits() & ~Bit(pos)); }
  std::int32_t Flags() const { return m_Flags; }

  static FlagSet TheFlags;

 private:
  std::uint32_t Bits() const { return static_cast<std::uint32_t>(m_Flags); }
  static std::uint32_t Bit(int pos) { return 1u << (static_cast<unsigned>(pos) & 31u); }
  std::int32_t m_Flags = 0;
};
