// Where analytics events go: a custom event is a name and an ordered map of values. The shipped
// sink appends one JSON line per event to a file in the user data folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <variant>
#include <vector>

using AnalyticsValue = std::variant<std::int32_t, std::int64_t, bool, std::string>;
// Keys in the order the event lists them.
using AnalyticsValues = std::vector<std::pair<std::string, AnalyticsValue>>;

class IAnalyticsSink {
 public:
  virtual ~IAnalyticsSink() = default;
  virtual void CustomEvent(const std::string& name, const AnalyticsValues& values) = 0;
};

// {"event":"<name>","values":{...}} per line. When the file passes its size limit it is moved
// to "<name>.old" (replacing an older one) and a new file begins, so it never grows without end.
class JsonLinesAnalyticsSink final : public IAnalyticsSink {
 public:
  explicit JsonLinesAnalyticsSink(std::filesystem::path file, std::uintmax_t maxBytes = 1 << 20);
  void CustomEvent(const std::string& name, const AnalyticsValues& values) override;
  const std::filesystem::path& File() const { return m_File; }
  // "analytics.jsonl" in the client's user data folder.
  static std::filesystem::path DefaultFile();

 private:
  std::filesystem::path m_File;
  std::uintmax_t m_MaxBytes;
  bool m_Warned = false;
};
