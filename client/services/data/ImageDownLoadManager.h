// Downloads pictures one after the other and keeps the decoded textures under their address. A
// scene singleton that works from its per-frame step: callers queue addresses and poll the
// result and the texture table. Only addresses under the prefixes the settings allow are
// queued, and only over https unless the host is the loopback one.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scene/bridge/TarnSingleton.h"

namespace plat {
class PixelTexture;
class WebRequest;
class WebTransport;
}  // namespace plat

class ImageDownLoadManager : public TarnSingleton<ImageDownLoadManager> {
 public:
  enum EState { eIdle = 0, eAutoUpdate = 1, eEnd = 2 };
  enum eResult { eOK = 0, eWaiting = 1, eFail = 2, eLostNetworkConnection = 3 };
  // The longest a request may go without progress, in seconds.
  static constexpr float PROGRESS_TIMEOUT = 15.0f;

  // The address prefixes pictures may come from (a setting); none allows nothing.
  static inline std::vector<std::string> s_AllowedPrefixes;
  // Whether an address may be fetched: under an allowed prefix, https, or http to 127.0.0.1,
  // ::1 or localhost; no blanks or control characters.
  static bool IsAllowedAddress(const std::string& url);
  // The transport requests go through; the request engine's when none is set.
  static inline plat::WebTransport* s_Transport = nullptr;

  // Empties the texture table and the queue, drops a running request; idle and waiting.
  void Init();
  // Queues each new allowed address of the list; starts again when any was queued.
  void addUrlList(const std::vector<std::string>& urls);
  // Queues one allowed address that was not downloaded; a rested manager starts again.
  void addUrl(const std::string& url);
  // The texture of an address, or none.
  std::shared_ptr<plat::PixelTexture> GetTextureFromLoadDown(const std::string& url) const;
  eResult GetResult() const { return m_result; }
  EState GetState() const { return m_eState; }
  const std::vector<std::string>& Queue() const { return urlList; }

 protected:
  void Update() override;

 private:
  void StartHead();
  void DownLoadStep();
  void Release();

  EState m_eState = eIdle;
  eResult m_result = eWaiting;
  std::unique_ptr<plat::WebRequest> m_downLoadRequest;
  float m_timeSinceLastProgress = 0;
  float m_singleFileProgress = 0;
  float m_lastSingleFileProgress = 0;
  std::map<std::string, std::shared_ptr<plat::PixelTexture>> DownLoadImage;
  std::vector<std::string> urlList;
  bool m_Start = false;
};
