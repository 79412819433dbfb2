// Failure injection for tests: rules per command (0 for any) that break the next answers in one
// of the ways a real network or server can, each for a number of times.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

enum class FaultKind {
  // One command's element:
  Result,         // answered with "r" = value, not acted on
  Omit,           // acted on, but left out of the answer
  UnknownSerial,  // answered, plus an element for a serial the batch does not hold ("r" = value)
  MissingResult,  // acted on, answered without "r"
  // The whole answer of a post that holds the command:
  Garbage,        // bytes that are no zlib stream
  EmptyZlib,      // a zlib stream of nothing
  LeadingBreaks,  // CR LF and a blank before the stream
  Delay,          // the answer leaves after value milliseconds
  Drop,           // the connection is dropped before anything is done
  LoseAnswer,     // acted on, then the connection is dropped
  HttpStatus,     // an HTTP status of value, nothing done
};

struct FaultRule {
  std::int32_t m_Cmd = 0;  // 0 matches every command
  FaultKind m_Kind = FaultKind::Result;
  std::int64_t m_Value = 0;
  int m_Times = 1;  // how many answers it breaks; -1 for all of them
};

bool IsElementFault(FaultKind kind);
const char* FaultName(FaultKind kind);
// {"cmd": 11001, "fault": "lose_answer", "value": 0, "times": 1}; none (with the reason) when
// it is not a rule.
std::optional<FaultRule> ParseFaultRule(const nlohmann::json& rule, std::string& error);

class FailureInjection {
 public:
  void Add(const FaultRule& rule) { m_Rules.push_back(rule); }
  void Clear() { m_Rules.clear(); }
  bool Empty() const { return m_Rules.empty(); }
  // The first element rule for this command, used up by one.
  std::optional<FaultRule> TakeElementFault(std::int32_t cmd);
  // The first answer rule matching any of these commands, used up by one.
  std::optional<FaultRule> TakeAnswerFault(const std::vector<std::int32_t>& cmds);

 private:
  std::optional<FaultRule> Take(std::size_t index);
  std::vector<FaultRule> m_Rules;
};
