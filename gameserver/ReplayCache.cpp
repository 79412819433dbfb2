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
  auto [it, inserted] = m_Entries.insert_or_assign(k, Entry{std::move(element), now});
  (void)it;
  if (inserted) m_Order.push_back(std::move(k));
  while (m_Entries.size() > m_MaxEntries && !m_Order.empty()) {
    m_Entries.erase(m_Order.front());
    m_Order.pop_front();
  }
}
