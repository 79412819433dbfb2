// The plain request connection.
#include "client/services/network/CommonHttpConnect.h"

#include <algorithm>

#include "client/services/data/GameTime.h"
#include "client/services/diagnostics/DebugUtils.h"
#include "client/services/network/NetworkDefine.h"
#include "client/services/network/NetworkEngine.h"
#include "platform/net/WebRequest.h"

// Carries one plain request at a time from its start to its callback. Initial binds the request
// and its pass, Connect starts the transfer, IsGotResponse is polled, and ParseResponse or Ignore
// then hands the request to its callback and takes it off the queue. Release must come between two
// attempts, since Connect refuses to start while www is set.
void CommonHttpConnect::Initial(std::shared_ptr<HttpRequest> request, NetworkPass* pass) {
  m_Request = std::move(request);
  m_pass = pass;
}

bool CommonHttpConnect::Connect() {
  if (www || !m_Request) return false;
  plat::WebTransport* transport = NetworkEngine::Transport();
  if (!transport) return false;
  const std::string url = m_Request->Url();
  const auto form = m_Request->GetForm();
  // A request without fields has no form and goes out as a get.
  www = form ? transport->Post(url, *form) : transport->Get(url);
  NetworkTrace("[Common Cnt] -- Connecting to " + url);
  return true;
}

bool CommonHttpConnect::IsGotResponse() const { return www && www->IsDone(); }

void CommonHttpConnect::RemoveFromQueue() {
  // A callback that clears the pass also releases this connection, which leaves both pointers null
  // by the time this runs.
  if (!m_pass || !m_Request) return;
  auto& queue = m_pass->HttpRequests();
  std::erase(queue, m_Request);
}

bool CommonHttpConnect::ParseResponse() {
  if (!www || !m_Request || !m_pass) return false;
  const std::string url = m_Request->Url();
  if (!www->Error().empty()) {
    m_pass->ErrorCode = 101;
    m_pass->ErrorText = url + www->Error();
    NetworkTrace("[Common Cnt] -- Response error: " + m_pass->ErrorText);
    return false;
  }
  std::string text;
  if (m_Request->Compression()) {
    const auto inflated = NetworkEngine::DecompressFile(www->Bytes());
    NetworkTrace("[Common Cnt] -- Receive " + std::to_string(www->Bytes().size()) + " bytes, decompressed size is " +
                 std::to_string(inflated.m_Bytes.size()));
    if (inflated.m_Status == NetworkCodec::InflateStatus::Empty) {
      m_pass->ErrorCode = 301;
      m_pass->ErrorText = "Failed to decompress the response. " + url;
      DebugUtils::Error("[Common Cnt] -- " + m_pass->ErrorText);
      return false;
    }
    if (inflated.m_Status == NetworkCodec::InflateStatus::Failed) {
      m_pass->ErrorCode = 401;
      m_pass->ErrorText = "Exception when decompress the response from " + url + ":\n msg=" + inflated.m_Message + ":\n";
      // The answer's bytes stay out of the error line (it is reported); the trace has them.
      DebugUtils::Error("[Common Cnt] -- Exception when decompress the response from " + url + ": msg=" + inflated.m_Message);
      NetworkTrace("[Common Cnt] -- " + m_pass->ErrorText + " Text=" + www->Bytes());
      return false;
    }
    text = inflated.m_Bytes;
  } else {
    text = www->Bytes();
    // ErrorText holds the answer even when the check below refuses it.
    m_pass->ErrorText = text;
  }
  // Only the first character is tested: "{}" passes, while "<html>" or a leading blank fails.
  if (text.empty() || (text.front() != '{' && text.front() != '[')) return false;
  // The callback receives nothing but the request, so the result must be stored first.
  m_Request->SetResult(text);
  m_Request->Callback();
  NetworkTrace("[Common Cnt] -- Response:        Time :" + std::to_string(GameTime::GetMilSecTime()) + ".\n" + text);
  // Failed answers return before this, which keeps the request at its place in the queue for a
  // retry.
  RemoveFromQueue();
  return true;
}

void CommonHttpConnect::Ignore() {
  if (!m_Request) return;
  m_Request->Callback();
  RemoveFromQueue();
}

void CommonHttpConnect::Release() {
  www.reset();
  m_Request.reset();
  m_pass = nullptr;
}
