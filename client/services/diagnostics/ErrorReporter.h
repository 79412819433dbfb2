// The client's log callback: every error, assertion and exception that anything logs is sent
// to the game server as a bug report, each distinct text once per process, headed by the client
// version, the user id and the device, redacted and capped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "platform/core/Log.h"

// Log kinds, numbered as the platform numbers them.
enum class LogType : std::int32_t { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };
LogType ToLogType(plat::LogLevel level);

class ErrorReporter {
 public:
  // Hands one report to the game server (the bug-report command, which drops it while there is
  // no session). Until one is installed reports are dropped; they are still marked as reported.
  using ReportBugSender = std::function<void(const std::string& report)>;

  // Subscribes LogCallback to the platform log; once per process, later calls do nothing.
  static void Register();
  static void SetReportBugSender(ReportBugSender sender);

  // Takes errors, assertions and exceptions only; the text is the condition, "\r\n" and the
  // stack trace. A text whose hash was seen before in this process is not sent again. Never
  // throws.
  static void LogCallback(const std::string& condition, const std::string& stackTrace, LogType type);

  // "0.0.17  <uid>  <model>  <type>  \r\n".
  static std::string ReportHead();

  // Distinct texts a process reports at most; later new texts are dropped unreported, so a
  // text that changes every frame cannot flood the server or grow the set without end.
  static constexpr std::size_t kMaxDistinctReports = 1024;
  static std::size_t ReportedCount() { return m_LogHash.size(); }
  // Forgets every reported text (a new process).
  static void ForgetReported() { m_LogHash.clear(); }

 private:
  static inline std::set<std::uint64_t> m_LogHash;
};
