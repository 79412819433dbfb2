// The replay cache's keys, lookups and eviction.
#include "gameserver/ReplayCache.h"

std::string ReplayCache::PlainKey(std::int32_t cmd, const nlohmann::json& params) {
  return "p:" + std::to_string(cmd) + ":" + params.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

const nlohmann::json* ReplayCache::Find(const std::string& key, std::int32_t serial, std::int64_t now) const {
  const auto it = m_Entries.find(Key{key, serial});
  if (it == m_Entries.end()) return nullptr;
  if (key.rfind("p:", 0) == 0 && now - it->second.m_Time > m_PlainLifetime) return nullptr;
  return &it->second.m_Element;
}

void ReplayCache::Store(const std::string& key, std::int32_t serial, nlohmann::json element, std::int64_t now) {
  Key k{key, serial};
  if (key.rfind("p:", 0) == 0)
    if (const auto d = element.find("d"); d != element.end() && d->is_object())
      if (const auto sid = d->find("sid"); sid != d->end() && sid->is_string()) {
        m_Logins[sid->get<std::string>()] = k;
        m_LoginSids[k] = sid->get<std::string>();
      }
  auto [it, inserted] = m_Entries.insert_or_assign(k, Entry{std::move(element), now});
  (void)it;
  if (inserted) m_Order.push_back(std::move(k));
  while (m_Entries.size() > m_MaxEntries && !m_Order.empty()) {
    m_Entries.erase(m_Order.front());
    if (const auto login = m_LoginSids.find(m_Order.front()); login != m_LoginSids.end()) {
      m_Logins.erase(login->second);
      m_LoginSids.erase(login);
    }
    m_Order.pop_front();
  }
}

void ReplayCache::ForgetLoginOf(const std::string& sid) {
  const auto it = m_Logins.find(sid);
  if (it == m_Logins.end()) return;
  m_Entries.erase(it->second);
  m_LoginSids.erase(it->second);
  m_Logins.erase(it);
}
