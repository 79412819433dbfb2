// The web request service: owns the transport and polls it once per frame.
#include "platform/net/WebRequests.h"

#include "platform/net/CurlTransport.h"
#include "platform/scene/Engine.h"

namespace plat {

WebRequests::WebRequests(Engine& engine) : m_Transport(std::make_unique<CurlTransport>()) {
  engine.AddSystem(FramePhase::Input, [this] { m_Transport->Poll(); });
}

WebRequests::~WebRequests() = default;

void WebRequests::SetTransport(std::unique_ptr<WebTransport> transport) {
  if (transport) m_Transport = std::move(transport);
}

}  // namespace plat
