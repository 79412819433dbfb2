// Web requests as the client sees them: start a form post or a get, ask whether it is done,
// read its error text, HTTP status, bytes and progress. Transports carry them (libcurl, or in
// process for tests); every one is polled on the caller's thread and never blocks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

// Form fields in the order they are sent (application/x-www-form-urlencoded).
using WebForm = std::vector<std::pair<std::string, std::string>>;

// Percent-encodes every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~).
std::string UrlEncode(std::string_view text);
// Decodes %XX escapes (and "+" as a blank when asked); none for a broken escape.
std::optional<std::string> UrlDecode(std::string_view text, bool plusIsBlank);
// "k1=v1&k2=v2" with keys and values encoded as above.
std::string FormEncode(const WebForm& form);
// The fields of a form-encoded body in their order; none for a broken escape.
std::optional<WebForm> FormDecode(std::string_view body);

namespace detail {
// What a transport and the caller's handle share; the transport fills it in.
struct WebState {
  std::string m_Url;
  bool m_Done = false;
  bool m_Cancelled = false;  // the handle was dropped: the transport abandons the transfer
  int m_Status = 0;
  std::string m_Error;
  std::string m_Bytes;
  std::int64_t m_Expected = -1;  // announced body length, -1 when unknown
};
}  // namespace detail

// One request in flight or done. Dropping it abandons the transfer.
class WebRequest {
 public:
  explicit WebRequest(std::shared_ptr<detail::WebState> state) : m_State(std::move(state)) {}
  ~WebRequest() { m_State->m_Cancelled = true; }
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  bool IsDone() const { return m_State->m_Done; }
  // Empty on success. A status outside 200-299 reads "HTTP <status>"; a transport failure
  // gives the transport's own text.
  const std::string& Error() const { return m_State->m_Error; }
  // The HTTP status once known, 0 when no answer came.
  int Status() const { return m_State->m_Status; }
  // The answer body (also kept for a failing status).
  const std::string& Bytes() const { return m_State->m_Bytes; }
  // Share of the announced body received so far, 0 to 1; 1 once done.
  float Progress() const;
  const std::string& Url() const { return m_State->m_Url; }

 private:
  std::shared_ptr<detail::WebState> m_State;
};

// A way to carry requests. Requests advance only inside Poll.
class WebTransport {
 public:
  virtual ~WebTransport() = default;
  virtual std::unique_ptr<WebRequest> Post(std::string url, const WebForm& form) = 0;
  virtual std::unique_ptr<WebRequest> Get(std::string url) = 0;
  // Moves every request in flight on without waiting.
  virtual void Poll() = 0;
  // Largest body a request may receive; beyond it the request fails.
  void SetMaxBodyBytes(std::size_t bytes) { m_MaxBodyBytes = bytes; }
  std::size_t MaxBodyBytes() const { return m_MaxBodyBytes; }

 protected:
  std::size_t m_MaxBodyBytes = 64u << 20;
};

// The error text for an HTTP status: empty for 200-299, else "HTTP <status>".
std::string StatusError(int status);

}  // namespace plat
