// The guarded composite formatter: placeholders, alignment, number formats, braces, and the
// error text with its one log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "client/ui/framework/StringFormatter.h"
#include "platform/core/Log.h"

namespace {

// Silences the log echo for one scope. The destructor switches the echo on whatever it was before,
// so a nested Quiet would end the silence early for the outer one. It also runs when an ASSERT
// leaves the test early.
struct Quiet {
  Quiet() { plat::Log::SetEchoToStderr(false); }
  ~Quiet() { plat::Log::SetEchoToStderr(true); }
};

TEST(QelUiStringFormatter, FillsPlaceholdersWithAlignmentAndNumberFormats) {
  struct Case {
    const char* format;
    std::vector<FormatArg> args;
    const char* want;
  };
  // The number rows pin rounding and signs. 2.25 with F1 gives 2.3, so a half rounds away from
  // zero, and 9.5 with F0 gives 10. -0.004 with F2 gives 0.00, with no minus sign left on a zero.
  // D2 counts digits without the sign, so -5 gives -05. 99.9f must print as 99.9, not with the
  // extra digits it gains as a double.
  const std::vector<Case> cases = {
      {"{0} has {1} trophies", {"Ann", 1500}, "Ann has 1500 trophies"},
      {"{1}{0}{1}", {"a", "b"}, "bab"},
      {"{{0}} {0}", {7}, "{0} 7"},
      {"[{0,5}] [{0,-5}]", {"ab"}, "[   ab] [ab   ]"},
      {"{0:D3} {1:D2} {2:X} {2:x4}", {7, -5, 255}, "007 -05 FF 00ff"},
      {"{0:F1} {0:F0} {1:F2} {2:F} {3:F0}", {2.25, 12, -0.004, 9.5}, "2.3 2 12.00 0.00 10"},
      {"{0:N0} {1:N1} {2:P0}", {1234567, -9876.54, 0.256}, "1,234,567 -9,876.5 26 %"},
      {"{0:0.00} {0:#.#} {1:000} {2:#,##0} {3:0%}", {3.14159, 7, 1234567, 0.5}, "3.14 3.1 007 1,234,567 50%"},
      {"{0:#0.##}s {1:0.0;(0.0)}", {0.5, -2.5}, "0.5s (2.5)"},
      {"{0} {1} {2} {3}", {0.1, 99.9f, true, 1e20}, "0.1 99.9 True 1E+20"},
      {"{0:E2} {1:G3}", {1234.5, 0.000123456}, "1.23E+003 0.000123"},
      {"{0:D5}", {"text ignores the format"}, "text ignores the format"},
      {"no placeholders", {}, "no placeholders"},
  };
  Quiet quiet;
  plat::LogCapture log;
  for (const Case& c : cases) EXPECT_EQ(StringFormatter::Format(c.format, c.args), c.want) << c.format;
  // One capture spans the whole table, so a log line from any row fails here.
  EXPECT_TRUE(log.Entries().empty());
  EXPECT_EQ(StringFormatter::Format("{0}-{1}-{2}", 1, "two", 3.5), "1-two-3.5");
}

// Huge and non-finite numbers: a percentage of a huge number is all its digits, never an
// infinity; NaN and the infinities read the same whatever the format asks.
TEST(QelUiStringFormatter, HugeAndNonFiniteNumbers) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  // Multiplying by 100 gives 2.247e309, above the largest double (about 1.8e308), so scaling in
  // double arithmetic would print an infinity. The result has 310 integer digits: one leading
  // digit and 103 groups of three, hence 103 commas.
  const std::string huge = StringFormatter::Format("{0:P2}", -2.247e307);
  EXPECT_EQ(huge.substr(0, 7), "-2,247,") << huge;
  EXPECT_EQ(huge.substr(huge.size() - 5), ".00 %") << huge;
  EXPECT_EQ(std::count(huge.begin(), huge.end(), ','), 103) << "310 integer digits in groups of three";
  // The last 25 characters are the point, 22 zeros, a space and the percent sign.
  const std::string p22 = StringFormatter::Format("{0:P22}", -2.247e307);
  EXPECT_EQ(p22.substr(p22.size() - 25), "." + std::string(22, '0') + " %");
  struct Case {
    const char* format;
    FormatArg arg;
    const char* want;
  };
  const std::vector<Case> cases = {
      {"{0:P22}", inf, "Infinity"}, {"{0:F2}", -inf, "-Infinity"}, {"{0:N}", nan, "NaN"},
      {"{0:E3}", inf, "Infinity"},  {"{0:G5}", -inf, "-Infinity"}, {"{0:0.0%}", nan, "NaN"},
      {"{0}", std::numeric_limits<float>::infinity(), "Infinity"},
      {"{0:0.00%%%%}", 1.5, "150000000.00%%%%"},     // each % scales by 100
      {"{0:0,,}", 1234567890.0, "1235"},              // each trailing comma divides by 1000
      {"{0:F1}", 1e-320, "0.0"},
  };
  Quiet quiet;
  plat::LogCapture log;
  for (const Case& c : cases) EXPECT_EQ(StringFormatter::Format(c.format, std::vector<FormatArg>{c.arg}), c.want) << c.format;
  EXPECT_TRUE(log.Entries().empty());
}

TEST(QelUiStringFormatter, AnyFaultGivesTheErrorTextAndOneLogLine) {
  Quiet quiet;
  struct Case {
    const char* format;
    const char* reason;
  };
  // Each row is formatted with the single argument 5, so index 1 is already out of range. In
  // "{0:D2}{" the first placeholder is valid, which shows that a later fault discards the output
  // built so far.
  const Case cases[] = {
      {"{1}", "Index (zero based)"},
      {"{0", "not in a correct format"},
      {"}", "not in a correct format"},
      {"{x}", "not in a correct format"},
      {"{0,}", "not in a correct format"},
      {"{0:D2}{", "not in a correct format"},
      {"{0:Q}", "Format specifier was invalid."},
      {"{0,1000000}", "not in a correct format"},
  };
  for (const Case& c : cases) {
    // A fresh capture for each row, so the count of one belongs to this format alone.
    plat::LogCapture log;
    const std::string got = StringFormatter::Format(c.format, 5);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(got.rfind("FORMAT ERROR=\"", 0), 0u) << c.format << " -> " << got;
    EXPECT_NE(got.find(c.reason), std::string::npos) << got;
    EXPECT_NE(got.find(std::string("\" format=\"") + c.format + "\""), std::string::npos) << got;
    // ASSERT rather than EXPECT, because the next lines index entry 0.
    ASSERT_EQ(log.Entries().size(), 1u) << c.format;
    EXPECT_EQ(log.Entries()[0].m_Level, plat::LogLevel::Error);
    EXPECT_EQ(log.Entries()[0].m_Text.rfind(std::string("Error in StringFormatter: format=") + c.format + " error=", 0), 0u);
  }
  plat::LogCapture log;
  // A null format gives the error text through this overload, while the overload taking a provider
  // and an argument pointer answers with short fixed texts. With null arguments it returns the
  // format unfilled, followed by the notice.
  EXPECT_EQ(StringFormatter::Format(std::nullopt, 1).rfind("FORMAT ERROR=", 0), 0u);
  const std::vector<FormatArg> args = {4};
  EXPECT_EQ(StringFormatter::Format(FormatProvider::Invariant(), std::nullopt, &args), "Null format");
  EXPECT_EQ(StringFormatter::Format(FormatProvider::Invariant(), "x{0}", nullptr), "x{0}: NULL ARGS");
  // The provider's first character is the decimal separator, so 4 with N1 reads 4,0.
  EXPECT_EQ(StringFormatter::Format(FormatProvider{',', '.'}, "{0:N1}", &args), "4,0");
}

}  // namespace
