// The client's log helpers, gated by the log switches of GameConstants. Error lines reach the
// error reporter and so the game server.
#pragma once
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/Math.h"

struct DebugUtils {
  // An information line when LOG_ENABLE is on.
  static void Log(std::string_view text);
  // The network trace: Log when LOG_NETWORK_ENABLE is on.
  static void LogNetwork(std::string_view text);
  // A warning or error line when LOG_ENABLE is on.
  static void Warning(std::string_view text);
  static void Error(std::string_view text);
  // Any other value, written as text.
  template <class T>
    requires(!std::is_convertible_v<const T&, std::string_view>)
  static void Error(const T& value) {
    std::ostringstream out;
    out << value;
    Error(std::string_view(out.str()));
  }
  // An information line "<color=#RRGGBBFF>text</color>": each part is the component times 255,
  // cut to a whole number in 0..255, as two upper-case hexadecimal digits; alpha is not used.
  static void LogC(std::string_view text, const plat::Color& color);
  static std::string ColorText(std::string_view text, const plat::Color& color);
  // Assertions check nothing in the client.
  static void Assert(bool) {}
  static void Assert(bool, std::string_view) {}
};
