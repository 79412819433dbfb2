// Fuzz target of the table reader: the input is a plain layer (counts and cells), enciphered
// and served to one typed table chosen by the first byte; any load must end in a clean error.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "config/ConfigLibInterface.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const TableKey key = {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u};
  const std::vector<std::uint8_t> plain(data + 1, data + size);
  ConfigLibInterface::Reset();
  ConfigLibInterface& c = ConfigLibInterface::Instance();
  c.SetTableKey(key);
  c.SetBytesHandler([&](const std::string&) { return std::optional<std::vector<std::uint8_t>>(TEA::code(plain, key)); });
  try {
    switch (data[0] % 12) {
      case 0: c.GetTableUnit(); break;
      case 1: c.GetTableSkill(); break;
      case 2: c.GetTableItem(); break;
      case 3: c.GetTableSynergy(); break;
      case 4: c.GetTableRound(); break;
      case 5: c.GetTablePlayerLv().GetLvDataByExp(3); break;
      case 6: c.GetTableAccountLv(); break;
      case 7: c.GetTableLeague(); break;
      case 8: c.GetTableLeagueReward(); break;
      case 9: c.GetTableAvatar(); break;
      case 10: c.GetTablePayment(); break;
      default: c.GetTableModelUnitData().GetModelName("a", 1, 1); break;
    }
  } catch (const std::exception&) {
  }
  // The raw bytes straight into the decipher and grid reader as well.
  try {
    RawTable raw;
    raw.ReadPlain("tFuzz", TEA::decode(plain, key));
  } catch (const TableLoadError&) {
  }
  ConfigLibInterface::Reset();
  return 0;
}
