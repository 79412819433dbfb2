// Process-wide log hooks of the simulation (log, warning, error, game result, engine console) and
// the assertion that logs its message as an error and then throws out of the current tick.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>

// Thrown by a failed QelDebug::Assert; what() is the assertion's message.
class QelAssertException : public std::runtime_error {
public:
    explicit QelAssertException(const std::string& message) : std::runtime_error(message) {}
};

class QelDebug {
public:
    using DebugLogHandler = std::function<void(const std::string&)>;

    // The host installs these once per process; an empty hook makes its log call do nothing.
    static inline DebugLogHandler m_LogHandler;
    static inline DebugLogHandler m_LogWarningHandler;
    static inline DebugLogHandler m_LogErrorHandler;
    static inline DebugLogHandler m_LogGameResultHandler;
    // Lines the simulation writes straight to the engine's own log, beside the four hooks above.
    static inline DebugLogHandler m_ConsoleHandler;

    static void LogHandler(DebugLogHandler handler) { m_LogHandler = std::move(handler); }
    static void LogWarningHandler(DebugLogHandler handler) { m_LogWarningHandler = std::move(handler); }
    static void LogErrorHandler(DebugLogHandler handler) { m_LogErrorHandler = std::move(handler); }
    static void LogGameResultHandler(DebugLogHandler handler) { m_LogGameResultHandler = std::move(handler); }
    static void ConsoleHandler(DebugLogHandler handler) { m_ConsoleHandler = std::move(handler); }

    // Not wrapped: an exception thrown by a hook reaches the caller.
    static void Log(const std::string& msg);
    static void LogWarning(const std::string& msg);
    static void LogError(const std::string& msg);
    static void LogGameResult(const std::string& msg);
    static void Console(const std::string& msg);

    // When the condition is false: LogError(message), then throw QelAssertException(message).
    static void Assert(bool condition, const char* message) {
        if (!condition) Fail(std::string(message));
    }
    static void Assert(bool condition, const std::string& message) {
        if (!condition) Fail(message);
    }
    // The same with a message that is built only when the condition is false, for texts made of
    // names and numbers on paths that run every tick: Assert(ok, [&] { return "no row " + ...; }).
    template <typename MakeMessage>
        requires std::is_invocable_r_v<std::string, MakeMessage&>
    static void Assert(bool condition, MakeMessage&& makeMessage) {
        if (!condition) Fail(makeMessage());
    }

private:
    [[noreturn]] static void Fail(const std::string& message);
};
