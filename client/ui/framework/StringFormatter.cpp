// The composite formatter and its guard. Numbers take the standard format letters D, X, F, N,
// P, E, G and R (with an optional precision) or a custom pattern of "0", "#", ".", ",", "%",
// quoted literals and ";" sections; texts and truth values ignore the format part.
#include "client/ui/framework/StringFormatter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/core/Log.h"

namespace {

// Turns a format text and its arguments into one string. CompositeFormat copies plain text, parses
// each placeholder and pads what FormatOne answers for the argument. FormatOne sends numbers to
// FormatNumber, which handles the standard letters and leaves patterns to Custom. Fixed-point
// digits come from FixedDigits, which rounds in decimal and leaves separators to its callers.
// Errors travel as exceptions up to the two Format overloads, which log them and answer with an
// error text; a direct caller of CompositeFormat gets the exception itself.
constexpr int kMaxIndex = 1000000;
constexpr int kMaxWidth = 1000000;
constexpr int kMaxPrecision = 99;

[[noreturn]] void Bad(const char* why) { throw std::runtime_error(why); }
[[noreturn]] void BadFormat() { Bad("Input string was not in a correct format."); }
[[noreturn]] void BadSpecifier() { Bad("Format specifier was invalid."); }

// A number split into its sign, integer digits and fraction digits (decimal, no separators).
struct Digits {
  bool m_Negative = false;
  std::string m_Int;   // no leading zeros; empty for an integer part of 0
  std::string m_Frac;  // as many digits as asked for
};

// A text of zeros alone becomes empty, not "0"; Joined and the exponent code put the visible zero
// back.
std::string TrimLeadingZeros(std::string s) {
  const std::size_t nz = s.find_first_not_of('0');
  return nz == std::string::npos ? std::string() : s.substr(nz);
}

// Fixed notation with `precision` fraction digits, rounded to nearest.
Digits FixedDigits(const FormatArg::Value& v, int precision, int scalePow10) {
  Digits d;
  // Integers are handled as decimal text, so 64-bit values stay exact: a scale of 2 turns 7 into
  // "700", and the fraction is zeros alone. A negative scale has no effect in this branch, so
  // Custom passes a double when it divides.
  if (const auto* i = std::get_if<std::int64_t>(&v)) {
    d.m_Negative = *i < 0;
    // Negating as unsigned gives the right magnitude even for the smallest int64, whose positive
    // value does not fit in int64. For -5, 0 - (2^64 - 5) wraps to 5.
    const std::uint64_t mag = d.m_Negative ? 0 - static_cast<std::uint64_t>(*i) : static_cast<std::uint64_t>(*i);
    std::string all = std::to_string(mag);
    for (int k = 0; k < scalePow10; ++k) all += '0';
    d.m_Int = TrimLeadingZeros(all);
    d.m_Frac.assign(static_cast<std::size_t>(precision), '0');
    return d;
  }
  if (const auto* u = std::get_if<std::uint64_t>(&v)) {
    std::string all = std::to_string(*u);
    for (int k = 0; k < scalePow10; ++k) all += '0';
    d.m_Int = TrimLeadingZeros(all);
    d.m_Frac.assign(static_cast<std::size_t>(precision), '0');
    return d;
  }
  // Widening a float is exact, so its stored binary value shows: 0.1f with nine fraction digits
  // reads 0.100000001.
  const double x = std::holds_alternative<float>(v) ? static_cast<double>(std::get<float>(v)) : std::get<double>(v);
  if (!std::isfinite(x)) Bad(std::isnan(x) ? "NaN" : "Infinity");
  d.m_Negative = std::signbit(x);
  // The scale moves the decimal point of the exact digits (no multiplication: a percentage of a
  // huge number stays finite). The digits come with thirty more than asked, then are rounded half
  // away from zero as people expect (2.25 -> 2.3). A double has no fraction digit beyond 1074.
  const int wanted = std::clamp(precision + scalePow10, 0, 1100) + 30;
  std::vector<char> buf(static_cast<std::size_t>(wanted) + 340);
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(x), std::chars_format::fixed, wanted);
  if (r.ec != std::errc()) Bad("number too large to format");
  const std::string s(buf.data(), r.ptr);
  const std::size_t dot = s.find('.');
  std::string all = s.substr(0, dot) + (dot == std::string::npos ? std::string() : s.substr(dot + 1));
  // point is how many digits of `all` belong to the integer part after scaling. For 0.5 as a
  // percentage, `all` starts "0500" and point is 1 + 2 = 3, so the integer part is "050".
  long long point = static_cast<long long>(dot == std::string::npos ? s.size() : dot) + scalePow10;
  // Dividing can push the point left of the first digit. 5 with a scale of -3 gives point -2, so
  // two zeros go in front and the digits read as .005.
  if (point < 0) {
    all.insert(0, static_cast<std::size_t>(-point), '0');
    point = 0;
  }
  // The digit after the kept ones decides the rounding, so `all` must hold at least keep + 1
  // digits.
  const std::size_t keep = static_cast<std::size_t>(point) + static_cast<std::size_t>(precision);
  if (all.size() < keep + 1) all.append(keep + 1 - all.size(), '0');
  std::string digits = all.substr(0, keep);
  // The carry runs left through nines. 9.99 to one place keeps "99", sees a 9, turns both digits
  // to zero and puts a 1 in front: "100".
  if (all[keep] >= '5') {
    std::size_t k = digits.size();
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    if (k == 0) digits.insert(digits.begin(), '1');
    else ++digits[k - 1];
  }
  // Counting the fraction from the right stays correct when the carry added a digit: "100" with
  // one fraction digit splits into "10" and "0".
  const std::size_t intLen = digits.size() - static_cast<std::size_t>(precision);
  d.m_Int = TrimLeadingZeros(digits.substr(0, intLen));
  d.m_Frac = digits.substr(intLen);
  // A number that rounds to zero loses its sign, so -0.04 to one place reads 0.0.
  if (d.m_Int.empty() && d.m_Frac.find_first_not_of('0') == std::string::npos) d.m_Negative = false;
  return d;
}

// A separator goes before a digit when the digits from there to the end are a multiple of three:
// in 1234567, before the 2 and the 5. Expects bare digits without a sign.
std::string Group(const std::string& intDigits, char sep) {
  std::string out;
  const std::size_t n = intDigits.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += sep;
    out += intDigits[i];
  }
  return out;
}

bool IsInteger(const FormatArg::Value& v) {
  return std::holds_alternative<std::int64_t>(v) || std::holds_alternative<std::uint64_t>(v);
}

// Integers beyond 2^53 can lose low digits here, so the exact paths work on the variant itself.
double AsDouble(const FormatArg::Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  if (const auto* u = std::get_if<std::uint64_t>(&v)) return static_cast<double>(*u);
  if (const auto* f = std::get_if<float>(&v)) return *f;
  return std::get<double>(v);
}

// The shortest text that reads back as the same number ("0.1", "1E+20").
std::string Shortest(const FormatArg::Value& v, const FormatProvider& p) {
  char buf[64];
  std::to_chars_result r{};
  double x = AsDouble(v);
  if (!std::isfinite(x)) return std::isnan(x) ? "NaN" : (x < 0 ? "-Infinity" : "Infinity");
  // The float overload finds the shortest text for a float: 0.1f gives "0.1", where its widened
  // double would give "0.10000000149011612".
  if (const auto* f = std::get_if<float>(&v)) r = std::to_chars(buf, buf + sizeof buf, *f);
  else r = std::to_chars(buf, buf + sizeof buf, x);
  std::string s(buf, r.ptr);
  const std::size_t e = s.find('e');
  if (e != std::string::npos) {
    // The exponent loses its zero padding: "1e-07" becomes "1E-7".
    std::string exp = s.substr(e + 1);
    const char sign = exp[0] == '-' ? '-' : '+';
    if (exp[0] == '-' || exp[0] == '+') exp.erase(0, 1);
    exp = TrimLeadingZeros(exp);
    s = s.substr(0, e) + "E" + sign + (exp.empty() ? "0" : exp);
  }
  for (char& c : s)
    if (c == '.') c = p.m_DecimalSeparator;
  return s;
}

std::string Joined(const Digits& d, const FormatProvider& p, bool grouped) {
  std::string out = d.m_Negative ? "-" : "";
  const std::string i = d.m_Int.empty() ? "0" : d.m_Int;
  out += grouped ? Group(i, p.m_GroupSeparator) : i;
  if (!d.m_Frac.empty()) out += p.m_DecimalSeparator + d.m_Frac;
  return out;
}

// 1234.5 with precision 6 first reads "1.234500e+03"; the exponent is trimmed to "3" and padded to
// minExpDigits, giving "1.234500E+003" for three digits. A zero exponent trims to nothing and the
// padding restores it.
std::string Scientific(double x, int precision, bool upper, int minExpDigits, const FormatProvider& p) {
  if (!std::isfinite(x)) Bad(std::isnan(x) ? "NaN" : "Infinity");
  char buf[512];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, precision);
  if (r.ec != std::errc()) Bad("number too large to format");
  std::string s(buf, r.ptr);
  const std::size_t e = s.find('e');
  std::string mant = s.substr(0, e), exp = s.substr(e + 1);
  const char sign = exp[0] == '-' ? '-' : '+';
  exp = TrimLeadingZeros(exp.substr(1));
  while (static_cast<int>(exp.size()) < minExpDigits) exp.insert(exp.begin(), '0');
  for (char& c : mant)
    if (c == '.') c = p.m_DecimalSeparator;
  return mant + (upper ? 'E' : 'e') + sign + exp;
}

// One section of a custom pattern ("#,##0.00", "0%", "'x'0").
std::string Custom(const FormatArg::Value& v, std::string_view pattern, const FormatProvider& p) {
  // Sections: positive;negative;zero.
  std::vector<std::string> sections(1);
  // Escapes and quoted runs are copied whole, marks included, because both later walks must
  // recognise them again. A ";" inside quotes therefore does not split, and after the third
  // section it is plain text.
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      sections.back() += c;
      sections.back() += pattern[++i];
    } else if (c == '\'' || c == '"') {
      const std::size_t end = pattern.find(c, i + 1);
      const std::size_t stop = end == std::string_view::npos ? pattern.size() : end + 1;
      sections.back() += pattern.substr(i, stop - i);
      i = stop - 1;
    } else if (c == ';' && sections.size() < 3) {
      sections.emplace_back();
    } else {
      sections.back() += c;
    }
  }
  const double value = AsDouble(v);
  std::string sec = sections[0];
  bool forceNoSign = false;
  // The negative section brings its own marks, so -5 with "0;(0)" reads (5). If that section is
  // empty, the first one is used and the minus stays.
  if (value < 0 && sections.size() >= 2 && !sections[1].empty()) {
    sec = sections[1];
    forceNoSign = true;
  } else if (value == 0 && sections.size() >= 3 && !sections[2].empty()) {
    sec = sections[2];
  }

  // Read the section: digit places before and after the point, grouping, scaling, percent.
  int intPlaces = 0, minInt = 0, minFrac = 0, maxFrac = 0, scale = 0, pendingCommas = 0;
  bool inFrac = false, grouping = false, seenZero = false, anyDigit = false;
  // Digits cannot be placed before the places and scale are known, hence a first walk. "#,##0.0#"
  // gives intPlaces 4, minInt 1, minFrac 1, maxFrac 2 and grouping.
  for (std::size_t i = 0; i < sec.size(); ++i) {
    const char c = sec[i];
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c == '\'' || c == '"') {
      const std::size_t end = sec.find(c, i + 1);
      i = end == std::string::npos ? sec.size() : end;
      continue;
    }
    if (c == '0' || c == '#') {
      // A comma groups only between digit places; one before the first place is dropped.
      if (pendingCommas && anyDigit && !inFrac) grouping = true;
      pendingCommas = 0;
      anyDigit = true;
      if (inFrac) {
        ++maxFrac;
        // A "0" makes the fraction places up to it mandatory, so "0.#0" always shows two.
        if (c == '0') minFrac = maxFrac;
      } else {
        ++intPlaces;
        // From the first "0" on, later integer places count as mandatory too, "#" included: "0##"
        // pads to three digits.
        if (c == '0') seenZero = true;
        if (seenZero) ++minInt;
      }
    } else if (c == '.' && !inFrac) {
      // Commas still pending at the point divide by a thousand each: "0,.0" shows 1234 as 1.2.
      scale -= 3 * pendingCommas;
      pendingCommas = 0;
      inFrac = true;
    } else if (c == ',' && !inFrac) {
      ++pendingCommas;
    } else if (c == '%') {
      scale += 2;
    }
  }
  // Without a point, trailing commas are still pending here: "0,," shows 5000000 as 5.
  if (!inFrac) scale -= 3 * pendingCommas;

  // Integers keep every digit unless the pattern divides them.
  Digits d = IsInteger(v) && scale < 0 ? FixedDigits(FormatArg::Value(value), maxFrac, scale) : FixedDigits(v, maxFrac, scale);
  while (static_cast<int>(d.m_Frac.size()) > minFrac && !d.m_Frac.empty() && d.m_Frac.back() == '0') d.m_Frac.pop_back();
  // Padding comes before grouping, so 5 with "0,000" reads 0,005.
  std::string intDigits = d.m_Int;
  while (static_cast<int>(intDigits.size()) < minInt) intDigits.insert(intDigits.begin(), '0');
  if (grouping) intDigits = Group(intDigits, p.m_GroupSeparator);

  // The minus goes ahead of the whole section, literals included: -5 with "'x'0" reads -x5.
  std::string out = (d.m_Negative && !forceNoSign && (!d.m_Int.empty() || !d.m_Frac.empty())) ? "-" : "";
  // Walk the section again, placing digits: integer digits beyond the places all go to the
  // first place; with grouping the whole grouped integer goes there.
  const int length = static_cast<int>(intDigits.size());
  int place = 0, fracPlace = 0;
  inFrac = false;
  for (std::size_t i = 0; i < sec.size(); ++i) {
    const char c = sec[i];
    if (c == '\\') {
      if (i + 1 < sec.size()) out += sec[++i];
      continue;
    }
    if (c == '\'' || c == '"') {
      const std::size_t end = sec.find(c, i + 1);
      const std::size_t stop = end == std::string::npos ? sec.size() : end;
      out += sec.substr(i + 1, stop - i - 1);
      i = stop;
      continue;
    }
    if ((c == '0' || c == '#') && !inFrac) {
      if (grouping) {
        if (place == 0) out += intDigits;
      } else if (place == 0 && length > intPlaces) {
        // 1234 with "0-00" has four digits for three places, so the first place takes "12" and the
        // others one digit each: 12-34.
        out += intDigits.substr(0, static_cast<std::size_t>(length - intPlaces + 1));
      } else if (const int at = place - (intPlaces - length); at >= 0) {
        // With fewer digits than places, the leading places print nothing. 7 with "##0" gives at =
        // -2, -1, 0, so only the last place prints.
        out += intDigits[static_cast<std::size_t>(at)];
      }
      ++place;
    } else if ((c == '0' || c == '#') && inFrac) {
      if (fracPlace < static_cast<int>(d.m_Frac.size())) out += d.m_Frac[static_cast<std::size_t>(fracPlace)];
      ++fracPlace;
    } else if (c == '.' && !inFrac) {
      // Without an integer place the integer digits go in just before the point: 12.5 with ".00"
      // reads 12.50. The separator is left out when no fraction digit remains, so 3 with "0.##"
      // reads 3.
      inFrac = true;
      if (intPlaces == 0) out += intDigits;
      if (!d.m_Frac.empty()) out += p.m_DecimalSeparator;
    } else if (c != ',' || inFrac) {
      out += c;
    }
  }
  return out;
}

std::string FormatNumber(const FormatArg::Value& v, std::string_view fmt, const FormatProvider& p) {
  // NaN and the infinities read the same whatever the format asks.
  if (!IsInteger(v) && !std::isfinite(AsDouble(v))) return Shortest(v, p);
  if (fmt.empty()) {
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (const auto* u = std::get_if<std::uint64_t>(&v)) return std::to_string(*u);
    return Shortest(v, p);
  }
  // A letter with at most two digits is a standard format, and the rest are patterns. An unknown
  // lone letter such as "Z" therefore ends in the default error instead of being printed as a
  // literal.
  const bool standard = std::isalpha(static_cast<unsigned char>(fmt[0])) && fmt.size() <= 3 &&
                        fmt.substr(1).find_first_not_of("0123456789") == std::string_view::npos;
  if (!standard) return Custom(v, fmt, p);
  const char letter = fmt[0];
  // -1 marks a missing precision, because 0 means something else: "F" gives two fraction digits,
  // "F0" none.
  int precision = -1;
  if (fmt.size() > 1) {
    precision = std::atoi(std::string(fmt.substr(1)).c_str());
    if (precision > kMaxPrecision) BadSpecifier();
  }
  switch (letter) {
    case 'D': case 'd': {
      if (!IsInteger(v)) BadSpecifier();
      // The precision is a minimum digit count that leaves out the sign: -42 with "D5" reads
      // -00042.
      Digits d = FixedDigits(v, 0, 0);
      std::string digits = d.m_Int.empty() ? "0" : d.m_Int;
      while (static_cast<int>(digits.size()) < precision) digits.insert(digits.begin(), '0');
      return (d.m_Negative ? "-" : "") + digits;
    }
    case 'X': case 'x': {
      if (!IsInteger(v)) BadSpecifier();
      const std::uint64_t bits = std::holds_alternative<std::int64_t>(v) ? static_cast<std::uint64_t>(std::get<std::int64_t>(v))
                                                                          : std::get<std::uint64_t>(v);
      // to_chars writes lower-case hex, so 255 reads 00ff with "x4" and, after the upper-case
      // step, 00FF with "X4".
      char buf[32];
      const auto r = std::to_chars(buf, buf + sizeof buf, bits, 16);
      std::string s(buf, r.ptr);
      if (letter == 'X')
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      while (static_cast<int>(s.size()) < precision) s.insert(s.begin(), '0');
      return s;
    }
    case 'F': case 'f':
      return Joined(FixedDigits(v, precision < 0 ? 2 : precision, 0), p, false);
    case 'N': case 'n':
      return Joined(FixedDigits(v, precision < 0 ? 2 : precision, 0), p, true);
    case 'P': case 'p':
      return Joined(FixedDigits(v, precision < 0 ? 2 : precision, 2), p, true) + " %";
    case 'E': case 'e':
      return Scientific(AsDouble(v), precision < 0 ? 6 : precision, letter == 'E', 3, p);
    case 'G': case 'g': case 'R': case 'r': {
      // The empty format passed here ends the recursion at the fmt.empty() branch.
      if (precision <= 0 || letter == 'R' || letter == 'r') return FormatNumber(v, {}, p);
      const double x = AsDouble(v);
      char buf[512];
      // Precision counts significant digits here, and the exponent gets at least two digits, not
      // three as under E: 1234.5 with "G3" reads 1.23E+03.
      const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, precision);
      if (r.ec != std::errc()) Bad("number too large to format");
      std::string s(buf, r.ptr);
      const std::size_t e = s.find('e');
      if (e != std::string::npos) {
        std::string exp = s.substr(e + 1);
        const char sign = exp[0] == '-' ? '-' : '+';
        exp = TrimLeadingZeros(exp.substr(1));
        while (exp.size() < 2) exp.insert(exp.begin(), '0');
        s = s.substr(0, e) + (letter == 'G' ? "E" : "e") + sign + exp;
      }
      for (char& c : s)
        if (c == '.') c = p.m_DecimalSeparator;
      return s;
    }
    default:
      BadSpecifier();
  }
}

// Texts and truth values must be answered before FormatNumber, whose std::get calls would throw on
// them.
std::string FormatOne(const FormatArg& arg, std::string_view fmt, const FormatProvider& p) {
  const FormatArg::Value& v = arg.Get();
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "True" : "False";
  return FormatNumber(v, fmt, p);
}

}  // namespace

const FormatProvider& FormatProvider::Invariant() {
  static const FormatProvider invariant;
  return invariant;
}

// One pass from left to right; each branch must move i forward or throw. Argument texts are
// appended without being scanned, so braces inside them come out unchanged.
std::string CompositeFormat(const FormatProvider& provider, std::string_view f, const std::vector<FormatArg>& args) {
  std::string out;
  out.reserve(f.size() + 8 * args.size());
  std::size_t i = 0;
  const std::size_t n = f.size();
  while (i < n) {
    const char c = f[i];
    if (c == '}') {
      if (i + 1 < n && f[i + 1] == '}') {
        out += '}';
        i += 2;
        continue;
      }
      BadFormat();
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < n && f[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    ++i;
    // Index.
    if (i >= n || f[i] < '0' || f[i] > '9') BadFormat();
    long index = 0;
    while (i < n && f[i] >= '0' && f[i] <= '9') {
      index = index * 10 + (f[i] - '0');
      // Testing the limit after each digit refuses a long run of digits before index can overflow;
      // width is guarded the same way.
      if (index >= kMaxIndex) BadFormat();
      ++i;
    }
    while (i < n && f[i] == ' ') ++i;
    // Alignment.
    long width = 0;
    bool left = false;
    if (i < n && f[i] == ',') {
      ++i;
      while (i < n && f[i] == ' ') ++i;
      if (i < n && f[i] == '-') {
        left = true;
        ++i;
      }
      if (i >= n || f[i] < '0' || f[i] > '9') BadFormat();
      while (i < n && f[i] >= '0' && f[i] <= '9') {
        width = width * 10 + (f[i] - '0');
        if (width >= kMaxWidth) BadFormat();
        ++i;
      }
      while (i < n && f[i] == ' ') ++i;
    }
    // Format part, up to the closing brace ("{{" and "}}" stand for braces inside it).
    std::string spec;
    if (i < n && f[i] == ':') {
      ++i;
      while (true) {
        if (i >= n) BadFormat();
        // The doubled brace is tested before the closing one. In "{0:0}}}" the first two braces
        // become a literal and the third closes, so the format part is "0}" and 5 reads 5}.
        if (f[i] == '}') {
          if (i + 1 < n && f[i + 1] == '}') {
            spec += '}';
            i += 2;
            continue;
          }
          break;
        }
        if (f[i] == '{') {
          if (i + 1 < n && f[i + 1] == '{') {
            spec += '{';
            i += 2;
            continue;
          }
          BadFormat();
        }
        spec += f[i++];
      }
    }
    if (i >= n || f[i] != '}') BadFormat();
    ++i;
    // Checked only after the placeholder is parsed, so a malformed one is reported as a bad format
    // even when its index is also too large.
    if (index >= static_cast<long>(args.size()))
      Bad("Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
    std::string text = FormatOne(args[static_cast<std::size_t>(index)], spec, provider);
    // The width is a minimum: 42 in "{0,5}" gets three spaces in front, in "{0,-5}" three behind,
    // and a longer text is never cut.
    const long pad = width - static_cast<long>(text.size());
    if (pad > 0 && !left) out.append(static_cast<std::size_t>(pad), ' ');
    out += text;
    if (pad > 0 && left) out.append(static_cast<std::size_t>(pad), ' ');
  }
  return out;
}

std::string StringFormatter::Format(std::optional<std::string_view> format, const std::vector<FormatArg>& args) {
  const std::string shown = format ? std::string(*format) : std::string();
  try {
    // Thrown inside the try so that a missing format is logged and reported like other errors.
    if (!format) Bad("Value cannot be null. (Parameter 'format')");
    return CompositeFormat(FormatProvider::Invariant(), *format, args);
  } catch (const std::exception& e) {
    plat::Log::Error(std::string("Error in StringFormatter: format=") + shown + " error=" + e.what());
    return std::string("FORMAT ERROR=\"") + e.what() + "\" format=\"" + shown + "\"";
  }
}

// A missing format or argument list is answered before the try, so neither writes a log line.
std::string StringFormatter::Format(const FormatProvider& provider, std::optional<std::string_view> format,
                                    const std::vector<FormatArg>* args) {
  if (!format) return "Null format";
  if (!args) return std::string(*format) + ": NULL ARGS";
  try {
    return CompositeFormat(provider, *format, *args);
  } catch (const std::exception& e) {
    plat::Log::Error(std::string("Error in StringFormatter: format=") + std::string(*format) + " error=" + e.what());
    return std::string("FORMAT ERROR=\"") + e.what() + "\" format=\"" + std::string(*format) + "\"";
  }
}
