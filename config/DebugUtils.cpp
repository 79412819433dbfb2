// Log hooks and the assertion of the configuration library.
#include "config/DebugUtils.h"

namespace ConfigLib {

// Passes messages to hooks that start out empty, so logging before the host installs them does
// nothing, while a failed Assert throws either way.
DebugLogHandler DebugUtils::m_LogHandler;
DebugLogHandler DebugUtils::m_LogWarningHandler;
DebugLogHandler DebugUtils::m_LogErrorHandler;

void DebugUtils::Log(const std::string& msg) {
  if (m_LogHandler) m_LogHandler(msg);
}

void DebugUtils::LogWarning(const std::string& msg) {
  if (m_LogWarningHandler) m_LogWarningHandler(msg);
}

void DebugUtils::LogError(const std::string& msg) {
  if (m_LogErrorHandler) m_LogErrorHandler(msg);
}

void DebugUtils::Assert(bool condition, const std::string& message) {
  if (condition) return;
  // Logged before the throw; an exception from the hook itself would leave here in place of
  // AssertFailed.
  LogError(message);
  throw AssertFailed(message);
}

}  // namespace ConfigLib
