// The picture download queue, its stall rule and the allowed addresses.
#include "client/services/data/ImageDownLoadManager.h"

#include <algorithm>

#include "client/services/network/NetworkEngine.h"
#include "platform/core/Log.h"
#include "platform/net/WebRequest.h"
#include "platform/ui/ImageDecode.h"

namespace {
// Downloads pictures one at a time in queue order and keeps the decoded ones by address. Addresses
// enter urlList through addUrlList or addUrl once IsAllowedAddress accepts them. Update must be
// called repeatedly, as each call does one step: the idle state starts the head, the auto-update
// state polls it through DownLoadStep, and the end state rests until an add or Init sets it back.
// DownLoadStep removes the head only after storing its picture, so a failed address is the first
// one tried at the next start.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// The host of an http or https address (brackets of an IPv6 host kept), "" when there is none.
std::string HostOf(const std::string& url, std::size_t schemeEnd) {
  const std::size_t start = schemeEnd + 3;
  std::size_t end = url.find_first_of("/?#", start);
  if (end == std::string::npos) end = url.size();
  std::string authority = url.substr(start, end - start);
  if (authority.find('@') != std::string::npos) return "";  // no user parts
  // A bracketed host holds colons itself, so it is cut after the "]": "[::1]:8080" gives "[::1]".
  // With no "]", npos + 1 wraps to 0 and the host is empty.
  if (!authority.empty() && authority[0] == '[') return authority.substr(0, authority.find(']') + 1);
  return authority.substr(0, authority.find(':'));
}
}  // namespace

bool ImageDownLoadManager::IsAllowedAddress(const std::string& url) {
  if (url.empty() || std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7F; })) return false;
  // An empty prefix would match every address, so it is passed over.
  if (!std::any_of(s_AllowedPrefixes.begin(), s_AllowedPrefixes.end(),
                   [&](const std::string& p) { return !p.empty() && StartsWith(url, p); }))
    return false;
  // Over https any host under an allowed prefix will do; plain http is accepted only for the
  // device itself.
  if (StartsWith(url, "https://")) return !HostOf(url, 5).empty();
  if (!StartsWith(url, "http://")) return false;
  const std::string host = HostOf(url, 4);
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

void ImageDownLoadManager::Init() {
  DownLoadImage.clear();
  urlList.clear();
  Release();
  m_eState = eIdle;
  m_result = eWaiting;
}

void ImageDownLoadManager::addUrlList(const std::vector<std::string>& urls) {
  bool added = false;
  for (const std::string& url : urls) {
    // urlList is searched as it grows, so an address repeated within one call is queued once.
    if (url.empty() || DownLoadImage.count(url) || std::find(urlList.begin(), urlList.end(), url) != urlList.end()) continue;
    if (!IsAllowedAddress(url)) {
      plat::Log::Warning("Not an allowed picture address: " + url);
      continue;
    }
    urlList.push_back(url);
    added = true;
  }
  if (!added) return;
  // Idle makes the next Update call StartHead, which drops a request still running and fetches the
  // head from the beginning.
  m_eState = eIdle;
  m_result = eWaiting;
  m_Start = true;
}

// A manager resting after the end of its queue starts again from its head, as a new list does
// (rather than failing at once for want of a running request).
void ImageDownLoadManager::addUrl(const std::string& url) {
  if (DownLoadImage.count(url)) return;
  if (!IsAllowedAddress(url)) {
    plat::Log::Warning("Not an allowed picture address: " + url);
    return;
  }
  urlList.push_back(url);
  if (!m_Start) {
    m_Start = true;
    return;
  }
  m_result = eWaiting;
  // Unlike addUrlList, this lets a running request carry on.
  m_eState = m_downLoadRequest ? eAutoUpdate : eIdle;
}

std::shared_ptr<plat::PixelTexture> ImageDownLoadManager::GetTextureFromLoadDown(const std::string& url) const {
  const auto it = DownLoadImage.find(url);
  return it == DownLoadImage.end() ? nullptr : it->second;
}

void ImageDownLoadManager::Release() { m_downLoadRequest.reset(); }

void ImageDownLoadManager::StartHead() {
  Release();
  plat::WebTransport* transport = s_Transport ? s_Transport : NetworkEngine::Transport();
  // Without a transport the request stays null, and the next DownLoadStep ends with eFail.
  if (transport) m_downLoadRequest = transport->Get(urlList.front());
  m_lastSingleFileProgress = m_singleFileProgress = 0;
  m_timeSinceLastProgress = 0;
}

void ImageDownLoadManager::Update() {
  if (!m_Start) return;
  switch (m_eState) {
    case eIdle:
      if (urlList.empty()) return;
      StartHead();
      m_eState = eAutoUpdate;
      return;
    case eAutoUpdate:
      DownLoadStep();
      return;
    case eEnd:
      return;
  }
}

void ImageDownLoadManager::DownLoadStep() {
  if (!m_downLoadRequest) {
    m_eState = eEnd;
    m_result = eFail;
    return;
  }
  plat::WebRequest& request = *m_downLoadRequest;
  // A body that is no picture fails like a failed request (the address stays at the head).
  std::shared_ptr<plat::PixelTexture> picture;
  if (request.IsDone() && request.Error().empty()) picture = plat::DecodeImage(urlList.front(), request.Bytes());
  if (request.IsDone() && !picture) {
    m_result = eFail;
    Release();
    m_eState = eEnd;
    return;
  }
  if (request.IsDone()) {
    // Copied, because the erase below destroys the string at the head.
    const std::string url = urlList.front();
    DownLoadImage[url] = std::move(picture);
    urlList.erase(urlList.begin());
    m_timeSinceLastProgress = 0;
    Release();
    if (!urlList.empty()) {
      // The state stays eAutoUpdate, so the next Update polls this request; eOK is set only when
      // the queue has run empty.
      StartHead();
    } else {
      m_eState = eEnd;
      m_result = eOK;
    }
    return;
  }
  m_result = eWaiting;
  m_singleFileProgress = request.Progress();
  // Any change of progress restarts the stall count, so a slow download that keeps moving is not
  // cut off.
  if (m_singleFileProgress != m_lastSingleFileProgress) {
    m_lastSingleFileProgress = m_singleFileProgress;
    m_timeSinceLastProgress = 0;
    return;
  }
  // Adds up frame times only while progress stands still.
  m_timeSinceLastProgress += GetEngine().Time().DeltaTime();
  if (m_timeSinceLastProgress > PROGRESS_TIMEOUT) {
    m_result = eLostNetworkConnection;
    Release();
    m_eState = eEnd;
  }
}
