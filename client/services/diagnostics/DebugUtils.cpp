// The client's log helpers.
#include "client/services/diagnostics/DebugUtils.h"

#include <cstdio>

#include "client/services/boot/GameConstants.h"
#include "platform/core/Log.h"

namespace {
// Passes log lines to the platform log when the switches allow it, and builds rich-text colour
// lines. The network trace goes through Log, so it needs both switches on. Colour components are
// clamped one by one before they are printed as hexadecimal.
std::string Part(float component) {
  float scaled = component * 255.0f;
  if (!(scaled > 0.0f)) scaled = 0.0f;  // NaN too
  if (scaled > 255.0f) scaled = 255.0f;
  char digits[3];
  // The cast drops the fraction: 0.5 gives 127.5, then 127, "7F". The clamp guarantees two digits,
  // which with the terminator fill the buffer.
  std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(scaled));
  return digits;
}
}  // namespace

void DebugUtils::Log(std::string_view text) {
  if (GameConstants::LOG_ENABLE) plat::Log::Info(text);
}

void DebugUtils::LogNetwork(std::string_view text) {
  if (GameConstants::LOG_NETWORK_ENABLE) Log(text);
}

void DebugUtils::Warning(std::string_view text) {
  if (GameConstants::LOG_ENABLE) plat::Log::Warning(text);
}

void DebugUtils::Error(std::string_view text) {
  if (GameConstants::LOG_ENABLE) plat::Log::Error(text);
}

std::string DebugUtils::ColorText(std::string_view text, const plat::Color& color) {
  return "<color=#" + Part(color.r) + Part(color.g) + Part(color.b) + "FF>" + std::string(text) + "</color>";
}

void DebugUtils::LogC(std::string_view text, const plat::Color& color) {
  if (GameConstants::LOG_ENABLE) plat::Log::Info(ColorText(text, color));
}
