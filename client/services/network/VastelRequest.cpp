// The request base and the answer-field readers.
#include "client/services/network/VastelRequest.h"

#include <limits>

#include "client/services/diagnostics/DebugUtils.h"

// Builds a command's envelope element and takes its answer element, with the readers that turn
// loosely typed JSON into fields. ToDictionary asks MakeRequestParam for the parameters; Respond
// checks "r", hands "d" to ParseResponseData and then runs the handler. A non-zero result goes to
// ParseErrorCode instead, which decides whether the request is finished.
nlohmann::ordered_json VastelRequest::ToDictionary(int& hash) {
  hash = 0;
  nlohmann::ordered_json element;
  element["o"] = SerialId;
  element["c"] = std::to_string(CmdId);
  // Without parameters the "p" key is left out altogether, which differs from the base's empty
  // map.
  if (auto params = MakeRequestParam()) element["p"] = std::move(*params);
  return element;
}

std::optional<nlohmann::ordered_json> VastelRequest::MakeRequestParam() { return nlohmann::ordered_json::object(); }

void VastelRequest::Respond(const nlohmann::json& result) {
  // On a value that is not an object find gives end(), so such an answer takes the path of a
  // missing result.
  const auto r = result.find("r");
  // A result that is not a whole number counts as missing.
  if (r != result.end() && r->is_number_integer()) {
    ResultFlag = r->get<std::int64_t>();
    if (ResultFlag == 0) {
      const auto d = result.find("d");
      // A missing "d" is passed on as JSON null, which IsMap reports as no data.
      if (ParseResponseData(d == result.end() ? nlohmann::json() : *d)) {
        SendCallback();
        // Set after the handler, so while the handler runs the request still counts as unanswered.
        IsDone = true;
      }
      return;
    }
  } else {
    ResultFlag = 1;
  }
  // Here IsDone is set before the handler, the other way round from the success path.
  IsDone = ParseErrorCode();
  if (IsDone) SendCallback();
}

bool VastelRequest::ParseResponseData(const nlohmann::json&) { return true; }
bool VastelRequest::ParseErrorCode() { return false; }

void VastelRequest::SendCallback() {
  // Calling an empty std::function would throw, so a request without a handler is skipped.
  if (m_pFunc) m_pFunc(*this);
}

bool StatusRequest::ParseResponseData(const nlohmann::json& data) {
  if (AnswerField::IsMap(data, isData)) AnswerField::Read(data, "status", sstatus);
  return true;
}

namespace AnswerField {

bool IsMap(const nlohmann::json& data, bool& isData) {
  // isData is only ever cleared here, so it relies on starting out as true.
  if (!data.is_object()) isData = false;
  return data.is_object();
}

// Gathers the digits as an unsigned magnitude and applies the sign last, so the lowest value of a
// signed type can be read too.
std::optional<std::int64_t> ParseDecimal(std::string_view text, std::int64_t min, std::int64_t max) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  // Rejects both an empty text and a lone "-".
  if (i == text.size()) return std::nullopt;
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    // Leaves room for one more digit: the largest value let through is 1844674407370955160, and
    // ten times that plus 9 still fits in 64 bits.
    if (value > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (negative) {
    // Works out the size of min without negating min itself, which would overflow. For
    // -2147483648: min + 1 is -2147483647, negated 2147483647, plus 1 gives 2147483648.
    if (value > static_cast<std::uint64_t>(-(min + 1)) + 1) return std::nullopt;
    // Subtracting 1 first keeps the cast in range: 2147483648 becomes -2147483647 - 1. Zero is
    // split off because value - 1 would wrap, so "-0" reads as 0.
    return value == 0 ? 0 : -static_cast<std::int64_t>(value - 1) - 1;
  }
  if (value > static_cast<std::uint64_t>(max)) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

namespace {
template <class Int>
Int ReadIntValue(const nlohmann::json* it, std::string_view key) {
  constexpr auto kMin = std::numeric_limits<Int>::min();
  constexpr auto kMax = std::numeric_limits<Int>::max();
  std::optional<std::int64_t> value;
  if (it->is_string()) {
    value = ParseDecimal(it->get_ref<const std::string&>(), kMin, kMax);
  } else if (it->is_number_integer()) {
    // Unsigned values are compared as unsigned, since one above the signed 64-bit maximum would
    // turn negative when read as int64.
    const bool fits = it->is_number_unsigned() ? it->get<std::uint64_t>() <= static_cast<std::uint64_t>(kMax)
                                               : it->get<std::int64_t>() >= kMin && it->get<std::int64_t>() <= kMax;
    if (fits) value = it->get<std::int64_t>();
  }
  if (!value) DebugUtils::Warning("Answer field " + std::string(key) + " is not a whole number");
  return static_cast<Int>(value.value_or(0));
}

template <class Int>
void ReadInt(const nlohmann::json& data, std::string_view key, Int& field) {
  const auto it = data.find(key);
  if (it == data.end()) return;
  field = ReadIntValue<Int>(&*it, key);
}
}  // namespace

std::int32_t ToInt32(const nlohmann::json& value, std::string_view what) { return ReadIntValue<std::int32_t>(&value, what); }

void Read(const nlohmann::json& data, std::string_view key, std::int32_t& field) { ReadInt(data, key, field); }
void Read(const nlohmann::json& data, std::string_view key, std::int64_t& field) { ReadInt(data, key, field); }

void Read(const nlohmann::json& data, std::string_view key, std::string& field) {
  const auto it = data.find(key);
  if (it == data.end()) return;
  if (it->is_string()) {
    field = it->get<std::string>();
  } else if (it->is_number_integer()) {
    // An integer is taken as its decimal text, so 42 reads as "42".
    field = it->dump();
  } else {
    DebugUtils::Warning("Answer field " + std::string(key) + " is not a text");
    field.clear();
  }
}

}  // namespace AnswerField
