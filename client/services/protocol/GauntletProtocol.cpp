// Answer of the gauntlet season and mastery command.
#include "client/services/protocol/GauntletProtocol.h"

namespace VastelProtocol {

using nlohmann::json;
using AnswerField::Read;

// Reads the season and mastery answer into an id-keyed list, a unit list and two single values,
// each part independent of whether the others are present.
R_GetMasteryInfo::R_GetMasteryInfo(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 18001; }

bool R_GetMasteryInfo::ParseResponseData(const json& data) {
  if (!AnswerField::IsMap(data, isData)) return true;
  if (const auto list = data.find("list"); list != data.end() && list->is_object()) {
    slist.emplace();
    for (const auto& [key, value] : list->items()) {
      // JSON keys are texts, so "12" becomes 12; a key that gives no int32 is skipped, and the
      // limits keep the cast below lossless.
      const auto unit = AnswerField::ParseDecimal(key, INT32_MIN, INT32_MAX);
      if (!unit) continue;
      (*slist)[static_cast<std::int32_t>(*unit)] = AnswerField::ToInt32(value, "list");
    }
  }
  if (const auto units = data.find("units"); units != data.end() && units->is_array()) {
    // An empty array still yields a present, empty list; order and duplicates are kept.
    sunits.emplace();
    for (const json& unit : *units) sunits->push_back(AnswerField::ToInt32(unit, "units"));
  }
  Read(data, "cost", scost);
  Read(data, "left_time", sleft_time);
  return true;
}

}  // namespace VastelProtocol
