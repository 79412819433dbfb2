// Numbers read from asset data files (templates and their component properties). A value is
// taken only when it is a number, finite, and inside the range the reader gives; otherwise a
// std::runtime_error names the property, so that a bad file is reported instead of turning
// into an infinite size, a NaN or an integer conversion out of range.
#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace plat {

// The default bound of a data number's magnitude (positions, sizes, speeds, colours).
constexpr double kMaxDataMagnitude = 1e7;

// The value itself; `what` names it in the error.
float DataFloatValue(const nlohmann::json& value, std::string_view what, double lo = -kMaxDataMagnitude,
                     double hi = kMaxDataMagnitude);
// A whole number (a float with no fraction counts).
int DataIntValue(const nlohmann::json& value, std::string_view what, double lo, double hi);

// The property `key` of an object, or the fallback when it is missing.
float DataFloat(const nlohmann::json& props, const char* key, float fallback, double lo = -kMaxDataMagnitude,
                double hi = kMaxDataMagnitude);
int DataInt(const nlohmann::json& props, const char* key, int fallback, double lo, double hi);

}  // namespace plat
