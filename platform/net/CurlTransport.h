// The web transport on libcurl's multi interface: every transfer advances inside Poll, on the
// caller's thread, without waiting. Only http and https are spoken; redirects are not followed.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/net/WebRequest.h"

namespace plat {

class CurlTransport final : public WebTransport {
 public:
  CurlTransport();
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  std::unique_ptr<WebRequest> Post(std::string url, const WebForm& form) override;
  std::unique_ptr<WebRequest> Get(std::string url) override;
  void Poll() override;
  // Transfers still running (dropped ones leave at the next Poll).
  std::size_t InFlight() const { return m_Transfers.size(); }

 private:
  struct Transfer;
  std::unique_ptr<WebRequest> Start(std::string url, const std::string* body);
  void Finish(Transfer& transfer, int curlCode);
  void Remove(std::size_t index);
  static std::size_t Append(char* data, std::size_t size, std::size_t count, void* user);

  void* m_Multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> m_Transfers;
};

}  // namespace plat
