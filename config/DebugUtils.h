// Log hooks and the assertion of the configuration library; the host installs the hooks.
#pragma once
#include <functional>
#include <stdexcept>
#include <string>

using DebugLogHandler = std::function<void(const std::string&)>;

namespace ConfigLib {

// Thrown by a failed DebugUtils::Assert; carries the assertion's message.
class AssertFailed : public std::runtime_error {
 public:
  explicit AssertFailed(const std::string& message) : std::runtime_error(message) {}
};

struct DebugUtils {
  static DebugLogHandler m_LogHandler;
  static DebugLogHandler m_LogWarningHandler;
  static DebugLogHandler m_LogErrorHandler;

  // Each calls its installed hook; without a hook the line is dropped.
  static void Log(const std::string& msg);
  static void LogWarning(const std::string& msg);
  static void LogError(const std::string& msg);
  // Nothing when the condition holds; else logs the message as an error and throws AssertFailed.
  static void Assert(bool condition, const std::string& message);
};

}  // namespace ConfigLib
