// Plain requests: their address per attempt, their signed form and their callback.
#include "client/services/network/HttpRequest.h"

#include "client/services/network/NetworkEngine.h"
#include "client/services/data/GameTime.h"
#include "client/services/utils/Utils.h"

// Holds what one plain request sends and whom it tells. Url picks the address anew on each call,
// GetForm signs the fields, and Callback passes the request itself to the stored function, which
// can read the answer through Result.
HttpRequest::HttpRequest(std::vector<std::string> url, std::optional<std::map<std::string, std::string>> hash,
                         std::string key, CallbackFunc cb, bool compression, NetworkPass* pass)
    : m_Url(std::move(url)), m_Hash(std::move(hash)), m_Key(std::move(key)), m_Compression(compression), m_pass(pass),
      m_pFunc(std::move(cb)) {}

std::string HttpRequest::Url() const {
  if (m_Url.empty()) return {};
  const std::int32_t index = m_pass ? m_pass->RetryTimes : 0;
  // With three addresses, retry counts 0, 1 and 2 take them in turn and count 3 is back at the
  // first.
  const std::string& chosen = index >= 0 && static_cast<std::size_t>(index) < m_Url.size() ? m_Url[static_cast<std::size_t>(index)] : m_Url.front();
  if (!chosen.empty()) return chosen;
  for (const auto& u : m_Url)
    if (!u.empty()) return u;
  return {};
}

std::optional<plat::WebForm> HttpRequest::GetForm() const {
  if (!m_Hash) return std::nullopt;
  plat::WebForm form;
  std::string pairs;
  for (const auto& [key, value] : *m_Hash) {  // a std::map walks its keys in ascending order
    form.emplace_back(key, value);
    if (!pairs.empty()) pairs += '&';
    pairs += key + "=" + value;
  }
  // Fields b=2 and a=1 with key "K" are hashed as "a=1&b=2K"; the key itself is not put into the
  // form.
  const std::string verify = Utils::GetMd5Hash(pairs + m_Key);
  form.emplace_back("verify", verify);
  NetworkTrace("[Http Request] :         Time :" + std::to_string(GameTime::GetMilSecTime()) + ". \n" + Url() + "\n[data]:" +
               pairs + "  [md5]:" + verify);
  return form;
}

void HttpRequest::Callback() {
  if (m_pFunc) m_pFunc(*this);
}
