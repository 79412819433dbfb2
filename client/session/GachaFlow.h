// Stand-in for the gauntlet's battle driver, until the battle session builds it: it takes the
// answers of the gauntlet's entries (not enough candy opens the offer box; an accepted entry
// takes a paid entry's cost from the candy balance and starts the exhibition fight with the
// winner the server chose; any other status shows an "Error" box with its number) and counts
// the refreshes after the champions' answer. While one exists it fills the gauntlet slots of
// the client's screens.
#pragma once
#include <cstdint>

class GachaFlow {
 public:
  GachaFlow();
  ~GachaFlow();
  GachaFlow(const GachaFlow&) = delete;
  GachaFlow& operator=(const GachaFlow&) = delete;

  // The flow that exists, or none.
  static GachaFlow* Instance() { return s_Instance; }

  void Refresh() { ++m_Refreshes; }
  void NetworkResponse(std::int32_t status, std::int32_t winner, bool pay);

  static constexpr std::int32_t kNotEnoughCandy = -1;
  static constexpr std::int32_t kAccepted = 1;

  int m_Refreshes = 0;
  int m_FightsStarted = 0;
  std::int32_t m_Winner = 0;  // the winner of the last fight started, 0 before one
  bool m_OfferedShop = false; // the offer box was opened for a refused entry

 private:
  static inline GachaFlow* s_Instance = nullptr;
};
