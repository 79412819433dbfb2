// Log lines, sinks and the test capture.
#include "platform/core/Log.h"

#include <cstdio>
#include <map>

namespace plat {

namespace {
// Sends each log line to standard error, if echo is on, and then to the subscribed sinks. One
// shared state holds the sinks, the next id and the echo flag; the level helpers all go through
// Write(). LogCapture is itself a sink that stores entries from construction to destruction.
struct LogState {
  std::map<int, LogSink> m_Sinks;  // id order = subscription order
  int m_NextId = 1;
  bool m_Echo = true;
};
LogState& State() {
  // Built on first use, so code that logs during static initialisation finds it ready.
  static LogState state;
  return state;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    case LogLevel::Exception: return "exception";
  }
  return "info";
}

namespace Log {
void Info(std::string_view text) { Write(LogLevel::Info, text); }
void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Error(std::string_view text) { Write(LogLevel::Error, text); }

void Write(LogLevel level, std::string_view text, std::string_view stackTrace) {
  // Owns copies of the text, which also gives fprintf the terminated string that a view does not
  // promise.
  LogEntry entry{level, std::string(text), std::string(stackTrace)};
  LogState& s = State();
  if (s.m_Echo) std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), entry.m_Text.c_str());
  // Copy the sinks: one may unsubscribe itself while it runs.
  const auto sinks = s.m_Sinks;
  // A sink removed during this loop still gets the current line, from the copy.
  for (const auto& [id, sink] : sinks) {
    try {
      sink(entry);
    } catch (...) {
      // A failing sink must not take the log down with it.
    }
  }
}

std::string ExceptionText(std::exception_ptr e) {
  // Rethrowing a null exception pointer is undefined, so it is handled first.
  if (!e) return "unknown exception";
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "unknown exception";
  }
}

void Exception(std::exception_ptr e) { Write(LogLevel::Exception, ExceptionText(e)); }

int Subscribe(LogSink sink) {
  LogState& s = State();
  const int id = s.m_NextId++;
  s.m_Sinks.emplace(id, std::move(sink));
  return id;
}

void Unsubscribe(int id) { State().m_Sinks.erase(id); }
void SetEchoToStderr(bool on) { State().m_Echo = on; }
}  // namespace Log

LogCapture::LogCapture() {
  // The sink holds this object's address, so the capture must not be copied and must unsubscribe
  // when destroyed.
  m_Id = Log::Subscribe([this](const LogEntry& e) { m_Entries.push_back(e); });
}
LogCapture::~LogCapture() { Log::Unsubscribe(m_Id); }

// Matches the whole text, not a part of it.
bool LogCapture::Contains(LogLevel level, std::string_view text) const {
  for (const auto& e : m_Entries)
    if (e.m_Level == level && e.m_Text == text) return true;
  return false;
}

int LogCapture::Count(LogLevel level) const {
  int n = 0;
  for (const auto& e : m_Entries) n += e.m_Level == level ? 1 : 0;
  return n;
}

}  // namespace plat
