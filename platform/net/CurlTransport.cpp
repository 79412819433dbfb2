// libcurl multi transport: transfers started at once, advanced and collected in Poll.
#include "platform/net/CurlTransport.h"

#include <curl/curl.h>

#include <mutex>

namespace plat {

// Runs HTTP requests on one libcurl multi handle, with a Transfer in m_Transfers owning the easy
// handle of each running request. Start sets up the handle and shares a WebState with the returned
// WebRequest. Poll then discards cancelled transfers, lets libcurl push received data through
// Append into that state, and has Finish record the outcome before Remove erases the entry.
// libcurl keeps raw pointers to the Transfer, so it lives on the heap, where its address survives
// changes to the vector. An easy handle must leave the multi handle before its Transfer is
// destroyed.
struct CurlTransport::Transfer {
  CURL* m_Easy = nullptr;
  curl_slist* m_Headers = nullptr;
  std::shared_ptr<detail::WebState> m_State;
  std::size_t m_MaxBytes = 0;
  bool m_Overflow = false;
  char m_ErrorBuffer[CURL_ERROR_SIZE] = {};

  // The easy handle goes first: libcurl does not copy the header list, so the list must outlast
  // the handle using it.
  ~Transfer() {
    if (m_Easy) curl_easy_cleanup(m_Easy);
    if (m_Headers) curl_slist_free_all(m_Headers);
  }
};

CurlTransport::CurlTransport() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  m_Multi = curl_multi_init();
}

CurlTransport::~CurlTransport() {
  auto* multi = static_cast<CURLM*>(m_Multi);
  // A WebRequest can outlive the transport through the shared state. Marking it done here ends a
  // wait on IsDone that no later Poll could end.
  for (auto& t : m_Transfers) {
    curl_multi_remove_handle(multi, t->m_Easy);
    t->m_State->m_Error = "transport closed";
    t->m_State->m_Done = true;
  }
  m_Transfers.clear();
  if (multi) curl_multi_cleanup(multi);
}

std::unique_ptr<WebRequest> CurlTransport::Post(std::string url, const WebForm& form) {
  const std::string body = FormEncode(form);
  return Start(std::move(url), &body);
}

std::unique_ptr<WebRequest> CurlTransport::Get(std::string url) { return Start(std::move(url), nullptr); }

std::unique_ptr<WebRequest> CurlTransport::Start(std::string url, const std::string* body) {
  auto state = std::make_shared<detail::WebState>();
  state->m_Url = url;
  auto request = std::make_unique<WebRequest>(state);
  auto transfer = std::make_unique<Transfer>();
  transfer->m_State = state;
  // The cap is copied, so a later SetMaxBodyBytes affects new transfers only.
  transfer->m_MaxBytes = m_MaxBodyBytes;
  transfer->m_Easy = curl_easy_init();
  CURL* easy = transfer->m_Easy;
  // Failure comes back as a request that is already done, so callers need no null check.
  if (!easy || !m_Multi) {
    state->m_Error = "could not start a transfer";
    state->m_Done = true;
    return request;
  }
  curl_easy_setopt(easy, CURLOPT_URL, state->m_Url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->m_ErrorBuffer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Append);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "qel");
  if (body) {
    transfer->m_Headers = curl_slist_append(transfer->m_Headers, "Content-Type: application/x-www-form-urlencoded");
    // A header with no value removes it: libcurl would otherwise hold back larger posts to wait
    // for a "100 Continue".
    transfer->m_Headers = curl_slist_append(transfer->m_Headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->m_Headers);
    // The size must be set before COPYPOSTFIELDS, which copies that many bytes at once. The copy
    // is needed because the body is a local of Post.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body->c_str());
  }
  if (curl_multi_add_handle(static_cast<CURLM*>(m_Multi), easy) != CURLM_OK) {
    state->m_Error = "could not start a transfer";
    state->m_Done = true;
    return request;
  }
  m_Transfers.push_back(std::move(transfer));
  return request;
}

void CurlTransport::Remove(std::size_t index) {
  curl_multi_remove_handle(static_cast<CURLM*>(m_Multi), m_Transfers[index]->m_Easy);
  m_Transfers.erase(m_Transfers.begin() + static_cast<std::ptrdiff_t>(index));
}

void CurlTransport::Finish(Transfer& transfer, int curlCode) {
  auto& state = *transfer.m_State;
  long status = 0;
  curl_easy_getinfo(transfer.m_Easy, CURLINFO_RESPONSE_CODE, &status);
  state.m_Status = static_cast<int>(status);
  // Tested before curlCode, since a stop by Append also reaches here as a libcurl write error that
  // would hide the real reason.
  if (transfer.m_Overflow) {
    state.m_Error = "answer larger than " + std::to_string(transfer.m_MaxBytes) + " bytes";
  } else if (curlCode != CURLE_OK) {
    state.m_Error = transfer.m_ErrorBuffer[0] ? transfer.m_ErrorBuffer
                                              : curl_easy_strerror(static_cast<CURLcode>(curlCode));
  } else {
    state.m_Error = StatusError(state.m_Status);
  }
  state.m_Done = true;
}

void CurlTransport::Poll() {
  // Going backwards keeps the indices still to be visited valid after an erase.
  for (std::size_t i = m_Transfers.size(); i-- > 0;) {
    if (m_Transfers[i]->m_State->m_Cancelled) Remove(i);
  }
  if (m_Transfers.empty()) return;
  auto* multi = static_cast<CURLM*>(m_Multi);
  int running = 0;
  curl_multi_perform(multi, &running);
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    for (std::size_t i = 0; i < m_Transfers.size(); ++i) {
      if (m_Transfers[i]->m_Easy != msg->easy_handle) continue;
      // The result is read before Remove, because taking the handle out of the multi handle
      // invalidates msg; the break then avoids touching it again.
      Finish(*m_Transfers[i], msg->data.result);
      Remove(i);
      break;
    }
  }
  for (auto& t : m_Transfers) {
    curl_off_t length = -1;
    if (curl_easy_getinfo(t->m_Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
      t->m_State->m_Expected = static_cast<std::int64_t>(length);
  }
}

std::size_t CurlTransport::Append(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  std::string& bytes = transfer->m_State->m_Bytes;
  // With a cap of 1000, 900 bytes stored and 200 arriving, 1100 is too many: the whole chunk is
  // refused and 900 stay.
  if (bytes.size() + n > transfer->m_MaxBytes) {
    transfer->m_Overflow = true;
    return 0;  // stops the transfer
  }
  bytes.append(data, n);
  return n;
}

}  // namespace plat
