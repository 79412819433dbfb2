// The engine's web request service: one transport (libcurl unless another is set) polled once
// per engine frame, in the input phase, before any component's Update reads its requests.
#pragma once
#include <memory>

#include "platform/net/WebRequest.h"

namespace plat {

class Engine;

class WebRequests {
 public:
  explicit WebRequests(Engine& engine);
  ~WebRequests();
  WebRequests(const WebRequests&) = delete;
  WebRequests& operator=(const WebRequests&) = delete;

  WebTransport& Transport() { return *m_Transport; }
  // Replaces the transport (tests put an in-process one here); requests of the old one fail.
  void SetTransport(std::unique_ptr<WebTransport> transport);

  std::unique_ptr<WebRequest> Post(std::string url, const WebForm& form) { return m_Transport->Post(std::move(url), form); }
  std::unique_ptr<WebRequest> Get(std::string url) { return m_Transport->Get(std::move(url)); }

 private:
  std::unique_ptr<WebTransport> m_Transport;
};

}  // namespace plat
