// The log callback that reports errors to the game server.
#include "client/services/diagnostics/ErrorReporter.h"

#include "client/services/boot/GameConstants.h"
#include "client/services/data/CommonManager.h"
#include "client/services/diagnostics/Redaction.h"
#include "client/services/utils/Device.h"

namespace {
// Turns platform log entries into bug reports for an installed sender. Register subscribes once,
// and each entry then passes LogCallback's filters for kind, empty text, repeats and the report
// limit before it is redacted, capped and sent. The set of hashes lasts across calls, so it
// decides what is still new.
ErrorReporter::ReportBugSender& Sender() {
  static ErrorReporter::ReportBugSender sender;
  return sender;
}

// FNV-1a, 64 bits.
std::uint64_t HashText(const std::string& text) {
  std::uint64_t h = 14695981039346656037ull;
  // Read as unsigned: a negative char would be sign-extended and flip the upper bits of the hash.
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}
}  // namespace

LogType ToLogType(plat::LogLevel level) {
  switch (level) {
    case plat::LogLevel::Error: return LogType::Error;
    case plat::LogLevel::Exception: return LogType::Exception;
    case plat::LogLevel::Warning: return LogType::Warning;
    // Info leaves the switch and becomes Log. No platform level maps to Assert, so that kind comes
    // only from direct calls to LogCallback.
    case plat::LogLevel::Info: break;
  }
  return LogType::Log;
}

void ErrorReporter::Register() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  plat::Log::Subscribe([](const plat::LogEntry& e) { LogCallback(e.m_Text, e.m_StackTrace, ToLogType(e.m_Level)); });
}

void ErrorReporter::SetReportBugSender(ReportBugSender sender) { Sender() = std::move(sender); }

std::string ErrorReporter::ReportHead() {
  const DeviceInfo& device = DeviceInfo::Current();
  return std::string(GameConstants::Version) + "  " + std::to_string(CommonManager::Instance().Uid()) + "  " +
         device.m_Model + "  " + DeviceTypeName(device.m_Type) + "  \r\n";
}

void ErrorReporter::LogCallback(const std::string& condition, const std::string& stackTrace, LogType type) {
  try {
    if (type != LogType::Error && type != LogType::Assert && type != LogType::Exception) return;
    if (condition.empty() && stackTrace.empty()) return;
    const std::string text = condition + "\r\n" + stackTrace;
    // Hashed without the head, so a text already reported under user id 0 is not new after login.
    const std::uint64_t hash = HashText(text);
    if (m_LogHash.count(hash) != 0) return;
    if (m_LogHash.size() >= kMaxDistinctReports) return;
    // Marked before sending: a failure while sending, or a sender that logs this same error
    // again, reports nothing twice.
    m_LogHash.insert(hash);
    // The head counts towards the length cap, and masking precedes the cut so that no secret is
    // split and missed.
    const std::string report = Redaction::Cap(Redaction::Redact(ReportHead() + text));
    if (Sender()) Sender()(report);
  } catch (...) {
    // A failing report must never take the client down.
  }
}
