// Answers of the version notes and the rating mark.
#include "client/services/protocol/VersionProtocol.h"

namespace VastelProtocol {

using nlohmann::json;
using AnswerField::Read;

R_GetVersionInfo::R_GetVersionInfo(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 10004; }

bool R_GetVersionInfo::ParseResponseData(const json& data) {
  // Data that is no map still counts as parsed; slist then stays absent.
  if (!AnswerField::IsMap(data, isData)) return true;
  const auto list = data.find("list");
  if (list == data.end()) return true;
  // Made before the kind of "list" is checked: a "list" that is no array gives a present but empty
  // slist, and only a missing key leaves it absent.
  slist.emplace();
  if (!list->is_array()) return true;
  for (const json& element : *list) {
    if (!element.is_object()) continue;
    VersionUpData notes;
    Read(element, "version", notes.version);
    Read(element, "content", notes.content);
    slist->push_back(std::move(notes));
  }
  return true;
}

R_MarkScore::R_MarkScore(CallbackFunc callback) : VastelRequest(std::move(callback)) { CmdId = 12009; }

bool R_MarkScore::ParseResponseData(const json& data) {
  // Without a map sstatus keeps its 0.
  if (!AnswerField::IsMap(data, isData)) return true;
  Read(data, "status", sstatus);
  return true;
}

}  // namespace VastelProtocol
