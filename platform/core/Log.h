// The engine log: levelled lines passed to every subscribed sink, and a capture for tests.
#pragma once
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class LogLevel { Info, Warning, Error, Exception };
const char* LogLevelName(LogLevel level);

struct LogEntry {
  LogLevel m_Level = LogLevel::Info;
  std::string m_Text;
  std::string m_StackTrace;  // best effort; usually empty
};

using LogSink = std::function<void(const LogEntry&)>;

namespace Log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text, std::string_view stackTrace = {});
// Logs the exception at "exception" level: its what() text, or "unknown exception".
void Exception(std::exception_ptr e);
// The text Exception() would log for this exception.
std::string ExceptionText(std::exception_ptr e);

// Sinks get every line in subscription order; the returned id removes one.
int Subscribe(LogSink sink);
void Unsubscribe(int id);
// Whether lines also go to standard error (on by default; tests capture instead).
void SetEchoToStderr(bool on);
}  // namespace Log

// Collects every log line while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<LogEntry>& Entries() const { return m_Entries; }
  bool Contains(LogLevel level, std::string_view text) const;
  int Count(LogLevel level) const;
  void Clear() { m_Entries.clear(); }

 private:
  std::vector<LogEntry> m_Entries;
  int m_Id;
};

}  // namespace plat
