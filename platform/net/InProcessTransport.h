// A web transport inside the process, for tests: every call goes to a handler function at the
// next Poll, which answers it or leaves it pending; tests may also answer pending calls by hand.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/WebRequest.h"

namespace plat {

// One request as the far end sees it.
struct WebCall {
  std::string m_Method;  // "POST" or "GET"
  std::string m_Url;
  WebForm m_Form;        // the posted fields
  std::string m_Body;    // the form-encoded body as it would travel
};

// An answer: an HTTP status with its bytes, or a transport failure (non-empty m_Failure).
struct WebReply {
  int m_Status = 200;
  std::string m_Bytes;
  std::string m_Failure;
  static WebReply Ok(std::string bytes) { return WebReply{200, std::move(bytes), {}}; }
  static WebReply Failure(std::string text) { return WebReply{0, {}, std::move(text)}; }
};

class InProcessTransport final : public WebTransport {
 public:
  // Answers a call, or gives none to keep it pending for a later Poll.
  using Handler = std::function<std::optional<WebReply>(const WebCall&)>;
  explicit InProcessTransport(Handler handler = {}) : m_Handler(std::move(handler)) {}
  ~InProcessTransport() override;
  void SetHandler(Handler handler) { m_Handler = std::move(handler); }

  std::unique_ptr<WebRequest> Post(std::string url, const WebForm& form) override;
  std::unique_ptr<WebRequest> Get(std::string url) override;
  // Offers every pending call to the handler, oldest first; dropped requests are forgotten.
  void Poll() override;

  // Every call made so far, oldest first.
  const std::vector<WebCall>& Calls() const { return m_Calls; }
  // Calls not answered yet (dropped ones excluded), oldest first.
  std::vector<WebCall> Pending() const;
  // Answers the oldest pending call; false when none is pending.
  bool AnswerOldest(const WebReply& reply);

 private:
  struct Entry {
    WebCall m_Call;
    std::shared_ptr<detail::WebState> m_State;
  };
  std::unique_ptr<WebRequest> Start(WebCall call);
  void Complete(detail::WebState& state, const WebReply& reply) const;
  void DropCancelled();

  Handler m_Handler;
  std::vector<WebCall> m_Calls;
  std::vector<Entry> m_Pending;
};

}  // namespace plat
