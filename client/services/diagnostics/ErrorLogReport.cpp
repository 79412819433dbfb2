// The error-log upload.
#include "client/services/diagnostics/ErrorLogReport.h"

#include <cstdio>

#include "client/services/data/DateTime.h"
#include "client/services/data/DeviceClock.h"
#include "client/services/data/PlayerPrefsManager.h"
#include "client/services/diagnostics/Redaction.h"
#include "client/services/utils/FormEncoding.h"
#include "client/services/utils/Utils.h"
#include "platform/core/Log.h"

namespace {
// Posts one error text as a form, through a poster installed at run time and kept in a
// function-local static. SendError reads the endpoint and salt from the settings on each call,
// checks them, then redacts, caps and encodes the text. The post's outcome arrives later in a
// callback.
ErrorLogReport::FormPoster& Poster() {
  static ErrorLogReport::FormPoster poster;
  return poster;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
}  // namespace

void ErrorLogReport::SetFormPoster(FormPoster poster) { Poster() = std::move(poster); }

std::string ErrorLogReport::TimeText(std::int64_t unixSeconds) {
  const DateTime t = DateTime::FromUnixSeconds(unixSeconds);
  // Hours 0 and 12 both become 12, and 13 becomes 1, so midnight and noon of a day share one text.
  const int hour12 = t.Hour() % 12 == 0 ? 12 : t.Hour() % 12;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d%02d", t.Year(), t.Month(), t.Day(), hour12);
  return buf;
}

std::string ErrorLogReport::Body(std::string_view errorMsg, std::string_view timeText, std::string_view salt) {
  // The key covers the unencoded time text and the salt, not the error text.
  const std::string key = Utils::GetMd5Hash(std::string(timeText) + std::string(salt));
  return "data=" + FormEncode(errorMsg) + "&time=" + FormEncode(timeText) + "&key=" + FormEncode(key);
}

bool ErrorLogReport::IsAllowedEndpoint(std::string_view url) {
  if (StartsWith(url, "https://")) return url.size() > 8;
  if (!StartsWith(url, "http://")) return false;
  const std::string_view rest = url.substr(7);
  for (std::string_view host : {"127.0.0.1", "localhost", "[::1]"}) {
    // The host must end right there: "localhost:8080" passes, "localhost.example.com" has a '.'
    // next and is refused.
    if (StartsWith(rest, host) && (rest.size() == host.size() || rest[host.size()] == ':' || rest[host.size()] == '/'))
      return true;
  }
  return false;
}

bool ErrorLogReport::SendError(const std::string& errorMsg) {
  PlayerPrefsManager& settings = PlayerPrefsManager::Instance();
  const std::string url = settings.GetString(URL_KEY);
  const std::string salt = settings.GetString(SALT_KEY);
  if (!Poster() || url.empty() || salt.empty()) return false;
  if (!IsAllowedEndpoint(url)) {
    plat::Log::Warning("The error-log endpoint must be an https address; nothing is sent");
    return false;
  }
  const std::string timeText = TimeText(DeviceClock::Current().UtcMilliseconds() / 1000);
  // Redaction comes first, since a cut through a secret would leave a piece that no longer
  // matches.
  const std::string text = Redaction::Cap(Redaction::Redact(errorMsg));
  Poster()(url, Body(text, timeText, salt), [](const std::string& error) {
    if (!error.empty()) plat::Log::Error(error);
  });
  // True means the post was handed over, not that it arrived.
  return true;
}
