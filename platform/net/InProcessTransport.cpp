// The in-process transport: calls queued, answered by the handler or by hand at Poll.
#include "platform/net/InProcessTransport.h"

namespace plat {

// Imitates a web transport without a network: Start records each call in m_Calls for good and
// queues it in m_Pending with the state it shares with the returned WebRequest. Poll offers the
// queue to the handler, AnswerOldest takes its front by hand, and both end in Complete, which
// writes the outcome and marks the state done. Requests still queued at destruction fail, so their
// holders see them finish.
InProcessTransport::~InProcessTransport() {
  for (auto& e : m_Pending) Complete(*e.m_State, WebReply::Failure("transport closed"));
}

std::unique_ptr<WebRequest> InProcessTransport::Post(std::string url, const WebForm& form) {
  WebCall call{"POST", std::move(url), form, FormEncode(form)};
  return Start(std::move(call));
}

std::unique_ptr<WebRequest> InProcessTransport::Get(std::string url) {
  return Start(WebCall{"GET", std::move(url), {}, {}});
}

std::unique_ptr<WebRequest> InProcessTransport::Start(WebCall call) {
  auto state = std::make_shared<detail::WebState>();
  state->m_Url = call.m_Url;
  m_Calls.push_back(call);
  m_Pending.push_back(Entry{std::move(call), state});
  return std::make_unique<WebRequest>(state);
}

void InProcessTransport::Complete(detail::WebState& state, const WebReply& reply) const {
  // A failure text wins over status and bytes, leaving m_Status at its initial 0.
  if (!reply.m_Failure.empty()) {
    state.m_Error = reply.m_Failure;
  } else if (reply.m_Bytes.size() > m_MaxBodyBytes) {
    state.m_Status = reply.m_Status;
    state.m_Error = "answer larger than " + std::to_string(m_MaxBodyBytes) + " bytes";
  } else {
    state.m_Status = reply.m_Status;
    state.m_Bytes = reply.m_Bytes;
    state.m_Error = StatusError(reply.m_Status);
  }
  state.m_Done = true;
}

void InProcessTransport::DropCancelled() {
  std::erase_if(m_Pending, [](const Entry& e) { return e.m_State->m_Cancelled; });
}

void InProcessTransport::Poll() {
  DropCancelled();
  // Without a handler the calls stay queued for AnswerOldest.
  if (!m_Handler) return;
  // The handler may start new calls; those wait for the next Poll.
  std::vector<Entry> pending = std::move(m_Pending);
  m_Pending.clear();
  std::vector<Entry> kept;
  for (auto& entry : pending) {
    // The handler may have dropped this request while answering an earlier one in the same pass.
    if (entry.m_State->m_Cancelled) continue;
    if (auto reply = m_Handler(entry.m_Call)) {
      Complete(*entry.m_State, *reply);
    } else {
      kept.push_back(std::move(entry));
    }
  }
  // Unanswered calls go ahead of those the handler just started, which keeps the queue oldest
  // first.
  kept.insert(kept.end(), std::make_move_iterator(m_Pending.begin()), std::make_move_iterator(m_Pending.end()));
  m_Pending = std::move(kept);
}

std::vector<WebCall> InProcessTransport::Pending() const {
  std::vector<WebCall> out;
  for (const auto& e : m_Pending)
    if (!e.m_State->m_Cancelled) out.push_back(e.m_Call);
  return out;
}

bool InProcessTransport::AnswerOldest(const WebReply& reply) {
  DropCancelled();
  if (m_Pending.empty()) return false;
  Entry entry = std::move(m_Pending.front());
  m_Pending.erase(m_Pending.begin());
  Complete(*entry.m_State, reply);
  return true;
}

}  // namespace plat
