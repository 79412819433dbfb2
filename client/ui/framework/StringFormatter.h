// Composite formatting that never fails: "{index[,alignment][:format]}" placeholders filled
// with the arguments' text forms; any error gives an error text in place of the message. A NaN
// or infinite number shows as "NaN", "Infinity" or "-Infinity" whatever its format.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// One argument of a format: a number, a text or a truth value.
class FormatArg {
 public:
  FormatArg(const char* s) : m_Value(std::string(s ? s : "")) {}
  FormatArg(std::string s) : m_Value(std::move(s)) {}
  FormatArg(std::string_view s) : m_Value(std::string(s)) {}
  FormatArg(bool b) : m_Value(b) {}
  FormatArg(int v) : m_Value(static_cast<std::int64_t>(v)) {}
  FormatArg(long v) : m_Value(static_cast<std::int64_t>(v)) {}
  FormatArg(long long v) : m_Value(static_cast<std::int64_t>(v)) {}
  FormatArg(unsigned v) : m_Value(static_cast<std::uint64_t>(v)) {}
  FormatArg(unsigned long v) : m_Value(static_cast<std::uint64_t>(v)) {}
  FormatArg(unsigned long long v) : m_Value(static_cast<std::uint64_t>(v)) {}
  FormatArg(float v) : m_Value(v) {}
  FormatArg(double v) : m_Value(v) {}
  using Value = std::variant<std::string, bool, std::int64_t, std::uint64_t, float, double>;
  const Value& Get() const { return m_Value; }

 private:
  Value m_Value;
};

// The culture of number texts: "." and "," by default.
struct FormatProvider {
  char m_DecimalSeparator = '.';
  char m_GroupSeparator = ',';
  static const FormatProvider& Invariant();
};

class StringFormatter {
 public:
  // The formatted text, or on any error (a placeholder past the arguments, an unbalanced
  // brace, a bad format part, no format) the text FORMAT ERROR="<reason>" format="<format>",
  // after one error line in the log.
  template <class... A>
  static std::string Format(std::optional<std::string_view> format, const A&... args) {
    return Format(format, std::vector<FormatArg>{FormatArg(args)...});
  }
  static std::string Format(std::optional<std::string_view> format, const std::vector<FormatArg>& args);
  // With a provider: "Null format" for no format, the format and ": NULL ARGS" for no
  // argument list; otherwise as above.
  static std::string Format(const FormatProvider& provider, std::optional<std::string_view> format,
                            const std::vector<FormatArg>* args);
};

// The unguarded composite format: throws std::runtime_error with the reason on a bad format.
std::string CompositeFormat(const FormatProvider& provider, std::string_view format, const std::vector<FormatArg>& args);
