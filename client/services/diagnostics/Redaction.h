// The one redaction every text passes before it leaves the device in a report or a trace:
// registered secrets (session id, device id, social ids) and the values of the fields that carry
// them are replaced, and reports are capped in length.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace Redaction {

inline constexpr std::string_view kMask = "<redacted>";
// The longest report that leaves the device, in bytes.
inline constexpr std::size_t kMaxReportBytes = 4096;

// Registers a value that must never appear in a report (values under 4 characters are too
// common to mask and are ignored). At most 32 are kept; the oldest goes first.
void AddSecret(std::string_view value);
void RemoveSecret(std::string_view value);
void ClearSecrets();

// Masks every registered secret, and the values of the fields "s", "sid", "sessionId",
// "deviceId" and "socialId", both as JSON members ("sid":"...") and as form or query fields
// (sid=...).
std::string Redact(std::string_view text);

// Cuts a text to at most maxBytes bytes, never inside a UTF-8 sequence.
std::string Cap(std::string text, std::size_t maxBytes = kMaxReportBytes);

}  // namespace Redaction
