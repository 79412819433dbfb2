// libFuzzer target of the localisation reader: any bytes are refused or read; what is read
// writes back to a file that reads to the same strings.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "client/ui/framework/LocalisationFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> strings;
  std::string error;
  if (!ReadLocalisationFile(std::span<const std::uint8_t>(data, size), strings, error)) return 0;
  const std::vector<std::uint8_t> again = WriteLocalisationFile(strings);
  std::vector<std::string> back;
  if (!ReadLocalisationFile(again, back, error) || back != strings) std::abort();
  return 0;
}
