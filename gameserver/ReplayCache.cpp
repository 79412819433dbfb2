// The replay cache's keys, lookups and eviction by bytes.
#include "gameserver/ReplayCache.h"

namespace {
// What an entry costs besides its texts: the map and list nodes and the key copy in the list.
constexpr std::size_t kEntryOverhead = 160;
}  // namespace

// The "p:" prefix keeps these keys apart from session keys and is what Find tests for the
// lifetime. Invalid UTF-8 in the parameters is replaced in the dump instead of throwing.
std::string ReplayCache::PlainKey(std::int32_t cmd, const nlohmann::json& params) {
  return "p:" + std::to_string(cmd) + ":" + params.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Gives copies, so the hit stays valid after the lock is released. It does not compare the
// request: the caller has to check m_Request. A lookup does not renew an entry's place in the
// eviction order.
std::optional<ReplayCache::Hit> ReplayCache::Find(const std::string& key, std::int32_t serial, std::int64_t now) const {
  std::lock_guard lock(m_Mutex);
  const auto group = m_Groups.find(key);
  if (group == m_Groups.end()) return std::nullopt;
  const auto it = group->second.m_Entries.find(serial);
  if (it == group->second.m_Entries.end()) return std::nullopt;
  // With a lifetime of 300, a plain entry stored at 1000 is found at 1300 but not at 1301. It is
  // only hidden here and keeps its bytes until it is replaced or evicted.
  if (key.rfind("p:", 0) == 0 && now - it->second.m_Time > m_Limits.m_PlainLifetime) return std::nullopt;
  return Hit{it->second.m_Request, it->second.m_Answer};
}

// The caller must hold m_Mutex. This keeps m_Logins, m_Order and both byte totals in step with the
// entries, but leaves an emptied group in place, so callers that may empty one drop it themselves.
std::map<std::int32_t, ReplayCache::Entry>::iterator ReplayCache::Erase(std::unordered_map<std::string, Group>::iterator group,
                                                                          std::map<std::int32_t, Entry>::iterator entry) {
  if (!entry->second.m_LoginSid.empty()) m_Logins.erase(entry->second.m_LoginSid);
  m_Order.erase(entry->second.m_Order);
  group->second.m_Bytes -= entry->second.m_Bytes;
  m_Bytes -= entry->second.m_Bytes;
  --m_Size;
  return group->second.m_Entries.erase(entry);
}

void ReplayCache::Store(const std::string& key, std::int32_t serial, std::string request, std::string answer, std::int64_t now,
                        const std::string& loginSid) {
  // Measured before request and answer are moved away below. The key counts twice, for the group
  // and for the order list: a key of 10, a request of 20 and an answer of 30 bytes cost 160 + 20 +
  // 20 + 30 = 230.
  const std::size_t bytes = kEntryOverhead + 2 * key.size() + request.size() + answer.size() + loginSid.size();
  std::lock_guard lock(m_Mutex);
  auto group = m_Groups.try_emplace(key).first;
  if (const auto old = group->second.m_Entries.find(serial); old != group->second.m_Entries.end()) Erase(group, old);
  // This also guarantees that the loop below ends: an emptied group holds 0 bytes, and the new
  // entry alone fits the key's limit.
  if (bytes > m_Limits.m_MaxKeyBytes || bytes > m_Limits.m_MaxBytes) {
    // Too large to keep at all; the store's reply (when there is one) still answers it.
    if (group->second.m_Entries.empty()) m_Groups.erase(group);
    return;
  }
  // The key's oldest entries make room first, then everybody's oldest.
  for (auto it = group->second.m_Entries.begin(); group->second.m_Bytes + bytes > m_Limits.m_MaxKeyBytes;) it = Erase(group, it);
  // The entry keeps its own position in m_Order, so Erase can unlink it without a search.
  Entry entry{std::move(request), std::move(answer), loginSid, now, bytes, m_Order.insert(m_Order.end(), {key, serial})};
  group->second.m_Entries.emplace(serial, std::move(entry));
  group->second.m_Bytes += bytes;
  m_Bytes += bytes;
  ++m_Size;
  if (!loginSid.empty()) m_Logins[loginSid] = {key, serial};
  // The new entry stands last in m_Order and fits m_MaxBytes alone, so the loop stops before
  // reaching it.
  while (m_Bytes > m_Limits.m_MaxBytes && !m_Order.empty()) {
    // Copied, not referenced, because Erase destroys this list node while the key is still needed.
    const auto [oldKey, oldSerial] = m_Order.front();
    auto oldGroup = m_Groups.find(oldKey);
    Erase(oldGroup, oldGroup->second.m_Entries.find(oldSerial));
    if (oldGroup->second.m_Entries.empty()) m_Groups.erase(oldGroup);
  }
}

void ReplayCache::ForgetLoginOf(const std::string& sid) {
  std::lock_guard lock(m_Mutex);
  const auto login = m_Logins.find(sid);
  if (login == m_Logins.end()) return;
  // Copied because Erase removes this login record. Records go together with their entries, so the
  // group and serial looked up next exist.
  const auto [key, serial] = login->second;
  auto group = m_Groups.find(key);
  Erase(group, group->second.m_Entries.find(serial));
  if (group->second.m_Entries.empty()) m_Groups.erase(group);
}

void ReplayCache::Forget(const std::string& key) {
  std::lock_guard lock(m_Mutex);
  auto group = m_Groups.find(key);
  if (group == m_Groups.end()) return;
  // Entries go one by one through Erase; dropping the group alone would leave stale positions in
  // m_Order and wrong totals.
  for (auto it = group->second.m_Entries.begin(); it != group->second.m_Entries.end();) it = Erase(group, it);
  m_Groups.erase(group);
}

std::size_t ReplayCache::Size() const {
  std::lock_guard lock(m_Mutex);
  return m_Size;
}

std::size_t ReplayCache::Bytes() const {
  std::lock_guard lock(m_Mutex);
  return m_Bytes;
}

// An unknown key counts as 0 bytes.
std::size_t ReplayCache::BytesOf(const std::string& key) const {
  std::lock_guard lock(m_Mutex);
  const auto group = m_Groups.find(key);
  return group == m_Groups.end() ? 0 : group->second.m_Bytes;
}
