// Uploads one error text to the web log endpoint: a form post of the text, the hour's time text
// and a key made from the time and a salt shared with the endpoint. The endpoint and the salt are
// settings ("error_log_url", "error_log_salt"); without both nothing is sent.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class ErrorLogReport {
 public:
  static constexpr std::string_view URL_KEY = "error_log_url";
  static constexpr std::string_view SALT_KEY = "error_log_salt";

  // Starts a form post of the body to the address; done gets "" or the post's error text.
  using FormPoster =
      std::function<void(const std::string& url, const std::string& body, std::function<void(const std::string&)> done)>;
  static void SetFormPoster(FormPoster poster);

  // Sends the text (redacted and capped). False when nothing was sent: no poster, no endpoint or
  // salt, or an endpoint that is neither https nor http on this machine (a warning says which).
  // A post that fails logs its error text as an error.
  static bool SendError(const std::string& errorMsg);

  // The current UTC time as "yyyy-MM-ddhh", the hour on the 12-hour clock (01 to 12).
  static std::string TimeText(std::int64_t unixSeconds);
  // "data=<text>&time=<time>&key=<MD5(time + salt)>", each value form-encoded.
  static std::string Body(std::string_view errorMsg, std::string_view timeText, std::string_view salt);
  // https, or http to the loopback host.
  static bool IsAllowedEndpoint(std::string_view url);
};
