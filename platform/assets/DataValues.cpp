// Range-checked numbers of asset data files.
#include "platform/assets/DataValues.h"

#include <cmath>
#include <stdexcept>

namespace plat {
namespace {
// Reads JSON numbers as floats or ints and throws an error naming the property and its range when
// one does not fit. All the readers rely on Checked, which compares as a double before anything is
// narrowed. The keyed readers add only the fallback for a missing property.
std::string Bounds(double lo, double hi) {
  auto text = [](double d) {
    // Six decimals come out, so "0.500000" is cut to "0.5" and "31.000000" to "31." and then "31".
    std::string s = std::to_string(d);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  };
  return text(lo) + " to " + text(hi);
}

double Checked(const nlohmann::json& value, std::string_view what, double lo, double hi, const char* kind) {
  const auto fail = [&] {
    throw std::runtime_error("\"" + std::string(what) + "\" must be " + kind + " from " + Bounds(lo, hi));
  };
  if (!value.is_number()) fail();
  const double d = value.get<double>();
  // NaN compares false with both bounds, so the range tests alone would let it through.
  if (!std::isfinite(d) || d < lo || d > hi) fail();
  return d;
}
}  // namespace

float DataFloatValue(const nlohmann::json& value, std::string_view what, double lo, double hi) {
  return static_cast<float>(Checked(value, what, lo, hi, "a number"));
}

// The caller's bounds must lie within int, since they are what keeps the final cast in range.
int DataIntValue(const nlohmann::json& value, std::string_view what, double lo, double hi) {
  const double d = Checked(value, what, lo, hi, "a whole number");
  if (d != std::trunc(d)) throw std::runtime_error("\"" + std::string(what) + "\" must be a whole number from " + Bounds(lo, hi));
  return static_cast<int>(d);
}

float DataFloat(const nlohmann::json& props, const char* key, float fallback, double lo, double hi) {
  const auto it = props.find(key);
  // The fallback covers only a missing key; an explicit null is present and throws.
  return it == props.end() ? fallback : DataFloatValue(*it, key, lo, hi);
}

int DataInt(const nlohmann::json& props, const char* key, int fallback, double lo, double hi) {
  const auto it = props.find(key);
  return it == props.end() ? fallback : DataIntValue(*it, key, lo, hi);
}

}  // namespace plat
