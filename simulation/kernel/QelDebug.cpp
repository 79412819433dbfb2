// Log hook calls and the failing branch of the assertion.
#include "simulation/kernel/QelDebug.h"

// Forwards each message to its installed hook, and turns a failed assertion into an error line
// followed by an exception.
void QelDebug::Log(const std::string& msg) {
    if (m_LogHandler) m_LogHandler(msg);
}

void QelDebug::LogWarning(const std::string& msg) {
    if (m_LogWarningHandler) m_LogWarningHandler(msg);
}

void QelDebug::LogError(const std::string& msg) {
    if (m_LogErrorHandler) m_LogErrorHandler(msg);
}

void QelDebug::LogGameResult(const std::string& msg) {
    if (m_LogGameResultHandler) m_LogGameResultHandler(msg);
}

void QelDebug::Console(const std::string& msg) {
    if (m_ConsoleHandler) m_ConsoleHandler(msg);
}

void QelDebug::Fail(const std::string& message) {
    // Logged before the throw; if the hook itself throws, that exception leaves instead of
    // QelAssertException.
    LogError(message);
    throw QelAssertException(message);
}
