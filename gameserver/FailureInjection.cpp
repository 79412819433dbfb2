// Fault rules, their names and their use.
#include "gameserver/FailureInjection.h"

#include <algorithm>
#include <utility>

namespace {
// Turns JSON into fault rules and hands them out as answers are made. ParseFaultRule and FaultName
// share the table below, so a kind needs a row in it to be parsed or named. IsElementFault splits
// the kinds between TakeElementFault and TakeAnswerFault, which both scan the rules in the order
// they were added and let Take use up the first match.
const std::pair<FaultKind, const char*> kNames[] = {
    {FaultKind::Result, "result"},         {FaultKind::Omit, "omit"},
    {FaultKind::UnknownSerial, "unknown_serial"}, {FaultKind::MissingResult, "missing_r"},
    {FaultKind::Garbage, "garbage"},       {FaultKind::EmptyZlib, "empty_zlib"},
    {FaultKind::LeadingBreaks, "leading_breaks"}, {FaultKind::Delay, "delay"},
    {FaultKind::Drop, "drop"},             {FaultKind::LoseAnswer, "lose_answer"},
    {FaultKind::HttpStatus, "http_status"},
};
}  // namespace

bool IsElementFault(FaultKind kind) {
  return kind == FaultKind::Result || kind == FaultKind::Omit || kind == FaultKind::UnknownSerial ||
         kind == FaultKind::MissingResult;
}

const char* FaultName(FaultKind kind) {
  for (const auto& [k, name] : kNames)
    if (k == kind) return name;
  // Reached only for a kind without a row in kNames.
  return "?";
}

std::optional<FaultRule> ParseFaultRule(const nlohmann::json& rule, std::string& error) {
  if (!rule.is_object()) {
    error = "a rule is a JSON object";
    return std::nullopt;
  }
  FaultRule r;
  const auto fault = rule.find("fault");
  if (fault == rule.end() || !fault->is_string()) {
    error = "fault names the kind of failure";
    return std::nullopt;
  }
  const auto it = std::find_if(std::begin(kNames), std::end(kNames),
                               [&](const auto& n) { return *fault == n.second; });
  if (it == std::end(kNames)) {
    error = "unknown fault " + fault->get<std::string>();
    return std::nullopt;
  }
  r.m_Kind = it->first;
  // An absent key gives the fallback; a wrong type or a value out of range sets error and gives
  // none.
  auto number = [&](const char* key, std::int64_t min, std::int64_t max, std::int64_t fallback) -> std::optional<std::int64_t> {
    const auto v = rule.find(key);
    if (v == rule.end()) return fallback;
    if (!v->is_number_integer() || v->get<std::int64_t>() < min || v->get<std::int64_t>() > max) {
      error = std::string(key) + " is out of range";
      return std::nullopt;
    }
    return v->get<std::int64_t>();
  };
  const auto cmd = number("cmd", 0, 999999999, 0);
  // A result fault defaults to 1 because an "r" of 0 would not be a failure.
  const auto value = number("value", -2147483648LL, 2147483647LL, r.m_Kind == FaultKind::Result ? 1 : 0);
  const auto times = number("times", -1, 1000000, 1);
  if (!cmd || !value || !times) return std::nullopt;
  r.m_Cmd = static_cast<std::int32_t>(*cmd);
  r.m_Value = *value;
  r.m_Times = static_cast<int>(*times);
  // The range above lets 0 through, but Take counts down only from above 0, so such a rule would
  // never be used up.
  if (r.m_Times == 0) {
    error = "times is -1 or at least 1";
    return std::nullopt;
  }
  if (r.m_Kind == FaultKind::Delay && (r.m_Value < 0 || r.m_Value > 120000)) {
    error = "a delay is 0 to 120000 milliseconds";
    return std::nullopt;
  }
  if (r.m_Kind == FaultKind::HttpStatus && (r.m_Value < 100 || r.m_Value > 599)) {
    error = "an HTTP status is 100 to 599";
    return std::nullopt;
  }
  return r;
}

std::optional<FaultRule> FailureInjection::Take(std::size_t index) {
  // Copied first, because the erase below may remove the element. The copy keeps the count from
  // before this use.
  FaultRule rule = m_Rules[index];
  // With times 2 the first use leaves 1 and the second erases the rule; -1 skips the countdown and
  // stays until Clear.
  if (m_Rules[index].m_Times > 0 && --m_Rules[index].m_Times == 0)
    m_Rules.erase(m_Rules.begin() + static_cast<std::ptrdiff_t>(index));
  return rule;
}

std::optional<FaultRule> FailureInjection::TakeElementFault(std::int32_t cmd) {
  // Returning right after Take matters: it may have erased entry i and shifted the later ones.
  for (std::size_t i = 0; i < m_Rules.size(); ++i)
    if (IsElementFault(m_Rules[i].m_Kind) && (m_Rules[i].m_Cmd == 0 || m_Rules[i].m_Cmd == cmd)) return Take(i);
  return std::nullopt;
}

std::optional<FaultRule> FailureInjection::TakeAnswerFault(const std::vector<std::int32_t>& cmds) {
  for (std::size_t i = 0; i < m_Rules.size(); ++i) {
    if (IsElementFault(m_Rules[i].m_Kind)) continue;
    // A rule with command 0 matches even when cmds is empty.
    const bool matches = m_Rules[i].m_Cmd == 0 || std::find(cmds.begin(), cmds.end(), m_Rules[i].m_Cmd) != cmds.end();
    if (matches) return Take(i);
  }
  return std::nullopt;
}
